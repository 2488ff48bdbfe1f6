#include "host/posix/process.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "dos/codepage.h"
#include "host/posix/codepage.h"
#include "host/posix/paths.h"
#include "host/posix/signals.h"

extern char** environ;

namespace host {
namespace {

/// Opens each closed descriptor among 0, 1 and 2 on /dev/null for reading
/// only, so that no file the program opens can become its standard input,
/// output or error: a console write then fails as on a closed descriptor.
void OpenClosedStandardDescriptors() {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) return;
  for (const pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor: this one, as the ones below are open.
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != descriptor.fd) {
      dup2(fd, descriptor.fd);
      close(fd);
    }
  }
}

/// The environment of the process, read afresh at each call.
std::optional<std::string> ProcessEnvironment(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

/// The parameters of the command line in the board's code page,
/// converted from UTF-8 when the console speaks it.
CodePageParameters ParametersOf(int argc, char** argv, Charset charset, const CodePage& page) {
  std::vector<std::string> typed;
  for (int i = 1; i < argc; ++i) typed.emplace_back(argv[i]);
  if (charset == Charset::kUtf8) return ParametersFromUtf8(typed, page);
  return {typed, std::nullopt};
}

/// The base name of argv[0] in lower case, for messages on standard error.
std::string ProgramNameOf(int argc, char** argv) {
  std::string name;
  if (argc > 0) {
    const std::string_view invoked = argv[0];
    name = invoked.substr(invoked.find_last_of('/') + 1);
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

/// Sets up the process for the host, before anything is opened.
Charset StartProcess() {
  OpenClosedStandardDescriptors();
  InstallProcessSignals();
  return CharsetFromLocale(ProcessEnvironment);
}

}  // namespace

PosixPieces::PosixPieces(int argc, char** argv, SystemCalls& calls)
    : posixConsole(StartProcess(), calls),
      posixProcess(argc, argv, posixConsole.OutputCharset()),
      posixFiles(DriveMapFromEnvironment(ProcessEnvironment), ProgramNameOf(argc, argv), calls) {}

PosixHost::PosixHost(int argc, char** argv, SystemCalls& calls)
    : PosixPieces(argc, argv, calls), PlatformHost(posixFiles, posixConsole, posixProcess) {}

std::unique_ptr<PlatformHost> MakeHost(int argc, char** argv) { return std::make_unique<PosixHost>(argc, argv); }

PosixProcess::PosixProcess(int argc, char** argv, Charset charset)
    : codePage_(ChooseCodePage(ProcessEnvironment("DOSCODEPAGE"), IconvCodePage)),
      parameters_(ParametersOf(argc, argv, charset, PageOf(codePage_))) {}

std::optional<std::string> PosixProcess::Environment(std::string_view name) { return ProcessEnvironment(name); }

}  // namespace host

#include "host/posix/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "dos/codepage.h"
#include "host/posix/dos_errors.h"
#include "host/posix/codepage.h"
#include "host/posix/paths.h"
#include "host/posix/signals.h"

extern char** environ;

namespace host {
namespace {

/// Opens each closed descriptor among 0, 1 and 2 on /dev/null for reading
/// only, so that no file the program opens can become its standard input,
/// output or error: a console write then fails as on a closed descriptor.
void OpenClosedStandardDescriptors(SystemCalls& calls) {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const timespec now{0, 0};
  if (calls.Poll(standard, 3, &now, nullptr) < 0) return;
  for (const pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor: this one, as the ones below are open.
    const int fd = calls.Open(AT_FDCWD, "/dev/null", O_RDONLY, 0);
    if (fd >= 0 && fd != descriptor.fd) {
      calls.Duplicate(fd, descriptor.fd);
      calls.Close(fd);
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

/// The drive map of the environment. A DOSDRIVE_X that names no directory
/// keeps its drive, on which no path then names a file, and is told once
/// on standard error as the run starts.
DriveMap DriveMapTellingStrays(const std::string& programName, ConsoleDevice& console, SystemCalls& calls) {
  DriveMap drives = DriveMapFromEnvironment(ProcessEnvironment, calls);
  for (std::size_t i = 0; i < drives.roots.size(); ++i) {
    struct stat status;
    if (drives.roots[i].empty() ||
        (calls.StatusAt(AT_FDCWD, drives.roots[i].c_str(), status, 0) == 0 && S_ISDIR(status.st_mode))) {
      continue;
    }
    const std::string name = std::string("DOSDRIVE_") + static_cast<char>('A' + i);
    console.WriteError(programName + ": " + name + "=" + ProcessEnvironment(name).value_or("") +
                       " is not a directory\n");
  }
  return drives;
}

/// Sets up the process for the host, before anything is opened.
Charset StartProcess(SystemCalls& calls) {
  OpenClosedStandardDescriptors(calls);
  InstallProcessSignals();
  return CharsetFromLocale(ProcessEnvironment);
}

}  // namespace

PosixPieces::PosixPieces(int argc, char** argv, SystemCalls& calls)
    : posixConsole(StartProcess(calls), calls),
      posixProcess(argc, argv, posixConsole.OutputCharset()),
      posixFiles(DriveMapTellingStrays(posixProcess.ProgramName(), posixConsole, calls), posixProcess.ProgramName(),
                 calls) {}

PosixHost::PosixHost(int argc, char** argv, SystemCalls& calls)
    : PosixPieces(argc, argv, calls), PlatformHost(posixFiles, posixConsole, posixProcess) {}

std::unique_ptr<PlatformHost> MakeHost(int argc, char** argv) { return std::make_unique<PosixHost>(argc, argv); }

PosixProcess::PosixProcess(int argc, char** argv, Charset charset)
    : codePage_(ChooseCodePage(ProcessEnvironment("DOSCODEPAGE"), IconvCodePage)),
      parameters_(ParametersOf(argc, argv, charset, PageOf(codePage_))),
      programName_(ProgramNameOf(argc, argv)) {}

std::optional<std::string> PosixProcess::Environment(std::string_view name) { return ProcessEnvironment(name); }

std::string PosixProcess::LastFailure() { return LastHostFailure(); }

}  // namespace host

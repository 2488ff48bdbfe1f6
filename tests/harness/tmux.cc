/*
 * Runs a program in a tmux pane and drives it through short tmux client calls. The constructor
 * writes a configuration, builds one shell line from the command and environment, and starts a
 * detached session with it; every later request goes through Command to the same private socket.
 * The pane's shell writes the program's exit code to a file in the temporary directory, which
 * WaitForExit polls, while the other waits poll the screen or /proc. The destructor stops the
 * server before that directory is removed.
 */
#include "harness/tmux.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "harness/file_tree.h"

namespace harness {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr const char* kSession = "t";

// Single quotes keep the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Only PATH is passed on, so a tmux session around the tests, or the user's locale, cannot
// influence the client or the server it starts.
Environment ClientEnvironment() {
  const char* path = std::getenv("PATH");
  return {{"PATH", path != nullptr ? path : "/usr/bin:/bin"}};
}

}  // namespace

bool TmuxAvailable() {
  const std::string tmux = FindInPath("tmux");
  if (tmux.empty()) return false;
  try {
    // RunProgram throws when tmux cannot start or hangs; both count as not available.
    return RunProgram(tmux, {"-V"}, ClientEnvironment(), "/", "").exitCode == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// The initializers of socket_ and exitFile_ use dir_, so dir_ must stay declared before them in
// the class.
Tmux::Tmux(const std::vector<std::string>& command, const Environment& env, const std::string& cwd, int columns,
           int rows)
    : tmux_(FindInPath("tmux")), socket_(dir_ / "socket"), exitFile_(dir_ / "exit") {
  if (tmux_.empty()) throw std::runtime_error("tmux is not installed");
  if (command.empty()) throw std::invalid_argument("Tmux needs a command");
  // No status line, so the pane is the whole window; a shell of our choice.
  WriteFileBytes(dir_ / "tmux.conf",
                 "set -g status off\n"
                 "set -g default-shell /bin/sh\n"
                 "set -g escape-time 0\n");

  const std::vector<std::string> run = WineCommand(command);
  // Under Wine the program may sit behind a shell: its drives are Windows paths either way.
  Environment programEnv = UnderWine() ? WineEnvironment(env) : env;
  // emplace does nothing when the key exists, so a TERM from the caller wins.
  programEnv.emplace("TERM", "screen");
  // env -i drops what the pane's shell inherited or tmux added, leaving the program only the
  // variables listed here.
  std::string line = "env -i";
  for (const auto& [name, value] : programEnv) line.append(" ").append(ShellQuote(name + "=" + value));
  for (const std::string& word : run) line.append(" ").append(ShellQuote(word));
  // The shell outlives the program to record its exit code, then idles so
  // that the screen stays as the program left it. Its INT trap is a command,
  // not an ignore, so the program still gets Ctrl-C's default action.
  const std::string exitTemp = exitFile_ + ".new";
  // The code is written under a temporary name and then renamed, so exitFile_ never exists half
  // written. A program that exits with 3 leaves "3" and a newline there; one ended by SIGINT
  // leaves 130, the shell's own form of 128 + 2.
  const std::string script = "trap : INT QUIT; " + line + "; echo $? > " + ShellQuote(exitTemp) + " && mv " +
                             ShellQuote(exitTemp) + " " + ShellQuote(exitFile_) + "; exec sleep 2147483647";
  const RunResult started = Command({"new-session", "-d", "-s", kSession, "-x", std::to_string(columns), "-y",
                                     std::to_string(rows), "-c", cwd, script});
  if (started.exitCode != 0) throw std::runtime_error("tmux new-session failed: " + started.err);
}

Tmux::~Tmux() {
  try {
    // This must run while dir_ still exists, since the client finds the server by the socket in
    // it. Members are destroyed after this body, so the order holds.
    Command({"kill-server"});
  } catch (const std::exception&) {
    // Nothing more can be done here; the temporary directory goes anyway.
  }
}

RunResult Tmux::Command(const std::vector<std::string>& args) {
  // -u makes the client treat the terminal as UTF-8, -S selects the private server, and -f
  // replaces the user's configuration; tmux reads that file only when the server starts, so later
  // calls pass it without effect.
  std::vector<std::string> all{"-u", "-S", socket_, "-f", dir_ / "tmux.conf"};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(tmux_, all, ClientEnvironment(), dir_.path(), "", std::chrono::seconds(10));
}

void Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", kSession};
  args.insert(args.end(), keys.begin(), keys.end());
  const RunResult sent = Command(args);
  if (sent.exitCode != 0) throw std::runtime_error("tmux send-keys failed: " + sent.err);
}

void Tmux::SendText(std::string_view text) {
  // With -l the text is not looked up as key names: "Enter" is typed as five letters here, but is
  // the Enter key in SendKeys.
  const RunResult sent = Command({"send-keys", "-t", kSession, "-l", std::string(text)});
  if (sent.exitCode != 0) throw std::runtime_error("tmux send-keys failed: " + sent.err);
}

std::string Tmux::Capture() { return CaptureScreen(false); }

std::string Tmux::CaptureScreen(bool keepTrailingBlanks) {
  std::vector<std::string> args{"capture-pane", "-p", "-t", kSession};
  // Without -N tmux trims the spaces at the end of each line. WaitFor keeps them so that a prompt
  // such as "Name? " can be matched whole.
  if (keepTrailingBlanks) args.push_back("-N");
  const RunResult captured = Command(args);
  if (captured.exitCode != 0) throw std::runtime_error("tmux capture-pane failed: " + captured.err);
  return captured.out;
}

std::pair<int, int> Tmux::Cursor() {
  const RunResult shown = Command({"display-message", "-p", "-t", kSession, "#{cursor_y} #{cursor_x}"});
  int row = -1;
  int column = -1;
  if (shown.exitCode != 0 || std::sscanf(shown.out.c_str(), "%d %d", &row, &column) != 2) {
    throw std::runtime_error("tmux display-message failed: " + shown.err);
  }
  // tmux counts from 0, so its answer "4 0" becomes row 5, column 1.
  return {row + 1, column + 1};
}

std::string Tmux::TerminalPath() {
  const RunResult shown = Command({"display-message", "-p", "-t", kSession, "#{pane_tty}"});
  // Requiring the newline also rules out empty output, for which size() - 1 below would wrap
  // around.
  if (shown.exitCode != 0 || !shown.out.ends_with('\n')) {
    throw std::runtime_error("tmux display-message failed: " + shown.err);
  }
  return shown.out.substr(0, shown.out.size() - 1);
}

::testing::AssertionResult Tmux::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string screen;
  while (true) {
    // The screen is read before the deadline is checked, so even a timeout of zero gets one look,
    // and the failure message shows the last screen read.
    screen = CaptureScreen(true);
    if (screen.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPoll);
  }
  return ::testing::AssertionFailure() << "the screen never showed \"" << text << "\"; it shows:\n" << screen;
}

::testing::AssertionResult Tmux::WaitForCommand(const std::string& name, std::chrono::milliseconds timeout) {
  // The program is a child of the pane's shell, in the shell's own process
  // group, so tmux names the shell: look at the shell's children instead.
  const RunResult pane = Command({"display-message", "-p", "-t", kSession, "#{pane_pid}"});
  if (pane.exitCode != 0) return ::testing::AssertionFailure() << "tmux display-message failed: " << pane.err;
  const std::string shell = pane.out.substr(0, pane.out.find('\n'));
  // The kernel lists here the process ids of the children of the shell's main thread, separated by
  // spaces.
  const std::string children = "/proc/" + shell + "/task/" + shell + "/children";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Opened anew on each turn, because the shell may not have started the program yet.
    std::ifstream list(children);
    std::string child;
    while (list >> child) {
      std::ifstream comm("/proc/" + child + "/comm");
      std::string command;
      // A child that ended since the list was read has no comm file, so getline fails and it is
      // passed over. The kernel cuts comm to 15 characters, so name must fit in that to match.
      if (std::getline(comm, command) && command == name) return ::testing::AssertionSuccess();
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPoll);
  }
  return ::testing::AssertionFailure() << "the pane's shell " << shell << " never ran " << name;
}

std::optional<int> Tmux::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(exitFile_)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
  // stoi stops at the newline that echo wrote after the number.
  return std::stoi(ReadFileText(exitFile_));
}

}  // namespace harness

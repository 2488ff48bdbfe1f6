// The run of one program: its host, its console, the pending error of
// tolerant file operations, and the one road out of the program.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "host/host.h"

namespace host {

/// A failed operation, as the program's stop tells it on the standard error.
struct Failure {
  /// The file's DOS path as the program spelled it, or the operation that
  /// has no file.
  std::string subject;
  /// Where the host found the file; nothing for an operation, or a path
  /// that names no host file.
  std::optional<std::string> hostPath;
  DosError error = dos_error::kNone;
  std::string cause;
};

class Runtime {
 public:
  explicit Runtime(Host& host);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  FileSystem& files() { return host_.files; }
  Process& process() { return host_.process; }
  Console& console() { return console_; }

  /// Reads and clears the pending error of tolerant operations.
  DosError IoResult();

  /// Applies the failure rule to the outcome of one operation.
  void Check(DosError error, OnFailure onFailure, const std::source_location& where);

  /// The failure of an operation on the file at path, with the host's
  /// cause of its last failure; asked at once, before another operation.
  Failure FailureOf(DosError error, const DosPath& path);
  /// The failure of an operation that has no file ("console output").
  Failure FailureOfOperation(DosError error, std::string_view operation);
  /// Keeps failure as the one that a stop, or an error box after it, tells.
  void NoteFailure(Failure failure) { failure_ = std::move(failure); }
  /// Writes the failure noted last on the standard error, one line:
  /// "<program>: <subject> (<host path>): <cause> (error N)", and
  /// "; stopped with error M" when the stop's number differs, each
  /// control byte shown as "?". Nothing when none was noted.
  void TellFailure(std::optional<DosError> stop = std::nullopt);

  /// Ends the program with this exit code, writing nothing.
  [[noreturn]] static void Exit(int code);

 private:
  /// Writes "Runtime error NNN at SSSS:OOOO." on a line of its own, the
  /// place standing for the call site, and ends the program with exit
  /// code NNN.
  [[noreturn]] void StopOnFailure(DosError error, const std::source_location& where);

  Host host_;
  Console console_;
  DosError pending_ = dos_error::kNone;
  std::optional<Failure> failure_;
};

/// Runs a program's body and returns its exit code: 0 when the body
/// returns, or the code with which Exit ended it. Running out of memory
/// is a stop on failure with kHeapOverflow; nothing is thrown out.
int RunProgram(Host& host, const std::function<void(Runtime&)>& body);

}  // namespace host

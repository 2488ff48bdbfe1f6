// The run of one program: its host, its console, the pending error of
// tolerant file operations, and the one road out of the program.
#pragma once

#include <functional>
#include <source_location>
#include <string>

#include "dos/console.h"
#include "host/host.h"

namespace host {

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
};

/// Runs a program's body and returns its exit code: 0 when the body
/// returns, or the code with which Exit ended it. Running out of memory
/// is a stop on failure with kHeapOverflow; nothing is thrown out.
int RunProgram(Host& host, const std::function<void(Runtime&)>& body);

}  // namespace host

#include "dos/runtime.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>
#include <utility>

namespace host {
namespace {

/// Thrown by Runtime::Exit to end the program; caught only by RunProgram.
struct ProgramExit {
  int code;
};

/// A call site, encoded as the "SSSS:OOOO" place of a runtime error report.
struct Place {
  std::uint16_t segment;
  std::uint16_t offset;
  static Place Of(const std::source_location& where);
};

Place Place::Of(const std::source_location& where) {
  // The file's base name and the line: the same call site gives the same
  // place in every build, wherever the source tree lies.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file) hash = (hash ^ c) * 16777619u;
  return Place{static_cast<std::uint16_t>(hash ^ (hash >> 16)), static_cast<std::uint16_t>(where.line())};
}

/// The cause of a failure in the runtime's own words: always for the
/// errors that the runtime finds itself or that have one plain meaning,
/// else when the host tells none.
std::string_view FixedCause(DosError error, bool always) {
  switch (error) {
    case dos_error::kReadPastEnd:
      return "read past the end of the file";
    case dos_error::kDiskFull:
      return "no room left on the device";
    case dos_error::kFileNotOpen:
      return "the file is not open";
    case dos_error::kHeapOverflow:
      return "not enough memory";
    default:
      break;
  }
  if (always) return {};
  switch (error) {
    case dos_error::kFileNotFound:
      return "file not found";
    case dos_error::kPathNotFound:
      return "path not found";
    case dos_error::kTooManyOpenFiles:
      return "too many open files";
    case dos_error::kAccessDenied:
      return "access denied";
    case dos_error::kWriteProtected:
      return "the disk is write-protected";
    case dos_error::kDeviceWriteFault:
      return "a device fault while writing";
    case dos_error::kDeviceReadFault:
      return "a device fault while reading";
    case dos_error::kDeviceFault:
      return "a device fault";
    default:
      return "a failure of the host";
  }
}

}  // namespace

Runtime::Runtime(Host& host) : host_(host), console_(host.console, *this) {}

DosError Runtime::IoResult() {
  DosError error = pending_;
  pending_ = dos_error::kNone;
  return error;
}

void Runtime::Check(DosError error, OnFailure onFailure, const std::source_location& where) {
  if (error == dos_error::kNone) return;
  switch (onFailure) {
    case OnFailure::kStop:
      StopOnFailure(error, where);
    case OnFailure::kTolerate:
      pending_ = error;
      return;
    case OnFailure::kIgnore:
      return;
  }
}

Failure Runtime::FailureOf(DosError error, const DosPath& path) {
  Failure failure = FailureOfOperation(error, path.text);
  failure.hostPath = files().HostPathOf(path);
  return failure;
}

Failure Runtime::FailureOfOperation(DosError error, std::string_view operation) {
  std::string cause(FixedCause(error, true));
  if (cause.empty()) cause = process().LastFailure();
  if (cause.empty()) cause = FixedCause(error, false);
  return Failure{std::string(operation), std::nullopt, error, std::move(cause)};
}

void Runtime::TellFailure(std::optional<DosError> stop) {
  if (!failure_) return;
  std::string line = failure_->subject;
  if (failure_->hostPath) line += " (" + *failure_->hostPath + ")";
  line += ": " + failure_->cause + " (error " + std::to_string(failure_->error) + ")";
  if (stop && *stop != failure_->error) line += "; stopped with error " + std::to_string(*stop);
  // A name from a damaged board may hold any byte: none is a control code
  // to the terminal, and the line stays one line.
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) c = '?';
  }
  console_.WriteHint(line);
}

void Runtime::StopOnFailure(DosError error, const std::source_location& where) {
  Place place = Place::Of(where);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", error, place.segment, place.offset);
  console_.WriteStopReport(report);
  TellFailure(error);
  Exit(error);
}

void Runtime::Exit(int code) { throw ProgramExit{code}; }

int RunProgram(Host& host, const std::function<void(Runtime&)>& body) {
  Runtime runtime(host);
  try {
    try {
      body(runtime);
    } catch (const std::bad_alloc&) {
      // What the unwound frames held is free again, enough for the report.
      runtime.NoteFailure(runtime.FailureOfOperation(dos_error::kHeapOverflow, "memory"));
      runtime.Check(dos_error::kHeapOverflow, OnFailure::kStop, std::source_location::current());
    }
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace host

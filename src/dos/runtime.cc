#include "dos/runtime.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string_view>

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

void Runtime::StopOnFailure(DosError error, const std::source_location& where) {
  Place place = Place::Of(where);
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.", error, place.segment, place.offset);
  console_.WriteStopReport(report);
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
      runtime.Check(dos_error::kHeapOverflow, OnFailure::kStop, std::source_location::current());
    }
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}

}  // namespace host

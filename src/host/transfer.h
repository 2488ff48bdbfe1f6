// The loops that every host shares around its raw reads and writes: one
// transfer continued until it is whole, and the text lines read ahead of a
// file's position. Each host hands in its own raw steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host.h"

namespace host {

/// What one raw read or write did: moved bytes (0 with no failure: the end
/// of a file being read, or a write that the system took nothing of), or
/// a failure with its error, or an interruption that asks to be repeated.
struct Step {
  std::size_t moved = 0;
  int error = 0;
  bool failed = false;
  bool again = false;

  static Step Moved(std::size_t bytes) { return {bytes, 0, false, false}; }
  static Step Failed(int error) { return {0, error, true, false}; }
  static Step Again() { return {0, 0, true, true}; }
};

/// The one loop of every transfer: step(moved) moves bytes on from moved,
/// and is called again after an interruption and, when whole, after a
/// transfer that the system split, until size bytes moved. A step that
/// moves nothing ends the transfer with errorAtEnd (0 at the end of a file
/// being read). Returns the error of a failure, else 0; moved tells how
/// many bytes moved, also when the rest failed.
template <typename RawStep>
int Transfer(std::size_t size, bool whole, int errorAtEnd, std::size_t& moved, RawStep step) {
  moved = 0;
  while (moved < size) {
    const Step done = step(moved);
    if (done.failed) {
      if (done.again) continue;
      return done.error;
    }
    if (done.moved == 0) return errorAtEnd;
    moved += done.moved;
    if (!whole) return 0;
  }
  return 0;
}

/// The bytes of a file fetched ahead of its position by ReadLine, so that
/// a file of short lines costs one read per stretch rather than per line.
class ReadAhead {
 public:
  /// How much one fetch asks for.
  static constexpr std::size_t kSize = 4096;

  /// Forgets what was fetched, as any other transfer or a seek must.
  void Drop() {
    bytes_.clear();
    used_ = 0;
  }

  /// One ReadLine of File: the text from position on, up to and without
  /// the LF (and a CR before it), kept up to maxLength bytes. position
  /// moves past what was taken. fetch(data, size, got) reads once, at
  /// position, whatever part of size bytes the system gives, and returns
  /// the DOS error of a failure.
  template <typename Fetch>
  DosError ReadLine(std::size_t maxLength, TextLine& line, std::uint64_t& position, Fetch fetch) {
    // bytes_[used_] is the byte at the position.
    std::size_t fetched = 0;
    for (;;) {
      if (used_ == bytes_.size()) {
        // The caller gets control back after each stretch of a long line.
        if (fetched >= kLineReadStretch) return dos_error::kNone;
        bytes_.resize(kSize);
        used_ = 0;
        std::size_t got = 0;
        const DosError error = fetch(reinterpret_cast<std::uint8_t*>(bytes_.data()), kSize, got);
        bytes_.resize(got);
        if (error != dos_error::kNone) return error;
        if (got == 0) break;
        fetched += got;
      }
      const std::size_t lineEnd = bytes_.find('\n', used_);
      const std::size_t textEnd = lineEnd == std::string::npos ? bytes_.size() : lineEnd;
      const std::size_t available = textEnd - used_;
      const std::size_t room = maxLength - std::min(maxLength, line.text.size());
      line.text.append(bytes_, used_, std::min(available, room));
      line.cut = line.cut || available > room;
      const std::size_t next = lineEnd == std::string::npos ? textEnd : lineEnd + 1;
      position += next - used_;
      used_ = next;
      if (lineEnd == std::string::npos) continue;
      // A CR that was passed over needs no dropping.
      if (!line.cut && !line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      line.ended = true;
      return dos_error::kNone;
    }
    // The file ended: a last line without LF still counts as a line.
    line.ended = true;
    line.atEnd = line.text.empty() && !line.cut;
    return dos_error::kNone;
  }

 private:
  std::string bytes_;
  std::size_t used_ = 0;
};

}  // namespace host

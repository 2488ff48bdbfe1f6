// The rules of a file, written once above the raw methods of every
// platform's File: a line goes in whole or not at all, an appended file
// loses the end-of-file mark near its end, and a store that faulted puts
// back what it left in part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/host.h"

namespace host {

/// How far from the end an end-of-file mark is looked for when appending.
constexpr std::size_t kEndOfFileMarkWindow = 128;
constexpr std::uint8_t kEndOfFileMark = 26;

/// For a file just opened for appending: cuts it at the first end-of-file
/// mark within its last kEndOfFileMarkWindow bytes. end becomes the file's
/// end, where its next line starts as far as this side knows (0 for a file
/// without a length).
DosError CutEndOfFileMark(File& file, std::uint64_t& end);

/// Writes text and CR LF as a line of a file that holds whole lines only.
/// start is where the line begins as far as this side knows: the end of
/// the last line written, or of the file as opened; it moves past the
/// line. The part of a line that a failure left (a full disk) is taken
/// back, but only while the file's length is exactly start and that part,
/// so that a line that another writer appended meanwhile stays. The
/// write's own error is the one told, so a failed cut adds none.
DosError WriteWholeLine(File& file, std::string_view text, std::uint64_t& start);

/// Overwrites size bytes at a byte position with data; replaced holds the
/// bytes that stand there (the copy read just before). The bytes belong to
/// a record that ends at byte recordEnd. Never makes the file longer, and
/// a record that the file no longer holds whole (cut short or removed by
/// another process) gets nothing, with no error. When only part is stored
/// and the rest fails, the part stored is put back from replaced: the
/// bytes past a cut end are zeroed again. A store through a mapping that
/// faults inside the file puts its bytes back and fails with kDeviceFault,
/// for StoreBytesByWrite to try again.
DosError StoreBytes(File& file, std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                    std::size_t size, std::uint64_t recordEnd);

/// StoreBytes by a plain write of the system, never through a mapping,
/// inside the file's length as tested just before the write: the one more
/// try for a store that failed with kDeviceFault.
DosError StoreBytesByWrite(File& file, std::uint64_t position, const std::uint8_t* data,
                           const std::uint8_t* replaced, std::size_t size, std::uint64_t recordEnd);

}  // namespace host

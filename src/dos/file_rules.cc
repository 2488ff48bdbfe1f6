#include "dos/file_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace host {

DosError CutEndOfFileMark(File& file, std::uint64_t& end) {
  std::optional<std::uint64_t> length;
  if (const DosError error = file.Length(length)) return error;
  end = length.value_or(0);
  if (!length) return dos_error::kNone;
  const std::uint64_t tailStart = *length - std::min<std::uint64_t>(*length, kEndOfFileMarkWindow);
  std::uint8_t tail[kEndOfFileMarkWindow];
  std::size_t done = 0;
  if (const DosError error = file.ReadAt(tailStart, tail, static_cast<std::size_t>(*length - tailStart), done)) {
    return error;
  }
  const std::uint8_t* const mark = std::find(tail, tail + done, kEndOfFileMark);
  if (mark == tail + done) return dos_error::kNone;
  const std::uint64_t cut = tailStart + static_cast<std::uint64_t>(mark - tail);
  if (const DosError error = file.Truncate(cut)) return error;
  end = cut;
  return dos_error::kNone;
}

DosError WriteWholeLine(File& file, std::string_view text, std::uint64_t& start) {
  std::size_t stored = 0;
  const DosError error = file.WriteLine(text, stored);
  if (error == dos_error::kNone) {
    start += text.size() + 2;
    return error;
  }
  if (stored == 0) return error;
  std::optional<std::uint64_t> now;
  if (file.Length(now) == dos_error::kNone && now && *now == start + stored) {
    [[maybe_unused]] const DosError ignored = file.Truncate(start);
  }
  return error;
}

DosError StoreBytes(File& file, std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                    std::size_t size, std::uint64_t recordEnd) {
  MappedStore store;
  if (const DosError error = file.StoreMapped(position, data, size, recordEnd, store)) return error;
  if (!store.mapped) return StoreBytesByWrite(file, position, data, replaced, size, recordEnd);
  if (store.copied == size && store.length >= recordEnd) return dos_error::kNone;
  // The record was cut short or removed meanwhile, and gets nothing; or a
  // page faulted inside the file, and no record is left half written.
  // Either way the bytes inside the file get back the ones they replaced,
  // and those past its end (in its last page, where a truncate that makes
  // the file longer would show them) are zeroed again.
  const std::size_t inside =
      position >= store.length
          ? 0
          : static_cast<std::size_t>(std::min<std::uint64_t>(store.copied, store.length - position));
  if (inside > 0) file.PutBack(position, replaced, inside, true);
  if (store.copied > inside) {
    const std::vector<std::uint8_t> zeros(store.copied - inside, 0);
    file.PutBack(position + inside, zeros.data(), zeros.size(), true);
  }
  return store.length < recordEnd ? dos_error::kNone : dos_error::kDeviceFault;
}

DosError StoreBytesByWrite(File& file, std::uint64_t position, const std::uint8_t* data,
                           const std::uint8_t* replaced, std::size_t size, std::uint64_t recordEnd) {
  // Without a mapping only this test keeps the write inside the file: a
  // cut between it and the write is the one window left.
  std::optional<std::uint64_t> length;
  if (const DosError error = file.Length(length)) return error;
  if (length && *length < recordEnd) return dos_error::kNone;
  std::size_t stored = 0;
  const DosError error = file.WriteAt(position, data, size, stored);
  // Overwriting bytes just stored takes no new room, so this goes through
  // where the rest of the write did not.
  if (error != dos_error::kNone && stored > 0) file.PutBack(position, replaced, stored, false);
  return error;
}

}  // namespace host

#include "host/windows/mapped_window.h"

#include <algorithm>

#include "host/windows/store_guard.h"

namespace host::windows {
namespace {

/// Views start at a multiple of the allocation granularity; the view is
/// mapped from the one that holds the position to the file's end.
std::uint64_t ViewStart(std::uint64_t position) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return position / system.dwAllocationGranularity * system.dwAllocationGranularity;
}

}  // namespace

void MappedWindow::Drop() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
  if (mapping_ != nullptr) CloseHandle(mapping_);
  file_ = nullptr;
  mapping_ = nullptr;
  view_ = nullptr;
  start_ = 0;
  length_ = 0;
}

void MappedWindow::Store(HANDLE file, std::uint64_t position, const std::uint8_t* data, std::size_t size,
                         std::uint64_t recordEnd, MappedStore& store) {
  store = MappedStore{};
  // Another node may have made the file longer since the view was mapped.
  if (file != file_ || view_ == nullptr || position < start_ || recordEnd > start_ + length_) {
    Drop();
    // A section as long as the file is now (an empty file has none), and
    // a view of it from the position on.
    const std::uint64_t start = ViewStart(position);
    mapping_ = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping_ != nullptr) {
      view_ = static_cast<std::uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, static_cast<DWORD>(start >> 32),
                                                       static_cast<DWORD>(start & 0xFFFFFFFF), 0));
    }
    LARGE_INTEGER fileLength{};
    if (view_ == nullptr) {
      // When the file ends before the record does, the record gets
      // nothing; otherwise the file has no view.
      const bool past = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &fileLength) &&
                        static_cast<std::uint64_t>(fileLength.QuadPart) < recordEnd;
      Drop();
      if (past) store = MappedStore{true, 0, static_cast<std::uint64_t>(fileLength.QuadPart)};
      return;
    }
    // With the view mapped the file can no longer be cut: its length now
    // is at least the section's. The view ends with the section, whose
    // pages the region's size counts.
    MEMORY_BASIC_INFORMATION region{};
    if (!GetFileSizeEx(file, &fileLength) || VirtualQuery(view_, &region, sizeof region) == 0) {
      Drop();
      return;
    }
    file_ = file;
    start_ = start;
    length_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(fileLength.QuadPart) - start, region.RegionSize);
  }
  store = MappedStore{true, 0, start_ + length_};
  if (recordEnd > start_ + length_) return;
  store.copied = GuardedCopy(view_ + (position - start_), data, size);
  if (store.copied == size) return;
  // A page of the store faulted: the length now tells whether the record
  // is gone with it; unknown, it is taken to be there.
  LARGE_INTEGER fileLength{};
  store.length = GetFileSizeEx(file, &fileLength) ? static_cast<std::uint64_t>(fileLength.QuadPart) : UINT64_MAX;
}

void MappedWindow::PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size) {
  if (view_ == nullptr || position < start_ || position + size > start_ + length_) return;
  GuardedCopy(view_ + (position - start_), data, size);
}

}  // namespace host::windows

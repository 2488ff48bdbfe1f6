// Stores into a file through a mapped view of it, as the rewrite scan
// stores the fields it changes: only the bytes stored are written, and
// while a view is mapped Windows lets no process cut the file, so a store
// never grows back a file that another node truncated.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace host::windows {

class MappedWindow {
 public:
  MappedWindow() = default;
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  ~MappedWindow() { Drop(); }

  /// Stores size bytes at a byte position of file, which must be open for
  /// writing, when the file holds the whole record that they belong to
  /// (up to recordEnd); a record cut short or removed gets nothing. store
  /// tells what went in before a page faulted, and the file's length;
  /// store.mapped is false when the file has no view (a device, or a file
  /// the system will not map): then nothing was stored.
  void Store(HANDLE file, std::uint64_t position, const std::uint8_t* data, std::size_t size,
             std::uint64_t recordEnd, MappedStore& store);
  /// Copies bytes into the view at a byte position that the last Store
  /// reached, as the put-back of what it left in part.
  void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size);

  /// Unmaps the view, as before the file is closed.
  void Drop();

 private:
  HANDLE file_ = nullptr;
  HANDLE mapping_ = nullptr;
  std::uint8_t* view_ = nullptr;
  std::uint64_t start_ = 0;
  /// The bytes of the view that are the file's.
  std::uint64_t length_ = 0;
};

}  // namespace host::windows

// Files and whole directory trees as values, so that a test takes the tree
// before a run, states the changes it expects, and compares every byte of
// the tree after it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFileBytes(const std::string& hostPath);
std::string ReadFileText(const std::string& hostPath);
/// Writes a host file, making its parent directories.
void WriteFileBytes(const std::string& hostPath, const Bytes& bytes);
void WriteFileBytes(const std::string& hostPath, std::string_view bytes);

/// Takes away (or gives back) the owner's write permission: the DOS
/// read-only attribute as the host layer sees it.
void SetReadOnly(const std::string& hostPath, bool readOnly);

struct TreeEntry {
  enum class Kind { kFile, kDirectory, kSymlink };
  Kind kind = Kind::kFile;
  Bytes bytes;            ///< a file's contents, or a symbolic link's target
  bool readOnly = false;  ///< a file without its owner's write permission

  static TreeEntry File(Bytes bytes) { return {Kind::kFile, std::move(bytes), false}; }
  static TreeEntry File(std::string_view text) { return File(Bytes(text.begin(), text.end())); }
  static TreeEntry Directory() { return {Kind::kDirectory, {}, false}; }
  bool operator==(const TreeEntry&) const = default;
};

/// Relative path ("RA/FDB/HDR/FDB1.HDR", "/" separated) to entry.
using Tree = std::map<std::string, TreeEntry>;

/// Every file, directory and symbolic link below dir (dir itself not included).
Tree Snapshot(const std::string& dir);

/// Empty when equal; else one paragraph per differing entry, naming the
/// path and, for files, the size and the first differing offsets with
/// their bytes in hex.
std::string DescribeDifferences(const Tree& expected, const Tree& actual);

/// For EXPECT_TRUE: succeeds when equal, else fails with the description.
::testing::AssertionResult TreesEqual(const Tree& expected, const Tree& actual);
::testing::AssertionResult BytesEqual(const Bytes& expected, const Bytes& actual);

}  // namespace harness

/*
 * Reads directories into Trees and explains in text how two Trees or byte strings differ. Snapshot
 * walks a directory and keys each entry by its path relative to it. DescribeDifferences compares
 * two such trees by path and uses the helpers below for kinds and bytes; TreesEqual turns an empty
 * description into success and any other into the failure message. File writes go through
 * boardgen::WriteFile.
 */
#include "harness/file_tree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "boardgen/boardgen.h"

namespace harness {

namespace fs = std::filesystem;

Bytes ReadFileBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + hostPath);
  // In blocks, not byte by byte: the large header files of some tests are
  // read often, and byte-wise reading is slow in the sanitizer build.
  Bytes bytes;
  // The last read usually comes up short and fails, yet gcount still tells what it delivered, so
  // those bytes are kept too. A file of 70000 bytes arrives as 65536 and then 4464.
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.insert(bytes.end(), block, block + in.gcount());
  // Reaching the end sets the fail and end bits as well; only the bad bit tells a real read error.
  if (in.bad()) throw std::runtime_error("cannot read " + hostPath);
  return bytes;
}

std::string ReadFileText(const std::string& hostPath) {
  const Bytes bytes = ReadFileBytes(hostPath);
  return std::string(bytes.begin(), bytes.end());
}

void WriteFileBytes(const std::string& hostPath, const Bytes& bytes) { boardgen::WriteFile(hostPath, bytes); }

void WriteFileBytes(const std::string& hostPath, std::string_view bytes) { boardgen::WriteFile(hostPath, bytes); }

void SetReadOnly(const std::string& hostPath, bool readOnly) {
  // Only the owner's write bit is changed, the same bit that Snapshot reads for readOnly.
  fs::permissions(hostPath, fs::perms::owner_write, readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

Tree Snapshot(const std::string& dir) {
  Tree tree;
  const fs::path root(dir);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // Lexically, so that a symbolic link is named, not the file it points to.
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    // The status of the link itself; status() would follow it and report the target's kind, and a
    // dangling link could not be recorded.
    const fs::file_status status = entry.symlink_status();
    // A link's target path is stored as its bytes, so a link that points elsewhere shows up as a
    // difference in bytes.
    if (fs::is_symlink(status)) {
      const std::string target = fs::read_symlink(entry.path()).string();
      tree[relative] = {TreeEntry::Kind::kSymlink, Bytes(target.begin(), target.end()), false};
    } else if (fs::is_directory(status)) {
      tree[relative] = TreeEntry::Directory();
    } else if (fs::is_regular_file(status)) {
      TreeEntry file = TreeEntry::File(ReadFileBytes(entry.path().string()));
      // Read-only is noted for regular files alone. Entries that are no link, directory or regular
      // file do not enter the tree.
      file.readOnly = (status.permissions() & fs::perms::owner_write) == fs::perms::none;
      tree[relative] = std::move(file);
    }
  }
  return tree;
}

namespace {

std::string Hex(std::uint8_t byte) {
  // Two hex digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

const char* KindName(TreeEntry::Kind kind) {
  switch (kind) {
    case TreeEntry::Kind::kFile: return "file";
    case TreeEntry::Kind::kDirectory: return "directory";
    case TreeEntry::Kind::kSymlink: return "symbolic link";
  }
  return "?";
}

/// The size and the first differing offsets of two byte strings, with
/// their bytes in hex.
std::string DescribeByteDifferences(const Bytes& expected, const Bytes& actual) {
  constexpr std::size_t kShown = 16;
  std::string text;
  if (expected.size() != actual.size()) {
    text += "  size: expected " + std::to_string(expected.size()) + ", actual " + std::to_string(actual.size()) + "\n";
  }
  // Only the common length is compared byte by byte; bytes beyond the shorter string are told by
  // the size line alone.
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < common; ++i) {
    if (expected[i] == actual[i]) continue;
    // The count goes on past the limit while the output stops: 20 differing bytes give 16 lines
    // and then "4 more".
    if (differing++ < kShown) {
      text += "  offset " + std::to_string(i) + ": expected " + Hex(expected[i]) + ", actual " + Hex(actual[i]) + "\n";
    }
  }
  if (differing > kShown) text += "  ... " + std::to_string(differing - kShown) + " more differing bytes\n";
  return text;
}

std::string DescribeEntry(const std::string& path, const TreeEntry& expected, const TreeEntry& actual) {
  // With different kinds the bytes mean different things, a link's target or a file's contents, so
  // nothing more is compared.
  if (expected.kind != actual.kind) {
    return path + ": expected a " + KindName(expected.kind) + ", found a " + KindName(actual.kind) + "\n";
  }
  std::string text;
  if (expected.readOnly != actual.readOnly) {
    text += path + (expected.readOnly ? ": expected read-only, found writable\n" : ": expected writable, found read-only\n");
  }
  if (expected.bytes != actual.bytes) text += path + ":\n" + DescribeByteDifferences(expected.bytes, actual.bytes);
  return text;
}

}  // namespace

// Two passes are needed: the first finds missing and changed entries, the second those that only
// the actual tree has. Equal trees give an empty string, which TreesEqual relies on.
std::string DescribeDifferences(const Tree& expected, const Tree& actual) {
  std::string text;
  for (const auto& [path, entry] : expected) {
    const auto found = actual.find(path);
    if (found == actual.end()) {
      text += path + ": missing (expected a " + KindName(entry.kind) + ")\n";
    } else if (!(entry == found->second)) {
      text += DescribeEntry(path, entry, found->second);
    }
  }
  for (const auto& [path, entry] : actual) {
    if (expected.find(path) == expected.end()) {
      text += path + ": unexpected " + KindName(entry.kind);
      if (entry.kind == TreeEntry::Kind::kFile) text += " of " + std::to_string(entry.bytes.size()) + " bytes";
      text += "\n";
    }
  }
  return text;
}

::testing::AssertionResult TreesEqual(const Tree& expected, const Tree& actual) {
  const std::string differences = DescribeDifferences(expected, actual);
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the trees differ:\n" << differences;
}

::testing::AssertionResult BytesEqual(const Bytes& expected, const Bytes& actual) {
  // Compared directly first, so that the description is built only on a failure.
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the bytes differ:\n" << DescribeByteDifferences(expected, actual);
}

}  // namespace harness

/*
 * Holds a tree of nodes in memory and answers the file system's calls from it. A DOS path is
 * translated with the drive map, PlaceOf walks the tree to the directory of its last component,
 * Lookup finds or makes the node there, and the open methods wrap that node in a MemoryFile whose
 * mode decides which transfers it allows. The methods that build or inspect the tree by host path
 * go through HostDirectory instead, by exact spelling. An open file keeps a plain pointer to its
 * node, so the file system has to outlive it, and files open on one node share its bytes.
 */
#include "doubles/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "host/transfer.h"

namespace doubles {

using host::DosError;
namespace dos_error = host::dos_error;

// The directory flag says which half counts: entries for a directory, bytes for a file. It starts
// as true, so whoever makes a file has to clear it. Children are held by pointer, so a node keeps
// its address while entries are added around it.
struct MemoryFileSystem::Node {
  bool directory = true;
  /// By name, in byte order: the first that matches a name with a to z
  /// folded is the one that stands for it.
  std::map<std::string, std::unique_ptr<Node>> entries;
  std::string bytes;

  std::unique_ptr<Node> Copy() const {
    auto copy = std::make_unique<Node>();
    copy->directory = directory;
    copy->bytes = bytes;
    for (const auto& [name, entry] : entries) copy->entries.emplace(name, entry->Copy());
    return copy;
  }

  /// The entry that stands for a name, as the real host's lookup picks it.
  Node* Match(const std::string& name) const {
    if (const auto exact = entries.find(name); exact != entries.end()) return exact->second.get();
    // With README and Readme both present, readme gives README, as E sorts before e.
    for (const auto& [entryName, entry] : entries) {
      if (host::SameNameIgnoringCase(entryName, name)) return entry.get();
    }
    return nullptr;
  }
};

namespace {

using Node = MemoryFileSystem::Node;

std::vector<std::string> HostComponents(std::string_view hostPath) {
  std::vector<std::string> components;
  host::AppendComponents(hostPath, components);
  return components;
}

/// The directory at an exactly spelled host path, made when make is true.
Node* HostDirectory(Node& root, std::string_view hostPath, bool make) {
  Node* node = &root;
  for (const std::string& component : HostComponents(hostPath)) {
    auto found = node->entries.find(component);
    if (found == node->entries.end()) {
      if (!make) return nullptr;
      found = node->entries.emplace(component, std::make_unique<Node>()).first;
    }
    node = found->second.get();
    // A file at any step ends the walk. It can only be met before the first directory made here,
    // as all below a new one is new too, so a failed walk leaves the tree as it was.
    if (!node->directory) return nullptr;
  }
  return node;
}

// One open file: a position and a mode of its own over a node that belongs to the tree. Methods
// look for a closed file first, then, where it matters, for a mode that forbids the call.
class MemoryFile : public host::File {
 public:
  /// How the file was opened; a transfer that the open did not allow
  /// fails as on the host, with 31.
  enum class Mode { kRead, kWrite, kReadWrite, kAppend };
  /// A file opened for appending stands at its end.
  MemoryFile(Node& node, Mode mode)
      : node_(&node), mode_(mode), position_(mode == Mode::kAppend ? node.bytes.size() : 0) {}

  DosError Seek(std::uint64_t position) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    // What was read ahead belongs to the old position and could be served as the next line if it
    // were kept.
    readAhead_.Drop();
    position_ = position;
    return dos_error::kNone;
  }
  DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    readAhead_.Drop();
    // done is left unset here, so the error has to be looked at first. A refused read of 512 bytes
    // at 0 leaves the position at 512.
    if (mode_ == Mode::kWrite) {
      // As after any read that failed and brought nothing.
      position_ += size;
      return dos_error::kGeneralFailure;
    }
    done = Fetch(data, size);
    return dos_error::kNone;
  }
  DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return Read(data, size, done);
  }
  DosError Write(const std::uint8_t* data, std::size_t size) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kRead) return dos_error::kGeneralFailure;
    readAhead_.Drop();
    Put(reinterpret_cast<const char*>(data), size);
    return dos_error::kNone;
  }
  DosError ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kWrite) return dos_error::kGeneralFailure;
    done = PeekAt(position, data, size);
    return dos_error::kNone;
  }
  /// Memory is the file's mapping, and never faults.
  DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::uint64_t recordEnd,
                       host::MappedStore& store) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kRead) return dos_error::kGeneralFailure;
    readAhead_.Drop();
    // A record that the file no longer holds whole takes nothing.
    std::string& bytes = node_->bytes;
    // Only recordEnd is held against the length, so position + size must not pass recordEnd. With
    // 100 bytes in the file and a recordEnd of 128, nothing is stored, yet the call succeeds and
    // reports 0 bytes taken and a length of 100.
    const bool whole = recordEnd <= bytes.size();
    if (whole) std::memcpy(bytes.data() + position, data, size);
    store = host::MappedStore{true, whole ? size : 0, bytes.size()};
    return dos_error::kNone;
  }
  DosError WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::size_t& stored) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kRead) return dos_error::kGeneralFailure;
    readAhead_.Drop();
    std::string& bytes = node_->bytes;
    // Four bytes at 10 in a file of 6 make it 14 long, with zeros at 6 to 9. Growing may move the
    // buffer, so data() is asked for afterwards.
    if (position + size > bytes.size()) bytes.resize(static_cast<std::size_t>(position + size), '\0');
    std::memcpy(bytes.data() + position, data, size);
    stored = size;
    return dos_error::kNone;
  }
  // Overwrites only bytes the file still holds: a range that passes the end is skipped whole, and
  // the caller is not told. The mode is not asked.
  void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool) override {
    if (node_ == nullptr || position + size > node_->bytes.size()) return;
    std::memcpy(node_->bytes.data() + position, data, size);
  }
  DosError AtEnd(bool& atEnd) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    atEnd = position_ >= node_->bytes.size();
    return dos_error::kNone;
  }
  DosError Length(std::optional<std::uint64_t>& length) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    length = node_->bytes.size();
    return dos_error::kNone;
  }
  // Also lengthens, with zeros. position_ stays, and may then lie past the end.
  DosError Truncate(std::uint64_t length) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kRead) return dos_error::kGeneralFailure;
    node_->bytes.resize(static_cast<std::size_t>(length), '\0');
    return dos_error::kNone;
  }
  DosError ReadLine(std::size_t maxLength, host::TextLine& line) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kWrite) return dos_error::kGeneralFailure;
    return readAhead_.ReadLine(maxLength, line, position_, [&](std::uint8_t* data, std::size_t size, std::size_t& got) {
      got = Peek(data, size);
      return dos_error::kNone;
    });
  }
  DosError WriteLine(std::string_view text, std::size_t& stored) override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    if (mode_ == Mode::kRead) return dos_error::kGeneralFailure;
    readAhead_.Drop();
    // Text and line end go out in one Put, so they stay together when appending; stored counts
    // both, 5 for abc.
    std::string line(text);
    line += "\r\n";
    Put(line.data(), line.size());
    stored = line.size();
    return dos_error::kNone;
  }
  DosError Close() override {
    if (node_ == nullptr) return dos_error::kFileNotOpen;
    node_ = nullptr;
    return dos_error::kNone;
  }

 private:
  /// Copies up to size bytes from the position, leaving the position alone.
  std::size_t Peek(std::uint8_t* data, std::size_t size) const { return PeekAt(position_, data, size); }
  std::size_t PeekAt(std::uint64_t position, std::uint8_t* data, std::size_t size) const {
    const std::string& bytes = node_->bytes;
    // Also keeps the subtraction below from wrapping. At 90 in a file of 100, a request for 64
    // gives 10.
    if (position >= bytes.size()) return 0;
    const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(size, bytes.size() - position));
    std::memcpy(data, bytes.data() + position, got);
    return got;
  }
  std::size_t Fetch(std::uint8_t* data, std::size_t size) {
    const std::size_t got = Peek(data, size);
    position_ += got;
    return got;
  }
  /// A write at the position, or at the end of a file opened for
  /// appending; a gap before it reads as zeros, as in a sparse file.
  void Put(const char* data, std::size_t size) {
    std::string& bytes = node_->bytes;
    // Taken anew for each write, so neither an earlier Seek nor growth through another open file
    // keeps the bytes from going last.
    if (mode_ == Mode::kAppend) position_ = bytes.size();
    if (position_ + size > bytes.size()) bytes.resize(static_cast<std::size_t>(position_ + size), '\0');
    std::memcpy(bytes.data() + position_, data, size);
    position_ += size;
  }

  // Owned by the tree. Null once closed, after which calls answer kFileNotOpen and PutBack does
  // nothing.
  Node* node_;
  Mode mode_;
  std::uint64_t position_;
  host::ReadAhead readAhead_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem(host::DriveMap drives)
    : drives_(std::move(drives)), root_(std::make_unique<Node>()) {
  for (const std::string& root : drives_.roots) {
    if (!root.empty()) MakeDirectories(root);
  }
  if (!drives_.currentDirectory.empty()) MakeDirectories(drives_.currentDirectory);
}

MemoryFileSystem::MemoryFileSystem(const MemoryFileSystem& other)
    : host::FileSystem(), drives_(other.drives_), root_(other.root_->Copy()) {}

// Defined here because the header only declares Node, and unique_ptr needs the whole type to
// delete it.
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::MakeDirectories(std::string_view hostPath) {
  if (HostDirectory(*root_, hostPath, true) == nullptr) {
    throw std::invalid_argument("a file stands on the way to " + std::string(hostPath));
  }
}

void MemoryFileSystem::WriteFile(std::string_view hostPath, std::string bytes) {
  const std::size_t slash = hostPath.find_last_of('/');
  Node* directory = HostDirectory(*root_, hostPath.substr(0, slash == std::string_view::npos ? 0 : slash), true);
  const std::string name(hostPath.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (directory == nullptr || name.empty()) throw std::invalid_argument("no file path: " + std::string(hostPath));
  auto& entry = directory->entries[name];
  // operator[] puts an empty pointer under a new name, so a node has to follow at once: the walks
  // here follow entries without a null check.
  if (!entry) entry = std::make_unique<Node>();
  // Asks for entries, not the flag, since a node made just above still counts as a directory.
  if (!entry->entries.empty()) throw std::invalid_argument("a directory: " + std::string(hostPath));
  entry->directory = false;
  entry->bytes = std::move(bytes);
}

void MemoryFileSystem::CopyTree(const std::string& realDirectory, std::string_view hostPath) {
  namespace fs = std::filesystem;
  MakeDirectories(hostPath);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(realDirectory)) {
    const std::string target = std::string(hostPath) + "/" + fs::relative(entry.path(), realDirectory).string();
    if (entry.is_directory()) {
      MakeDirectories(target);
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      WriteFile(target, std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
}

std::optional<std::string> MemoryFileSystem::FileBytes(std::string_view hostPath) const {
  const std::size_t slash = hostPath.find_last_of('/');
  const Node* directory =
      HostDirectory(*root_, hostPath.substr(0, slash == std::string_view::npos ? 0 : slash), false);
  if (directory == nullptr) return std::nullopt;
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  const auto found = directory->entries.find(std::string(hostPath.substr(slash + 1)));
  if (found == directory->entries.end() || found->second->directory) return std::nullopt;
  return found->second->bytes;
}

std::map<std::string, std::size_t> MemoryFileSystem::FileSizes() const {
  std::map<std::string, std::size_t> files;
  std::vector<std::pair<std::string, const Node*>> pending{{"", root_.get()}};
  while (!pending.empty()) {
    // Copied out, as pop_back destroys the entry. The root's path is empty, so its children get
    // one leading slash, as in /board.
    const auto [path, node] = pending.back();
    pending.pop_back();
    for (const auto& [name, entry] : node->entries) {
      // Directories are walked but not listed, so an added empty one does not show in the result.
      if (entry->directory) {
        pending.emplace_back(path + "/" + name, entry.get());
      } else {
        files.emplace(path + "/" + name, entry->bytes.size());
      }
    }
  }
  return files;
}

namespace {

/// The directory that holds a DOS path's last component, and that
/// component; "." and ".." are worked out as the host does. Nothing when
/// a directory on the way is missing (or a file).
struct Place {
  Node* directory = nullptr;
  // As the path spells it, not looked up yet: it may be missing from the directory, hold
  // wildcards, or be empty when the path names the base itself.
  std::string name;
};

std::optional<Place> PlaceOf(Node& root, const host::HostPath& path) {
  // Every directory from the root down to the current one, so that ".." can step back. The root is
  // never popped, which keeps back() valid.
  std::vector<Node*> trail{&root};
  for (const std::string& component : HostComponents(path.base)) {
    if (component == ".") continue;
    if (component == "..") {
      if (trail.size() > 1) trail.pop_back();
      continue;
    }
    // The base is the host's own spelling.
    const auto exact = trail.back()->entries.find(component);
    Node* const next = exact == trail.back()->entries.end() ? nullptr : exact->second.get();
    if (next == nullptr || !next->directory) return std::nullopt;
    trail.push_back(next);
  }
  if (path.components.empty()) return Place{trail.back(), ""};
  // Stops before the last component, which the callers judge. Each name before it has to exist
  // even if ".." cancels it: NONE/../A.TXT fails without a directory NONE.
  for (std::size_t i = 0; i + 1 < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (trail.size() > 1) trail.pop_back();
      continue;
    }
    Node* next = trail.back()->Match(component);
    if (next == nullptr || !next->directory) return std::nullopt;
    trail.push_back(next);
  }
  return Place{trail.back(), path.components.back()};
}

}  // namespace

DosError MemoryFileSystem::Lookup(const host::DosPath& dosPath, Want want, Node*& file) {
  const std::optional<host::HostPath> path = host::TranslateDosPath(dosPath, drives_);
  if (!path) return dos_error::kPathNotFound;
  const std::optional<Place> place = PlaceOf(*root_, *path);
  if (!place) return dos_error::kPathNotFound;
  if (place->name.empty() || place->name == "." || place->name == "..") return dos_error::kAccessDenied;
  Node* found = place->directory->Match(place->name);
  // Comes before the kCreateNew test, so an exclusive create over a directory gives kAccessDenied,
  // not kFileExists.
  if (found != nullptr && found->directory) return dos_error::kAccessDenied;
  if (want == Want::kCreateNew && found != nullptr) return dos_error::kFileExists;
  if (found == nullptr) {
    if (want == Want::kExisting) return dos_error::kFileNotFound;
    auto made = std::make_unique<Node>();
    made->directory = false;
    // A new file takes the spelling asked for. An existing one keeps its own: creating readme.txt
    // where only README.TXT stands opens that node.
    found = place->directory->entries.emplace(place->name, std::move(made)).first->second.get();
  }
  file = found;
  return dos_error::kNone;
}

// Answers kNone in any case; a path that leads nowhere only leaves found false.
DosError MemoryFileSystem::FindFirst(const host::DosPath& dosPath, bool& found) {
  found = false;
  const std::optional<host::HostPath> path = host::TranslateDosPath(dosPath, drives_);
  if (!path || path->components.empty()) return dos_error::kNone;
  const std::optional<Place> place = PlaceOf(*root_, *path);
  if (!place) return dos_error::kNone;
  if (!host::HasWildcard(place->name)) {
    found = place->directory->Match(place->name) != nullptr;
  } else {
    found = std::any_of(place->directory->entries.begin(), place->directory->entries.end(),
                        [&](const auto& entry) { return host::MatchesWildcard(place->name, entry.first); });
  }
  return dos_error::kNone;
}

std::optional<std::string> MemoryFileSystem::HostPathOf(const host::DosPath& dosPath) {
  const std::optional<host::HostPath> path = host::TranslateDosPath(dosPath, drives_);
  if (!path) return std::nullopt;
  return path->Joined();
}

std::string MemoryFileSystem::FullPath(const host::DosPath& dosPath) { return host::FullDosPath(dosPath, drives_); }

DosError MemoryFileSystem::OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  Node* node = nullptr;
  // Works because kNone converts to false. On an error, file is left as it was.
  if (const DosError error = Lookup(dosPath, Want::kExisting, node)) return error;
  file = std::make_unique<MemoryFile>(*node, MemoryFile::Mode::kReadWrite);
  return dos_error::kNone;
}

DosError MemoryFileSystem::Create(const host::DosPath& dosPath, host::CreateMode mode, std::unique_ptr<host::File>& file) {
  Node* node = nullptr;
  const Want want = mode == host::CreateMode::kExclusive ? Want::kCreateNew : Want::kCreate;
  if (const DosError error = Lookup(dosPath, want, node)) return error;
  // Only after Lookup succeeds, so a refused create loses nothing. Files already open on this node
  // find it empty too.
  node->bytes.clear();
  file = std::make_unique<MemoryFile>(*node, MemoryFile::Mode::kWrite);
  return dos_error::kNone;
}

DosError MemoryFileSystem::OpenRead(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  Node* node = nullptr;
  if (const DosError error = Lookup(dosPath, Want::kExisting, node)) return error;
  file = std::make_unique<MemoryFile>(*node, MemoryFile::Mode::kRead);
  return dos_error::kNone;
}

DosError MemoryFileSystem::OpenAppend(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  Node* node = nullptr;
  // Appending does not create a missing file: that is kFileNotFound.
  if (const DosError error = Lookup(dosPath, Want::kExisting, node)) return error;
  file = std::make_unique<MemoryFile>(*node, MemoryFile::Mode::kAppend);
  return dos_error::kNone;
}

}  // namespace doubles

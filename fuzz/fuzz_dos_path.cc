// DOS path translation and case-blind resolution on any path, over a small
// tree of real directories: drive C: holds the current directory, D: is
// mapped inside C:, and the input's second part (after a NUL byte) is the
// value of DOSDRIVE_E. A translated path is a host base and clean
// components; resolving and searching it must end; a name matches itself
// as a pattern and in upper case.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "boardgen/boardgen.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "dos/dos_path.h"
#include "host/posix/name_index.h"
#include "host/posix/paths.h"

namespace {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

const std::string& Root() {
  static const std::string root = [] {
    const std::string dir = fuzz::ScratchDirectory("ratools-fuzz-path");
    boardgen::WriteSampleBoard(dir + "/c");
    boardgen::WriteFile(dir + "/c/RA/FDB/hdr/fdb1.hdr", std::string_view("x"));
    std::filesystem::create_directories(dir + "/c/WORK/Sub dir");
    return dir;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view path = input.substr(0, split);
  const std::string_view other = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

  const std::string& root = Root();
  const host::DriveMap drives = host::DriveMapFromEnvironment([&](std::string_view name) -> std::optional<std::string> {
    if (name == "DOSDRIVE_C") return root + "/c";
    if (name == "DOSDRIVE_D") return root + "/c/RA";
    if (name == "DOSDRIVE_E") return std::string(other);
    return std::nullopt;
  });

  if (const std::optional<host::HostPath> translated = host::TranslateDosPath(path, drives)) {
    FUZZ_CHECK(!translated->base.empty() && translated->base.front() == '/');
    for (const std::string& component : translated->components) {
      FUZZ_CHECK(!component.empty());
      FUZZ_CHECK(component.find_first_of("\\/") == std::string::npos);
    }
    // A path on a drive stays below the drive's root, whatever its "..".
    const std::string joined = translated->Joined();
    if (path.size() >= 2 && path[1] == ':' && (path[0] == 'C' || path[0] == 'c')) {
      FUZZ_CHECK(joined.starts_with(drives.roots['C' - 'A']));
    }
    static host::NameIndex names;
    const std::string resolved = names.Resolve(*translated);
    FUZZ_CHECK(resolved.starts_with(translated->base));
    names.Find(*translated);
  }
  const std::string full = host::FullDosPath(path, drives);
  const bool plainRelative = !path.empty() && path.find(':') == std::string_view::npos &&
                             path.front() != '\\' && path.front() != '/';
  if (plainRelative) FUZZ_CHECK(host::IsAbsoluteDosPath(full));

  FUZZ_CHECK(host::SameNameIgnoringCase(path, UpperCase(path)));
  if (!host::HasWildcard(path)) {
    FUZZ_CHECK(host::MatchesWildcard(path, path));
    FUZZ_CHECK(host::MatchesWildcard(path, UpperCase(path)));
  }
  host::MatchesWildcard(path, other);
  return 0;
}

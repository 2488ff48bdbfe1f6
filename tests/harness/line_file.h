// A host's text file opened and written under the rules that TextFile
// keeps above the seam, for the tests of a host that a line, an append
// and an end-of-file mark reach through those rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dos/file_rules.h"
#include "host/host.h"

namespace harness {

class LineFile {
 public:
  host::DosError Create(host::FileSystem& files, const host::DosPath& path,
                        host::CreateMode mode = host::CreateMode::kTruncate) {
    start_ = 0;
    return files.Create(path, mode, file_);
  }
  /// Opens for appending, cutting an end-of-file mark near the end.
  host::DosError OpenAppend(host::FileSystem& files, const host::DosPath& path) {
    const host::DosError error = files.OpenAppend(path, file_);
    return error != host::dos_error::kNone ? error : host::CutEndOfFileMark(*file_, start_);
  }
  /// Writes a whole line, or takes back what a failure left of it.
  host::DosError WriteLine(std::string_view text) { return host::WriteWholeLine(*file_, text, start_); }
  host::File* operator->() const { return file_.get(); }
  host::File& operator*() const { return *file_; }

 private:
  std::unique_ptr<host::File> file_;
  std::uint64_t start_ = 0;
};

}  // namespace harness

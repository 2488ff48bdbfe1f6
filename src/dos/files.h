// Files of fixed-size records and text files, with the two failure rules:
// a stop-on-failure operation ends the program when it fails; a tolerant
// one leaves its error pending for the next Runtime::IoResult(), a later
// failure replacing it. Any operation on a file that is not open fails
// with 103.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "host/host.h"
#include "dos/runtime.h"

namespace host {

/// The failure rule for the operations of one file, each failure noted
/// with the DOS path the file was opened by, for the stop to tell. An
/// operation that fails because the open failed tells the open's failure.
class FileChecks {
 public:
  explicit FileChecks(Runtime& runtime) : runtime_(runtime) {}

  Runtime& runtime() { return runtime_; }
  /// Applies the rule to the outcome of an open of path.
  void CheckOpen(const DosPath& path, DosError error, OnFailure onFailure, const std::source_location& where);
  /// Applies the rule to the outcome of an operation on the file.
  void Check(DosError error, OnFailure onFailure, const std::source_location& where) {
    if (error != dos_error::kNone) runtime_.NoteFailure(FailureOf(error));
    runtime_.Check(error, onFailure, where);
  }

 private:
  Failure FailureOf(DosError error);

  Runtime& runtime_;
  /// The texts of the DOS path of the last open.
  std::string text_;
  std::string systemPath_;
  std::size_t userPart_ = 0;
  std::optional<Failure> openFailure_;
};

class RecordFile {
 public:
  explicit RecordFile(Runtime& runtime) : checks_(runtime) {}
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  /// Opens an existing file of recordSize-byte records for reading and writing.
  void Open(const DosPath& path, std::size_t recordSize, OnFailure onFailure,
            std::source_location where = std::source_location::current());
  /// Positions at record index; 64 bits, so that no index of a file that
  /// the system allows wraps.
  void Seek(std::uint64_t index, OnFailure onFailure,
            std::source_location where = std::source_location::current());
  /// Reads one whole record at the position; fewer bytes fail with 100.
  void Read(std::span<std::uint8_t> record, OnFailure onFailure,
            std::source_location where = std::source_location::current());
  /// Reads up to block.size() bytes at the position in one read of the
  /// system, as many whole and partial records as arrive; returns how many
  /// bytes came. Fewer need not mean the end: Eof tells.
  std::size_t ReadBlock(std::span<std::uint8_t> block, OnFailure onFailure,
                        std::source_location where = std::source_location::current());
  /// Writes back size bytes of record index, from byte from of the record
  /// as now in memory, whatever the copy read just before (read) holds
  /// there: a byte left out because it matched that copy may be another
  /// node's by now. The record's other bytes are in the file already.
  /// Leaves the position alone and never makes the file longer: a record
  /// that another process cut short or removed meanwhile gets nothing. A
  /// store through a mapping that faulted is tried once more by a plain
  /// write.
  void StoreBytes(std::uint64_t index, std::size_t from, std::size_t size, std::span<const std::uint8_t> read,
                  std::span<const std::uint8_t> now, OnFailure onFailure,
                  std::source_location where = std::source_location::current());
  /// True when the position is at or past the file's length. A failed test
  /// under the tolerant rule answers true, so no loop runs on.
  bool Eof(OnFailure onFailure, std::source_location where = std::source_location::current());
  void Close(OnFailure onFailure, std::source_location where = std::source_location::current());

 private:
  bool IsOpen() const { return file_ != nullptr; }

  FileChecks checks_;
  std::unique_ptr<File> file_;
  std::size_t recordSize_ = 0;
};

/// A text file; every operation is stop-on-failure.
class TextFile {
 public:
  explicit TextFile(Runtime& runtime) : checks_(runtime) {}
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  /// Creates the file new, emptying an existing one.
  void Create(const DosPath& path, std::source_location where = std::source_location::current());
  /// Creates the file only when no file of that name exists; returns false,
  /// with nothing opened, when one does.
  bool CreateNew(const DosPath& path, std::source_location where = std::source_location::current());
  void OpenRead(const DosPath& path, std::source_location where = std::source_location::current());
  /// Opens for appending, first cutting an end-of-file mark near the end.
  void OpenAppend(const DosPath& path, std::source_location where = std::source_location::current());
  /// Reads the next line, at most maxLength characters of it (the rest of a
  /// longer line is skipped); past the end of the file an empty line. A
  /// held Ctrl-C ends the program here as at a console write, also in the
  /// middle of a long line.
  std::string ReadLine(std::size_t maxLength = 255,
                       std::source_location where = std::source_location::current());
  /// Writes text and CR LF.
  void WriteLine(std::string_view text, std::source_location where = std::source_location::current());
  void Close(std::source_location where = std::source_location::current());

 private:
  FileChecks checks_;
  std::unique_ptr<File> file_;
  /// Where the next line written starts, as far as this file knows.
  std::uint64_t lineStart_ = 0;
};

}  // namespace host

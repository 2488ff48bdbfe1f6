/*
 * Each outcome the host gives as a DosError goes through checks_, which notes a failure before
 * applying the failure rule, so under the stop rule control does not come back after an error. A
 * null file_ is what marks a file as not open: reads, writes, seeks and closes start from
 * kFileNotOpen and replace it only when there is a file to ask. An open hands over its path and
 * outcome first, so that later failures can name the file.
 */
#include "dos/files.h"

#include "dos/file_rules.h"

#include <utility>

namespace host {

void FileChecks::CheckOpen(const DosPath& path, DosError error, OnFailure onFailure,
                           const std::source_location& where) {
  // Copied, since FailureOf needs the path at later operations, when the caller's texts may be
  // gone.
  text_.assign(path.text);
  systemPath_.assign(path.systemPath);
  userPart_ = path.userPart;
  // Cleared before FailureOf looks at it, so that the failure of an earlier open is not told for
  // this one.
  openFailure_.reset();
  if (error != dos_error::kNone) {
    openFailure_ = FailureOf(error);
    // Noted before Check, which under kStop tells the noted failure and leaves by an exception.
    runtime_.NoteFailure(*openFailure_);
  }
  runtime_.Check(error, onFailure, where);
}

Failure FileChecks::FailureOf(DosError error) {
  // After a tolerated open that failed with 5, a read fails with 103 but notes the open's failure;
  // a stop then tells "(error 5); stopped with error 103".
  if (error == dos_error::kFileNotOpen && openFailure_) return *openFailure_;
  DosPath path = DosPath::Joined(text_, userPart_);
  path.systemPath = systemPath_;
  return runtime_.FailureOf(error, path);
}

// The outcome of the close is dropped: a stop throws, and this destructor may run while such an
// exception unwinds.
RecordFile::~RecordFile() {
  // Only gives the file back; a program that stops closes nothing itself.
  if (IsOpen()) file_->Close();
}

void RecordFile::Open(const DosPath& path, std::size_t recordSize, OnFailure onFailure,
                      std::source_location where) {
  if (IsOpen()) {
    file_->Close();
    // Dropped before the new open, so that a refused open does not leave the former file in use.
    file_.reset();
  }
  recordSize_ = recordSize;
  checks_.CheckOpen(path, checks_.runtime().files().OpenReadWrite(path, file_), onFailure, where);
}

void RecordFile::Seek(std::uint64_t index, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) error = file_->Seek(index * recordSize_);
  checks_.Check(error, onFailure, where);
}

void RecordFile::Read(std::span<std::uint8_t> record, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    std::size_t done = 0;
    error = file_->Read(record.data(), record.size(), done);
    // A short read is no error to the host, but it is one here: 60 bytes of a 100-byte record, or
    // none at the end, give 100.
    if (error == dos_error::kNone && done < record.size()) error = dos_error::kReadPastEnd;
  }
  checks_.Check(error, onFailure, where);
}

std::size_t RecordFile::ReadBlock(std::span<std::uint8_t> block, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  std::size_t done = 0;
  if (IsOpen()) error = file_->ReadSome(block.data(), block.size(), done);
  checks_.Check(error, onFailure, where);
  // An error gets this far only under kTolerate or kIgnore; the count is then 0, whatever done
  // holds.
  return error == dos_error::kNone ? done : 0;
}

void RecordFile::StoreBytes(std::uint64_t index, std::size_t from, std::size_t size,
                            std::span<const std::uint8_t> read, std::span<const std::uint8_t> now,
                            OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    // With 100-byte records, index 2 and from 10 give record 200, position 210 and the limit 300,
    // the record's end. Both spans start at the record's first byte and must reach from + size.
    const std::uint64_t record = index * recordSize_;
    const std::uint64_t position = record + from;
    const std::uint8_t* const data = now.data() + from;
    const std::uint8_t* const replaced = read.data() + from;
    // The qualifier is needed: the plain name would find this member function instead.
    error = host::StoreBytes(*file_, position, data, replaced, size, record + recordSize_);
    // A mapped store that faulted has put its bytes back. A plain write
    // may still take them, or tell what is wrong as any write does: a
    // hole of a sparse file on a full disk is no room left (101).
    if (error == dos_error::kDeviceFault) {
      error = StoreBytesByWrite(*file_, position, data, replaced, size, record + recordSize_);
    }
  }
  checks_.Check(error, onFailure, where);
}

bool RecordFile::Eof(OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  bool atEnd = true;
  if (IsOpen()) error = file_->AtEnd(atEnd);
  checks_.Check(error, onFailure, where);
  return error != dos_error::kNone || atEnd;
}

void RecordFile::Close(OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    error = file_->Close();
    // Reset even when the close failed, so a second Close fails with 103 and the destructor has
    // nothing left to close.
    file_.reset();
  }
  checks_.Check(error, onFailure, where);
}

TextFile::~TextFile() {
  if (file_) file_->Close();
}

void TextFile::Create(const DosPath& path, std::source_location where) {
  lineStart_ = 0;
  checks_.CheckOpen(path, checks_.runtime().files().Create(path, CreateMode::kTruncate, file_), OnFailure::kStop,
                    where);
}

bool TextFile::CreateNew(const DosPath& path, std::source_location where) {
  lineStart_ = 0;
  DosError error = checks_.runtime().files().Create(path, CreateMode::kExclusive, file_);
  // Returns before CheckOpen, so an existing file is neither noted as a failure nor stops the
  // program.
  if (error == dos_error::kFileExists) return false;
  checks_.CheckOpen(path, error, OnFailure::kStop, where);
  return true;
}

void TextFile::OpenRead(const DosPath& path, std::source_location where) {
  checks_.CheckOpen(path, checks_.runtime().files().OpenRead(path, file_), OnFailure::kStop, where);
}

void TextFile::OpenAppend(const DosPath& path, std::source_location where) {
  DosError error = checks_.runtime().files().OpenAppend(path, file_);
  if (error == dos_error::kNone) {
    error = CutEndOfFileMark(*file_, lineStart_);
    // A failed cut counts as a failed open: the file is given up, and CheckOpen tells the cut's
    // error with this path.
    if (error != dos_error::kNone) file_.reset();
  }
  checks_.CheckOpen(path, error, OnFailure::kStop, where);
}

std::string TextFile::ReadLine(std::size_t maxLength, std::source_location where) {
  TextLine line;
  DosError error = dos_error::kFileNotOpen;
  if (file_) {
    // A line may never end: a Ctrl-C is noticed between the host's stretches.
    do {
      checks_.runtime().console().NoticeBreak();
      error = file_->ReadLine(maxLength, line);
    } while (error == dos_error::kNone && !line.ended);
  }
  checks_.Check(error, OnFailure::kStop, where);
  // The move is written out because a member of a local object is not moved from by a plain
  // return.
  return std::move(line.text);
}

void TextFile::WriteLine(std::string_view text, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (file_) error = WriteWholeLine(*file_, text, lineStart_);
  checks_.Check(error, OnFailure::kStop, where);
}

void TextFile::Close(std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (file_) {
    error = file_->Close();
    file_.reset();
  }
  checks_.Check(error, OnFailure::kStop, where);
}

}  // namespace host

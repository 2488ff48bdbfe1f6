/*
 * Keeps one host file handle per object, for files of fixed-size records and for text files, with
 * kNoFile marking it closed. Operations on an open file start from kFileNotOpen, which the host's
 * result replaces when there is a handle, and the outcome goes to Runtime::Check with the caller's
 * source location. Record operations let the caller choose what a failure does; text operations
 * pass OnFailure::kStop.
 */
#include "host/files.h"

#include <algorithm>
#include <utility>

namespace host {

RecordFile::~RecordFile() {
  // Only gives the handle back; a program that stops closes nothing itself.
  if (IsOpen()) runtime_.host().Close(handle_);
}

// A file still open is closed first, its outcome ignored. handle_ changes only on success, so
// after a tolerated failure the object is closed and a later Seek or Read reports kFileNotOpen.
void RecordFile::Open(std::string_view path, std::size_t recordSize, OnFailure onFailure,
                      std::source_location where) {
  if (IsOpen()) {
    runtime_.host().Close(handle_);
    handle_ = kNoFile;
  }
  recordSize_ = recordSize;
  FileHandle handle = kNoFile;
  DosError error = runtime_.host().OpenReadWrite(path, handle);
  if (error == dos_error::kNone) handle_ = handle;
  runtime_.Check(error, onFailure, where);
}

void RecordFile::Seek(std::uint32_t index, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  // Records count from 0. The index is widened before the multiplication, as the product soon
  // passes 32 bits: record 5,000,000 of 1,024 bytes starts at byte 5,120,000,000.
  if (IsOpen()) error = runtime_.host().Seek(handle_, std::uint64_t{index} * recordSize_);
  runtime_.Check(error, onFailure, where);
}

void RecordFile::Read(std::span<std::uint8_t> record, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    std::size_t done = 0;
    error = runtime_.host().Read(handle_, record.data(), record.size(), done);
    // A partial record is an error here, unlike in ReadBlock: with 128 bytes asked for and 60 left
    // in the file, done is 60 and the error becomes kReadPastEnd.
    if (error == dos_error::kNone && done < record.size()) error = dos_error::kReadPastEnd;
  }
  runtime_.Check(error, onFailure, where);
}

void RecordFile::Write(std::span<const std::uint8_t> record, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) error = runtime_.host().Write(handle_, record.data(), record.size());
  runtime_.Check(error, onFailure, where);
}

std::size_t RecordFile::ReadBlock(std::span<std::uint8_t> block, OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  std::size_t done = 0;
  if (IsOpen()) error = runtime_.host().Read(handle_, block.data(), block.size(), done);
  runtime_.Check(error, onFailure, where);
  return error == dos_error::kNone ? done : 0;
}

// Stores just the stretch from the first to the last differing byte. With read 10 20 30 40 50 and
// now 10 21 30 41 50, from is 1 and to is 4, so three bytes go in. Both spans need the same
// length, since the backward loop indexes now by read's size. An unchanged record returns before
// the file is even checked for being open.
void RecordFile::StoreChanged(std::uint32_t index, std::span<const std::uint8_t> read,
                              std::span<const std::uint8_t> now, OnFailure onFailure, std::source_location where) {
  const auto first = std::mismatch(read.begin(), read.end(), now.begin(), now.end()).first;
  if (first == read.end()) return;
  const std::size_t from = static_cast<std::size_t>(first - read.begin());
  std::size_t to = read.size();
  while (to > from && read[to - 1] == now[to - 1]) --to;
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    error = runtime_.host().Store(handle_, std::uint64_t{index} * recordSize_ + from, now.data() + from,
                                  read.data() + from, to - from);
  }
  runtime_.Check(error, onFailure, where);
}

bool RecordFile::Eof(OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  bool atEnd = true;
  if (IsOpen()) error = runtime_.host().AtEnd(handle_, atEnd);
  runtime_.Check(error, onFailure, where);
  // A failure counts as the end, so a loop that runs until Eof stops even when errors are
  // tolerated.
  return error != dos_error::kNone || atEnd;
}

void RecordFile::Close(OnFailure onFailure, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (IsOpen()) {
    error = runtime_.host().Close(handle_);
    handle_ = kNoFile;
  }
  runtime_.Check(error, onFailure, where);
}

TextFile::~TextFile() {
  if (handle_ != kNoFile) runtime_.host().Close(handle_);
}

void TextFile::Create(std::string_view path, std::source_location where) {
  runtime_.Check(runtime_.host().Create(path, CreateMode::kTruncate, handle_), OnFailure::kStop, where);
}

// A taken name returns false without going through Check, and the local handle leaves handle_ as
// it was.
bool TextFile::CreateNew(std::string_view path, std::source_location where) {
  FileHandle handle = kNoFile;
  DosError error = runtime_.host().Create(path, CreateMode::kExclusive, handle);
  if (error == dos_error::kFileExists) return false;
  runtime_.Check(error, OnFailure::kStop, where);
  handle_ = handle;
  return true;
}

void TextFile::OpenRead(std::string_view path, std::source_location where) {
  runtime_.Check(runtime_.host().OpenRead(path, handle_), OnFailure::kStop, where);
}

void TextFile::OpenAppend(std::string_view path, std::source_location where) {
  runtime_.Check(runtime_.host().OpenAppend(path, handle_), OnFailure::kStop, where);
}

std::string TextFile::ReadLine(std::size_t maxLength, std::source_location where) {
  TextLine line;
  DosError error = dos_error::kFileNotOpen;
  if (handle_ != kNoFile) {
    // A line may never end: a Ctrl-C is noticed between the host's stretches.
    do {
      runtime_.console().NoticeBreak();
      error = runtime_.host().ReadLine(handle_, maxLength, line);
    } while (error == dos_error::kNone && !line.ended);
  }
  runtime_.Check(error, OnFailure::kStop, where);
  // The move is needed: a member of a local variable is otherwise copied on return.
  return std::move(line.text);
}

void TextFile::WriteLine(std::string_view text, std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (handle_ != kNoFile) error = runtime_.host().WriteLine(handle_, text);
  runtime_.Check(error, OnFailure::kStop, where);
}

void TextFile::Close(std::source_location where) {
  DosError error = dos_error::kFileNotOpen;
  if (handle_ != kNoFile) {
    error = runtime_.host().Close(handle_);
    handle_ = kNoFile;
  }
  runtime_.Check(error, OnFailure::kStop, where);
}

}  // namespace host

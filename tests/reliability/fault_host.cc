/*
 * Passes file operations on to an inner host, numbers them from 1, keeps a record of each, and
 * makes the one chosen by FailOperation return a given error. The file methods share one shape:
 * Begin appends the record and says whether to fail, the inner host is normally asked, and Finish
 * or Opened stores the outcome in the last record. files_ ties an open handle to its path, its
 * open's number and a tracked position, from which Begin completes the records of later
 * operations. Console output and keys stay in memory and are not counted.
 */
#include "reliability/fault_host.h"

namespace reliability {

using host::DosError;
using host::FileHandle;
namespace dos_error = host::dos_error;

std::string_view OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpenReadWrite: return "open";
    case FileOperation::kCreate: return "create";
    case FileOperation::kOpenRead: return "open for reading";
    case FileOperation::kOpenAppend: return "open for appending";
    case FileOperation::kSeek: return "seek";
    case FileOperation::kRead: return "read";
    case FileOperation::kWrite: return "write";
    case FileOperation::kAtEnd: return "end-of-file test";
    case FileOperation::kReadLine: return "line read";
    case FileOperation::kWriteLine: return "line write";
    case FileOperation::kClose: return "close";
  }
  return "?";
}

std::string_view FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::kNotFound: return "not found";
    case FaultKind::kAccessDenied: return "access denied";
    case FaultKind::kDiskFull: return "disk full";
    case FaultKind::kDeviceError: return "device error";
  }
  return "?";
}

// Sorts the operation into open, write or read first, then lets the kind pick the error. An empty
// result tells a sweep to skip the pair: disk full gives an error for a line write but nothing for
// a close.
std::optional<DosError> FaultError(FaultKind kind, FileOperation operation) {
  // Create is left out because it makes the file and so cannot miss it; access denied adds it back
  // below.
  const bool open = operation == FileOperation::kOpenReadWrite || operation == FileOperation::kOpenRead ||
                    operation == FileOperation::kOpenAppend;
  const bool write = operation == FileOperation::kWrite || operation == FileOperation::kWriteLine;
  const bool read = operation == FileOperation::kRead || operation == FileOperation::kReadLine;
  switch (kind) {
    case FaultKind::kNotFound:
      if (open) return dos_error::kFileNotFound;
      return std::nullopt;
    case FaultKind::kAccessDenied:
      if (open || operation == FileOperation::kCreate) return dos_error::kAccessDenied;
      return std::nullopt;
    case FaultKind::kDiskFull:
      if (write) return dos_error::kDiskFull;
      return std::nullopt;
    case FaultKind::kDeviceError:
      if (write) return dos_error::kDeviceWriteFault;
      if (read) return dos_error::kDeviceReadFault;
      // Seeks, end-of-file tests, opens, creates and closes all end up here, so a device error
      // fits every operation.
      return dos_error::kDeviceFault;
  }
  return std::nullopt;
}

FaultHost::FaultHost(host::Host& inner) : ForwardingHost(inner) {}

// The count runs over the host's whole life and is not reset. The default number 0 matches
// nothing, since Begin compares after adding its record.
void FaultHost::FailOperation(std::size_t number, DosError error) {
  failNumber_ = number;
  failError_ = error;
}

std::vector<std::string> FaultHost::Parameters() {
  // An empty list that was set still replaces the inner host's parameters; only a list never set
  // lets them through.
  return parameters_ ? *parameters_ : inner_.Parameters();
}

bool FaultHost::Begin(FileOperation operation, std::string_view path, std::optional<FileHandle> file,
                      std::string_view data, std::optional<std::uint64_t> position, std::size_t size) {
  // The record's own number stands in as openNumber, which is right for an open or create. For a
  // handle in files_ the block below replaces it with the number of the operation that opened it.
  OperationRecord record{operation, std::string(path), operations_.size() + 1, 0, std::string(data)};
  if (file) {
    if (const auto open = files_.find(*file); open != files_.end()) {
      record.path = open->second.path;
      record.openNumber = open->second.openNumber;
      record.position = open->second.position;
    }
  }
  // A seek's target or a store's place overrides the tracked position.
  if (position) record.position = *position;
  record.size = size;
  operations_.push_back(std::move(record));
  // The watcher runs before the inner host is asked, so the operation meets whatever it changed in
  // the file. It must not start file operations on this same host, because Finish would then write
  // to the wrong record.
  if (before_) before_(operations_.back());
  const bool fail = operations_.size() == failNumber_;
  if (fail) faultHit_ = true;
  return fail;
}

// Relies on the last record being the one its caller began, so each Begin needs exactly one
// Finish. Handing the error back lets callers return it directly.
DosError FaultHost::Finish(DosError error) {
  operations_.back().error = error;
  if (after_) after_(operations_.back());
  return error;
}

DosError FaultHost::Opened(DosError error, FileHandle file) {
  // Begin has already added the open's record, so the size is that open's number. Assigning the
  // whole entry also resets the position to 0 when the inner host hands out a handle value again.
  if (error == dos_error::kNone) files_[file] = {operations_.back().path, operations_.size(), 0};
  return Finish(error);
}

// A failed open or create leaves the file as it is: the inner host is not
// asked at all.

DosError FaultHost::OpenReadWrite(std::string_view dosPath, FileHandle& file) {
  if (Begin(FileOperation::kOpenReadWrite, dosPath, std::nullopt)) return Finish(failError_);
  const DosError error = inner_.OpenReadWrite(dosPath, file);
  return Opened(error, file);
}

DosError FaultHost::Create(std::string_view dosPath, host::CreateMode mode, FileHandle& file) {
  if (Begin(FileOperation::kCreate, dosPath, std::nullopt)) return Finish(failError_);
  const DosError error = inner_.Create(dosPath, mode, file);
  return Opened(error, file);
}

DosError FaultHost::OpenRead(std::string_view dosPath, FileHandle& file) {
  if (Begin(FileOperation::kOpenRead, dosPath, std::nullopt)) return Finish(failError_);
  const DosError error = inner_.OpenRead(dosPath, file);
  return Opened(error, file);
}

DosError FaultHost::OpenAppend(std::string_view dosPath, FileHandle& file) {
  if (Begin(FileOperation::kOpenAppend, dosPath, std::nullopt)) return Finish(failError_);
  const DosError error = inner_.OpenAppend(dosPath, file);
  return Opened(error, file);
}

DosError FaultHost::Seek(FileHandle file, std::uint64_t position) {
  const bool fail = Begin(FileOperation::kSeek, {}, file, {}, position);
  if (fail) return Finish(failError_);
  const DosError error = inner_.Seek(file, position);
  // A failed seek leaves the tracked position alone, so the next read or write is recorded where
  // it really starts.
  if (error == dos_error::kNone) files_[file].position = position;
  return Finish(error);
}

DosError FaultHost::Read(FileHandle file, std::uint8_t* data, std::size_t size, std::size_t& done) {
  const bool fail = Begin(FileOperation::kRead, {}, file, {}, std::nullopt, size);
  if (fail) {
    // The caller's buffer stays as it was, but the position moves on as
    // after a real device error, so that no loop sticks at the record.
    std::vector<std::uint8_t> scratch(size);
    // The skipped count stays local: done is left untouched for the caller and the record's own
    // done remains 0.
    std::size_t skipped = 0;
    if (inner_.Read(file, scratch.data(), size, skipped) == dos_error::kNone) files_[file].position += skipped;
    return Finish(failError_);
  }
  const DosError error = inner_.Read(file, data, size, done);
  if (error == dos_error::kNone) {
    // Only what was brought counts: asking for 10 bytes at 4 and getting 3 moves the position to
    // 7.
    files_[file].position += done;
    operations_.back().done = done;
  }
  return Finish(error);
}

DosError FaultHost::Write(FileHandle file, const std::uint8_t* data, std::size_t size) {
  if (Begin(FileOperation::kWrite, {}, file, std::string_view(reinterpret_cast<const char*>(data), size))) {
    return Finish(failError_);
  }
  const DosError error = inner_.Write(file, data, size);
  if (error == dos_error::kNone) files_[file].position += size;
  return Finish(error);
}

DosError FaultHost::Store(FileHandle file, std::uint64_t position, const std::uint8_t* data,
                          const std::uint8_t* replaced, std::size_t size) {
  const bool fail =
      Begin(FileOperation::kWrite, {}, file, std::string_view(reinterpret_cast<const char*>(data), size), position);
  if (fail) return Finish(failError_);
  // The tracked position stays as it was; the store's place appears only in its own record.
  return Finish(inner_.Store(file, position, data, replaced, size));
}

DosError FaultHost::AtEnd(FileHandle file, bool& atEnd) {
  if (Begin(FileOperation::kAtEnd, {}, file)) return Finish(failError_);
  return Finish(inner_.AtEnd(file, atEnd));
}

DosError FaultHost::ReadLine(FileHandle file, std::size_t maxLength, host::TextLine& line) {
  if (Begin(FileOperation::kReadLine, {}, file)) return Finish(failError_);
  // Line reads and writes do not move the tracked position, so it means something only for files
  // used by bytes.
  return Finish(inner_.ReadLine(file, maxLength, line));
}

DosError FaultHost::WriteLine(FileHandle file, std::string_view text) {
  if (Begin(FileOperation::kWriteLine, {}, file, text)) return Finish(failError_);
  return Finish(inner_.WriteLine(file, text));
}

DosError FaultHost::Close(FileHandle file) {
  const bool fail = Begin(FileOperation::kClose, {}, file);
  // Must come after Begin, which still needs the entry to fill in the path and open number.
  files_.erase(file);
  // A close that fails still gives the handle back, as the system's does.
  const DosError error = inner_.Close(file);
  // When the fault hits, the chosen error hides whatever the inner close returned.
  return Finish(fail ? failError_ : error);
}

DosError FaultHost::ConsoleWrite(std::string_view bytes) {
  console_ += bytes;
  return dos_error::kNone;
}

DosError FaultHost::ReadKey(std::uint8_t& key) {
  // With the keys "y" the first call gives 'y' and all later ones 0, as the index stops at the end
  // of the string.
  key = keysUsed_ < keys_.size() ? static_cast<std::uint8_t>(keys_[keysUsed_++]) : 0;
  return dos_error::kNone;
}

}  // namespace reliability

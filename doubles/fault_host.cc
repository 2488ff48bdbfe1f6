#include "doubles/fault_host.h"

#include <utility>

namespace reliability {

using host::DosError;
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

std::optional<DosError> FaultError(FaultKind kind, FileOperation operation) {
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
      return dos_error::kDeviceFault;
  }
  return std::nullopt;
}

/// An open file seen through the fault host: each operation is counted and
/// may be the one that fails.
class FaultFile : public host::File {
 public:
  FaultFile(FaultFiles& faults, std::unique_ptr<host::File> inner, FaultFiles::OpenPlace place)
      : faults_(faults), inner_(std::move(inner)), place_(std::move(place)) {}

  DosError Seek(std::uint64_t position) override {
    if (faults_.Begin(FileOperation::kSeek, {}, &place_, {}, position)) return faults_.Finish(faults_.failError_);
    const DosError error = inner_->Seek(position);
    if (error == dos_error::kNone) place_.position = position;
    return faults_.Finish(error);
  }

  DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return Take(data, size, done, &host::File::Read);
  }

  /// Seen as a read, as Read is.
  DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return Take(data, size, done, &host::File::ReadSome);
  }

  DosError Write(const std::uint8_t* data, std::size_t size) override {
    if (faults_.Begin(FileOperation::kWrite, {}, &place_, Bytes(data, size))) return faults_.Finish(faults_.failError_);
    const DosError error = inner_->Write(data, size);
    if (error == dos_error::kNone) place_.position += size;
    return faults_.Finish(error);
  }

  /// Seen as a write at the store's byte position, as is the plain
  /// write that the rules above make for a file that has no mapping.
  DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::uint64_t recordEnd,
                       host::MappedStore& store) override {
    if (faults_.Begin(FileOperation::kWrite, {}, &place_, Bytes(data, size), position)) {
      return faults_.Finish(faults_.failError_);
    }
    const DosError error = inner_->StoreMapped(position, data, size, recordEnd, store);
    unmappedStore_ = error == dos_error::kNone && !store.mapped;
    return faults_.Finish(error);
  }

  /// Seen as a write, as a store is; but the plain write that goes on
  /// with a store that found no mapping is that same store.
  DosError WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::size_t& stored) override {
    if (std::exchange(unmappedStore_, false)) return inner_->WriteAt(position, data, size, stored);
    if (faults_.Begin(FileOperation::kWrite, {}, &place_, Bytes(data, size), position)) {
      return faults_.Finish(faults_.failError_);
    }
    return faults_.Finish(inner_->WriteAt(position, data, size, stored));
  }

  // The steps of the rules above that go with a counted operation (the
  // put-back of its store, the end-of-file mark of its open, the take-back
  // of its line, the length test of a store) are passed on uncounted, as
  // the parts of that operation they were before the rules moved above.
  void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool mapped) override {
    inner_->PutBack(position, data, size, mapped);
  }
  DosError ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) override {
    return inner_->ReadAt(position, data, size, done);
  }
  DosError Length(std::optional<std::uint64_t>& length) override { return inner_->Length(length); }
  DosError Truncate(std::uint64_t length) override { return inner_->Truncate(length); }

  DosError AtEnd(bool& atEnd) override {
    if (faults_.Begin(FileOperation::kAtEnd, {}, &place_)) return faults_.Finish(faults_.failError_);
    return faults_.Finish(inner_->AtEnd(atEnd));
  }

  DosError ReadLine(std::size_t maxLength, host::TextLine& line) override {
    if (faults_.Begin(FileOperation::kReadLine, {}, &place_)) return faults_.Finish(faults_.failError_);
    return faults_.Finish(inner_->ReadLine(maxLength, line));
  }

  DosError WriteLine(std::string_view text, std::size_t& stored) override {
    if (faults_.Begin(FileOperation::kWriteLine, {}, &place_, text)) {
      stored = 0;
      return faults_.Finish(faults_.failError_);
    }
    return faults_.Finish(inner_->WriteLine(text, stored));
  }

  DosError Close() override {
    const bool fail = faults_.Begin(FileOperation::kClose, {}, &place_);
    // A close that fails still gives the file back, as the system's does.
    const DosError error = inner_->Close();
    return faults_.Finish(fail ? faults_.failError_ : error);
  }

 private:
  using Transfer = DosError (host::File::*)(std::uint8_t*, std::size_t, std::size_t&);
  /// A read of either kind, counted and perhaps failed.
  DosError Take(std::uint8_t* data, std::size_t size, std::size_t& done, Transfer transfer) {
    if (faults_.Begin(FileOperation::kRead, {}, &place_, {}, std::nullopt, size)) {
      // The caller's buffer stays as it was, but the position moves on as
      // after a real device error, so that no loop sticks at the record.
      std::vector<std::uint8_t> scratch(size);
      std::size_t skipped = 0;
      if ((inner_.get()->*transfer)(scratch.data(), size, skipped) == dos_error::kNone) place_.position += skipped;
      return faults_.Finish(faults_.failError_);
    }
    const DosError error = (inner_.get()->*transfer)(data, size, done);
    if (error == dos_error::kNone) {
      place_.position += done;
      faults_.operations_.back().done = done;
    }
    return faults_.Finish(error);
  }

  static std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
  }

  FaultFiles& faults_;
  std::unique_ptr<host::File> inner_;
  FaultFiles::OpenPlace place_;
  /// The last store found no mapping: its plain write comes next.
  bool unmappedStore_ = false;
};

bool FaultFiles::Begin(FileOperation operation, std::string_view path, const OpenPlace* place, std::string_view data,
                       std::optional<std::uint64_t> position, std::size_t size) {
  OperationRecord record{operation, std::string(path), operations_.size() + 1, 0, std::string(data)};
  if (place != nullptr) {
    record.path = place->path;
    record.openNumber = place->openNumber;
    record.position = place->position;
  }
  if (position) record.position = *position;
  record.size = size;
  operations_.push_back(std::move(record));
  if (before_) before_(operations_.back());
  const bool fail = operations_.size() == failNumber_;
  if (fail) faultHit_ = true;
  return fail;
}

DosError FaultFiles::Finish(DosError error) {
  operations_.back().error = error;
  if (after_) after_(operations_.back());
  return error;
}

// A failed open or create leaves the file as it is: the inner file system
// is not asked at all.
DosError FaultFiles::Open(FileOperation operation, const host::DosPath& dosPath, const Opener& open,
                          std::unique_ptr<host::File>& file) {
  if (Begin(operation, dosPath.text, nullptr)) return Finish(failError_);
  std::unique_ptr<host::File> opened;
  const DosError error = open(opened);
  if (error == dos_error::kNone) {
    file = std::make_unique<FaultFile>(*this, std::move(opened),
                                       OpenPlace{operations_.back().path, operations_.size(), 0});
  }
  return Finish(error);
}

DosError FaultFiles::OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  return Open(FileOperation::kOpenReadWrite, dosPath,
              [&](std::unique_ptr<host::File>& opened) { return inner_.OpenReadWrite(dosPath, opened); }, file);
}

DosError FaultFiles::Create(const host::DosPath& dosPath, host::CreateMode mode, std::unique_ptr<host::File>& file) {
  return Open(FileOperation::kCreate, dosPath,
              [&](std::unique_ptr<host::File>& opened) { return inner_.Create(dosPath, mode, opened); }, file);
}

DosError FaultFiles::OpenRead(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  return Open(FileOperation::kOpenRead, dosPath,
              [&](std::unique_ptr<host::File>& opened) { return inner_.OpenRead(dosPath, opened); }, file);
}

DosError FaultFiles::OpenAppend(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) {
  return Open(FileOperation::kOpenAppend, dosPath,
              [&](std::unique_ptr<host::File>& opened) { return inner_.OpenAppend(dosPath, opened); }, file);
}

}  // namespace reliability

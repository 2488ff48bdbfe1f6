#include "editors/rewrite_scan.h"

#include <span>

namespace editors {

using host::OnFailure;

namespace {

/// How many header records one read ahead fetches: as many as fit in 64 KiB.
constexpr std::uint32_t kBlockRecords = 65536 / radata::FileHeaderRecord::kSize;
constexpr std::size_t kRecordSize = radata::FileHeaderRecord::kSize;
constexpr std::size_t kBlockSize = std::size_t{kBlockRecords} * kRecordSize;

}  // namespace

HeaderRecordsAhead::HeaderRecordsAhead(host::Runtime& runtime, host::RecordFile& file,
                                       HeaderBlock& block, radata::FileHeaderRecord& buffer)
    : runtime_(runtime), file_(file), blockData_((block.resize(kBlockRecords), block.data())), buffer_(buffer) {}

radata::FileHeaderRecord* HeaderRecordsAhead::ReadBeyondBlock(std::uint64_t index) {
  // A block is read where none holds a byte of the record: at the first
  // record, after a stretch read one by one, or where the file grew.
  if (index >= stretchEnd_ && !Covers(index)) {
    if (!Fetch(index)) return ReadAfresh(index);
    if (whole_ > 0) return &blockData_[0];
    // A read ahead that brings nothing is the file's own read at its end:
    // it fails (100) and leaves the position there.
    if (bytes_ == 0) {
      readFailed_ = true;
      return nullptr;
    }
  }
  return ReadAfresh(index);
}

radata::FileHeaderRecord* HeaderRecordsAhead::ReadAfresh(std::uint64_t index) {
  file_.Seek(index, OnFailure::kTolerate);
  file_.Read(asRead_.bytes, OnFailure::kTolerate);
  if (runtime_.IoResult() != host::dos_error::kNone) {
    readFailed_ = true;
    aheadEnd_ = 0;
    return nullptr;
  }
  buffer_ = asRead_;
  return &buffer_;
}

bool HeaderRecordsAhead::EofBeyondBlock(std::uint64_t index) {
  const std::uint64_t last = index - 1;
  // After a read that failed, or one that no block held whole, the file
  // answers where the read left the position.
  if (readFailed_ || last < stretchEnd_ || last - blockFirst_ >= whole_) {
    readFailed_ = false;
    aheadEnd_ = blockFirst_ + covered_;
    return file_.Eof(OnFailure::kStop);
  }
  // A full first block may come from a device, which has no length and
  // brings bytes for ever: the file answers after its first record, so that
  // a device ends there as record by record. A file that goes on has a
  // length, and the bytes that a read brings lie inside it.
  if (index == 1 && Full()) {
    aheadEnd_ = covered_;
    return EofAt(index);
  }
  if (Covers(index)) return false;
  // A short block ended where the file did: the file tells whether it
  // still ends there.
  if (!Full()) return EofAt(index);
  // After a full block the next one tells; one that fails to read is read
  // record by record.
  return Fetch(index) && bytes_ == 0 && file_.Eof(OnFailure::kStop);
}

bool HeaderRecordsAhead::Full() const { return bytes_ == kBlockSize; }

bool HeaderRecordsAhead::Fetch(std::uint64_t index) {
  file_.Seek(index, OnFailure::kTolerate);
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(blockData_), kBlockSize);
  const std::size_t got = file_.ReadBlock(bytes, OnFailure::kTolerate);
  const bool failed = runtime_.IoResult() != host::dos_error::kNone;
  blockFirst_ = index;
  bytes_ = failed ? 0 : got;
  whole_ = bytes_ / kRecordSize;
  covered_ = (bytes_ + kRecordSize - 1) / kRecordSize;
  // The first record of a full first block is followed by the file's own
  // end test.
  aheadEnd_ = index == 0 && Full() ? 1 : index + covered_;
  if (failed) stretchEnd_ = index + kBlockRecords;
  return !failed;
}

bool HeaderRecordsAhead::EofAt(std::uint64_t index) {
  file_.Seek(index, OnFailure::kStop);
  return file_.Eof(OnFailure::kStop);
}

void StoreUploader(host::RecordFile& file, std::uint64_t index, const radata::FileHeaderRecord& read,
                   const radata::FileHeaderRecord& changed) {
  const radata::ByteSpan uploader = changed.UploaderBytes();
  file.StoreBytes(index, uploader.offset, uploader.size, read.bytes, changed.bytes, OnFailure::kStop);
}

}  // namespace editors

// The rewrite scan of one header file: each record read, the program's
// rule applied, and what it changed written back in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "dos/files.h"
#include "dos/runtime.h"
#include "radata/records.h"

namespace editors {

/// Storage that starts on a page of memory: the system copies a read into
/// it at full speed, where at some offsets within a page the copy takes
/// twice as long.
template <typename T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t kPage{4096};

  PageAligned() = default;
  template <typename U>
  explicit PageAligned(const PageAligned<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kPage)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kPage); }
  bool operator==(const PageAligned&) const = default;
};

/// The header records that one read ahead holds.
using HeaderBlock = std::vector<radata::FileHeaderRecord, PageAligned<radata::FileHeaderRecord>>;

/// A header file as the rewrite scan takes it: Read, ReadAfresh and Eof
/// with the outcomes of the file's own, but served from blocks of 64 KiB
/// read ahead, so that a record costs no read and no end test of its own.
/// A copy from a block may be stale by the time the rule changes it, so a
/// record to change is read afresh. A record that no block holds whole, a
/// record of a block that failed to read and a read that failed are left to
/// the file itself: each meets the outcome of a read and an end test of its
/// own, as record by record.
class HeaderRecordsAhead {
 public:
  /// block holds the records read ahead, buffer the records read on their
  /// own; both are the caller's, so that memory stays flat over the areas.
  HeaderRecordsAhead(host::Runtime& runtime, host::RecordFile& file, HeaderBlock& block,
                     radata::FileHeaderRecord& buffer);

  /// Positions at record index and reads it (tolerant): the record, the
  /// block's copy or the buffer, which the caller may change until the next
  /// read; null when the read failed.
  radata::FileHeaderRecord* Read(std::uint64_t index) {
    if (index - blockFirst_ < whole_) return &blockData_[index - blockFirst_];
    return ReadBeyondBlock(index);
  }
  /// Positions at record index and reads it on its own (tolerant), as the
  /// file holds it now: the buffer, or null when the read failed.
  radata::FileHeaderRecord* ReadAfresh(std::uint64_t index);

  /// True when record is the copy that the file gave just now, not a
  /// block's: it may go back, from AsRead.
  bool Fresh(const radata::FileHeaderRecord& record) const { return &record == &buffer_; }
  /// The fresh record as the file gave it.
  const radata::FileHeaderRecord& AsRead() const { return asRead_; }

  /// The end-of-file test before record index, the one after the record
  /// last read (stop-on-failure).
  bool Eof(std::uint64_t index) {
    // The block holds a byte of the record: the file goes on.
    if (index < aheadEnd_) return false;
    return EofBeyondBlock(index);
  }

 private:
  bool Covers(std::uint64_t index) const { return index - blockFirst_ < covered_; }
  bool Full() const;
  radata::FileHeaderRecord* ReadBeyondBlock(std::uint64_t index);
  bool EofBeyondBlock(std::uint64_t index);
  bool Fetch(std::uint64_t index);
  bool EofAt(std::uint64_t index);

  host::Runtime& runtime_;
  host::RecordFile& file_;
  radata::FileHeaderRecord* blockData_;
  radata::FileHeaderRecord& buffer_;
  /// The last record read on its own, as the file gave it.
  radata::FileHeaderRecord asRead_;
  std::uint64_t blockFirst_ = 0;
  std::size_t bytes_ = 0;
  /// The records that the block holds whole, and those it holds a byte of.
  std::uint64_t whole_ = 0;
  std::uint64_t covered_ = 0;
  /// The end test before a record below this one is answered from the
  /// block; at and above it, the file is asked or the next block read.
  std::uint64_t aheadEnd_ = 0;
  /// The records below this one, from a block that failed to read, are
  /// read one by one.
  std::uint64_t stretchEnd_ = 0;
  /// The last read failed: the file answers the end test.
  bool readFailed_ = false;
};

/// Writes back the Uploader text that the rule changed in record index:
/// its length byte and every character, nothing else (stop-on-failure).
void StoreUploader(host::RecordFile& file, std::uint64_t index, const radata::FileHeaderRecord& read,
                   const radata::FileHeaderRecord& changed);

/// The rewrite scan of one open header file. rule, given a record read
/// without failure, may change its Uploader; true exactly when it changed
/// a byte. store(index, read, changed) then writes back what it changed
/// (StoreUploader), given the record as the file gave it just before. A
/// record that the rule leaves alone is not written.
template <typename Rule, typename Store>
void RewriteScan(host::Runtime& runtime, host::RecordFile& file, HeaderBlock& block,
                 radata::FileHeaderRecord& buffer, Rule& rule, Store& store) {
  HeaderRecordsAhead records(runtime, file, block, buffer);
  bool ReadFailed = false;
  std::uint64_t i = 0;
  do {
    // Never between a record's read and its write.
    runtime.console().NoticeBreak();
    // Read record i; once a read has failed, no later record is changed.
    radata::FileHeaderRecord* record = records.Read(i);
    if (record == nullptr) ReadFailed = true;
    // The rule, and what it changed written back. A record goes back only
    // from the copy that the file gave just before, so a block's copy that
    // the rule changes is read afresh, and the rule decides again.
    while (!ReadFailed && rule(*record)) {
      if (records.Fresh(*record)) {
        store(i, records.AsRead(), *record);
        break;
      }
      record = records.ReadAfresh(i);
      if (record == nullptr) ReadFailed = true;
    }
    ++i;
  } while (!records.Eof(i));
}

}  // namespace editors

// The record readers on any bytes. The first byte picks the file (CONFIG.RA,
// FILES.RA, a header file, USERON.BBS), the rest is its contents; every
// field of every whole record is read, and a header record's uploader is
// stored and blanked. No read may leave its record, no text may pass 255
// characters, and a store may change no byte outside the field.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_check.h"
#include "racontext/context.h"
#include "radata/ra_files.h"
#include "radata/records.h"

namespace {

/// A text field's characters: no more than its length byte and the room
/// to the record's end allow, and the bytes that stand there.
void CheckText(std::span<const std::uint8_t> record, std::size_t offset, const std::string& text) {
  FUZZ_CHECK(text.size() <= record[offset]);
  FUZZ_CHECK(text.size() <= 255);
  FUZZ_CHECK(offset + 1 + text.size() <= record.size());
  FUZZ_CHECK(std::equal(text.begin(), text.end(), record.begin() + static_cast<long>(offset) + 1,
                        [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }));
}

template <typename Record>
void EachRecord(std::span<const std::uint8_t> file, auto&& check) {
  for (std::size_t at = 0; at + Record::kSize <= file.size(); at += Record::kSize) {
    Record record;
    std::copy_n(file.begin() + static_cast<long>(at), Record::kSize, record.bytes.begin());
    check(record);
  }
}

void Config(std::span<const std::uint8_t> file) {
  EachRecord<radata::ConfigRecord>(file, [](const radata::ConfigRecord& config) {
    using C = radata::ConfigRecord;
    CheckText(config.bytes, C::kSystemName.offset, config.SystemName());
    CheckText(config.bytes, C::kSysopName.offset, config.SysopName());
    CheckText(config.bytes, C::kLogFileName.offset, config.LogFileName());
    CheckText(config.bytes, C::kFileBasePath.offset, config.FileBasePath());
    const radata::Text<> path = radata::bbsdiag::HeaderFilePath(config, "65535");
    FUZZ_CHECK(path.size() <= 255);
  });
}

void FileAreas(std::span<const std::uint8_t> file) {
  EachRecord<radata::FileAreaRecord>(file, [](const radata::FileAreaRecord& area) {
    using F = radata::FileAreaRecord;
    CheckText(area.bytes, F::kAreaName.offset, area.AreaName());
    CheckText(area.bytes, F::kAreaPath.offset, area.AreaPath());
    FUZZ_CHECK(area.HoldsArea() == (area.bytes[F::kAreaName.offset] != 0));
  });
}

void Headers(std::span<const std::uint8_t> file) {
  EachRecord<radata::FileHeaderRecord>(file, [](const radata::FileHeaderRecord& header) {
    using H = radata::FileHeaderRecord;
    CheckText(header.bytes, H::kFileName.offset, header.FileName());
    CheckText(header.bytes, H::kUploader.offset, header.Uploader());
    const auto size = static_cast<std::uint32_t>(header.FileSize());
    FUZZ_CHECK(size == (header.bytes[13] | header.bytes[14] << 8 | header.bytes[15] << 16 |
                        static_cast<std::uint32_t>(header.bytes[16]) << 24));

    // The record's own file name, as any name, stored as the uploader.
    radata::FileHeaderRecord stored = header;
    const std::string name = header.FileName() + header.FileName() + header.FileName();
    stored.StoreUploader(name);
    const std::size_t length = std::min<std::size_t>(name.size(), H::kUploader.room);
    FUZZ_CHECK(stored.Uploader() == name.substr(0, length));
    for (std::size_t i = 0; i < H::kSize; ++i) {
      if (i < H::kUploader.offset || i > H::kUploader.offset + length) FUZZ_CHECK(stored.bytes[i] == header.bytes[i]);
    }
    radata::FileHeaderRecord blanked = header;
    blanked.BlankUploader();
    FUZZ_CHECK(blanked.UploaderEmpty());
    for (std::size_t i = 0; i < H::kSize; ++i) {
      if (i != H::kUploader.offset) FUZZ_CHECK(blanked.bytes[i] == header.bytes[i]);
    }
  });
}

void UsersOnline(std::span<const std::uint8_t> file) {
  using U = racontext::UserOnLayout;
  for (std::size_t at = 0; at + U::kSize <= file.size(); at += U::kSize) {
    const std::span<const std::uint8_t, U::kSize> record(file.data() + at, U::kSize);
    const std::string name = racontext::UserOnName(record);
    // Never into Node and RemoteMark, whatever the length byte says.
    FUZZ_CHECK(1 + name.size() <= U::kNode.offset);
    CheckText(record, U::kUserName.offset, name);
    FUZZ_CHECK(racontext::UserOnNode(record) == record[U::kNode.offset]);
    FUZZ_CHECK(racontext::UserOnRemoteMark(record) == (record[U::kRemoteMark.offset] | record[U::kRemoteMark.offset + 1] << 8));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: Config(file); break;
    case 1: FileAreas(file); break;
    case 2: Headers(file); break;
    case 3: UsersOnline(file); break;
  }
  return 0;
}

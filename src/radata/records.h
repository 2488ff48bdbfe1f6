// The RemoteAccess records that the tools read and write: byte arrays with
// named offsets. Integers are little-endian; a text field is a length byte
// followed by that many characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace radata {

/// The characters of the text field at offset. A length byte larger than
/// the field's room reads on past the field, but never past the record.
std::string ReadTextField(std::span<const std::uint8_t> record, std::size_t offset);
/// Stores text into the field at offset: the length byte and at most
/// maxLength characters; the field's bytes behind the text keep their values.
void StoreTextField(std::span<std::uint8_t> record, std::size_t offset, std::size_t maxLength, std::string_view text);
/// Blanks the field at offset: the length byte becomes 0, nothing else changes.
void BlankTextField(std::span<std::uint8_t> record, std::size_t offset);
std::int32_t ReadInt32(std::span<const std::uint8_t> record, std::size_t offset);
std::uint16_t ReadUint16(std::span<const std::uint8_t> record, std::size_t offset);

struct ConfigRecord {
  static constexpr std::size_t kSize = 6331;
  static constexpr std::size_t kSystemName = 1258;
  static constexpr std::size_t kSysopName = 1374;
  static constexpr std::size_t kLogFileName = 1410;
  static constexpr std::size_t kLogStyle = 1547;
  static constexpr std::size_t kFileBasePath = 3089;

  std::array<std::uint8_t, kSize> bytes{};

  std::string SystemName() const { return ReadTextField(bytes, kSystemName); }
  std::string SysopName() const { return ReadTextField(bytes, kSysopName); }
  std::string LogFileName() const { return ReadTextField(bytes, kLogFileName); }
  std::uint8_t LogStyle() const { return bytes[kLogStyle]; }
  std::string FileBasePath() const { return ReadTextField(bytes, kFileBasePath); }
};

struct FileAreaRecord {
  static constexpr std::size_t kSize = 168;
  static constexpr std::size_t kAreaName = 4;
  static constexpr std::size_t kAreaPath = 46;

  std::array<std::uint8_t, kSize> bytes{};

  std::string AreaName() const { return ReadTextField(bytes, kAreaName); }
  bool HoldsArea() const { return bytes[kAreaName] != 0; }
  std::string AreaPath() const { return ReadTextField(bytes, kAreaPath); }
};

struct FileHeaderRecord {
  static constexpr std::size_t kSize = 194;
  static constexpr std::size_t kFileName = 0;
  static constexpr std::size_t kFileSize = 13;
  static constexpr std::size_t kUploader = 21;
  static constexpr std::size_t kUploaderLength = 35;

  std::array<std::uint8_t, kSize> bytes{};

  std::string FileName() const { return ReadTextField(bytes, kFileName); }
  std::int32_t FileSize() const { return ReadInt32(bytes, kFileSize); }
  std::string Uploader() const { return ReadTextField(bytes, kUploader); }
  bool UploaderEmpty() const { return bytes[kUploader] == 0; }
  void StoreUploader(std::string_view name) { StoreTextField(bytes, kUploader, kUploaderLength, name); }
  void BlankUploader() { BlankTextField(bytes, kUploader); }
};

}  // namespace radata

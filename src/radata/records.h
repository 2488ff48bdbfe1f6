// The RemoteAccess records that the tools read and write: byte arrays with
// named fields. Integers are little-endian; a text field is a length byte
// followed by that many characters. Each field is a constant of its
// record's size, checked at compile time to lie inside the record, and the
// accessors take only records of that size.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace radata {

/// How a read takes a length byte larger than the field's room.
enum class Overlong {
  kReadOn,  ///< on past the field, but never past the record
  kStop,    ///< the field's room only: the bytes behind it are never text
};

/// A text field of a RecordSize-byte record: the length byte at Offset and
/// room for Room characters behind it.
template <std::size_t RecordSize, std::size_t Offset, std::size_t Room, Overlong overlong = Overlong::kReadOn>
struct TextField {
  static_assert(Room <= 255, "a length byte counts at most 255 characters");
  static_assert(Offset + 1 + Room <= RecordSize, "a text field lies inside its record");
  static constexpr std::size_t offset = Offset;
  static constexpr std::size_t room = Room;
  /// The most characters that a read takes, whatever the length byte says.
  static constexpr std::size_t readRoom = overlong == Overlong::kReadOn ? RecordSize - Offset - 1 : Room;
};

/// A little-endian integer of type Value at Offset of a RecordSize-byte record.
template <std::size_t RecordSize, std::size_t Offset, typename Value>
struct IntField {
  static_assert(std::is_integral_v<Value> && sizeof(Value) <= 4);
  static_assert(Offset + sizeof(Value) <= RecordSize, "an integer field lies inside its record");
  static constexpr std::size_t offset = Offset;
};

template <std::size_t N>
using RecordView = std::type_identity_t<std::span<const std::uint8_t, N>>;
template <std::size_t N>
using RecordBytes = std::type_identity_t<std::span<std::uint8_t, N>>;

/// The characters of the text field.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
std::string ReadTextField(RecordView<N> record, TextField<N, Offset, Room, overlong> field) {
  const std::size_t length = std::min<std::size_t>(record[Offset], field.readRoom);
  const std::uint8_t* first = record.data() + Offset + 1;
  return std::string(first, first + length);
}

/// True when the field reads as text, as ReadTextField would take it; no
/// copy is made.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
bool TextFieldIs(RecordView<N> record, TextField<N, Offset, Room, overlong> field, std::string_view text) {
  const std::size_t length = std::min<std::size_t>(record[Offset], field.readRoom);
  const std::uint8_t* first = record.data() + Offset + 1;
  return text.size() == length && std::equal(first, first + length, text.begin(), [](std::uint8_t byte, char c) {
           return byte == static_cast<std::uint8_t>(c);
         });
}

/// Stores text into the field: the length byte and at most the field's
/// room of characters; the field's bytes behind the text keep their values.
/// True when a byte of the record changed.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
bool StoreTextField(RecordBytes<N> record, TextField<N, Offset, Room, overlong>, std::string_view text) {
  const std::size_t length = std::min(text.size(), Room);
  std::uint8_t* const first = record.data() + Offset + 1;
  const bool changed = record[Offset] != length || !std::equal(first, first + length, text.begin(),
                                                               [](std::uint8_t byte, char c) {
                                                                 return byte == static_cast<std::uint8_t>(c);
                                                               });
  record[Offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.data(), length, first);
  return changed;
}

/// Blanks the field: the length byte becomes 0, nothing else changes.
/// True when the length byte was not 0 already.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
bool BlankTextField(RecordBytes<N> record, TextField<N, Offset, Room, overlong>) {
  const bool changed = record[Offset] != 0;
  record[Offset] = 0;
  return changed;
}

/// A stretch of a record's bytes.
struct ByteSpan {
  std::size_t offset = 0;
  std::size_t size = 0;
};

/// The bytes that hold the field's text as it stands: the length byte and
/// the characters it counts, no more than the field's room.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
ByteSpan TextFieldBytes(RecordView<N> record, TextField<N, Offset, Room, overlong>) {
  return {Offset, 1 + std::min<std::size_t>(record[Offset], Room)};
}

/// True when the field's length byte is 0.
template <std::size_t N, std::size_t Offset, std::size_t Room, Overlong overlong>
bool TextFieldEmpty(RecordView<N> record, TextField<N, Offset, Room, overlong>) {
  return record[Offset] == 0;
}

template <std::size_t N, std::size_t Offset, typename Value>
Value ReadIntField(RecordView<N> record, IntField<N, Offset, Value>) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < sizeof(Value); ++i) value |= std::uint32_t{record[Offset + i]} << (8 * i);
  return static_cast<Value>(value);
}

struct ConfigRecord {
  static constexpr std::size_t kSize = 6331;
  static constexpr TextField<kSize, 1258, 115> kSystemName{};
  static constexpr TextField<kSize, 1374, 35> kSysopName{};
  static constexpr TextField<kSize, 1410, 136> kLogFileName{};
  static constexpr IntField<kSize, 1547, std::uint8_t> kLogStyle{};
  static constexpr TextField<kSize, 3089, 255> kFileBasePath{};

  std::array<std::uint8_t, kSize> bytes{};

  std::string SystemName() const { return ReadTextField(bytes, kSystemName); }
  std::string SysopName() const { return ReadTextField(bytes, kSysopName); }
  std::string LogFileName() const { return ReadTextField(bytes, kLogFileName); }
  std::uint8_t LogStyle() const { return ReadIntField(bytes, kLogStyle); }
  std::string FileBasePath() const { return ReadTextField(bytes, kFileBasePath); }
};

struct FileAreaRecord {
  static constexpr std::size_t kSize = 168;
  static constexpr TextField<kSize, 4, 41> kAreaName{};
  static constexpr TextField<kSize, 46, 121> kAreaPath{};

  std::array<std::uint8_t, kSize> bytes{};

  std::string AreaName() const { return ReadTextField(bytes, kAreaName); }
  bool HoldsArea() const { return !TextFieldEmpty(bytes, kAreaName); }
  std::string AreaPath() const { return ReadTextField(bytes, kAreaPath); }
};

struct FileHeaderRecord {
  static constexpr std::size_t kSize = 194;
  static constexpr TextField<kSize, 0, 12> kFileName{};
  static constexpr IntField<kSize, 13, std::int32_t> kFileSize{};
  static constexpr TextField<kSize, 21, 35> kUploader{};

  std::array<std::uint8_t, kSize> bytes{};

  std::string FileName() const { return ReadTextField(bytes, kFileName); }
  std::int32_t FileSize() const { return ReadIntField(bytes, kFileSize); }
  std::string Uploader() const { return ReadTextField(bytes, kUploader); }
  /// Uploader() == name, without building a string.
  bool UploaderIs(std::string_view name) const { return TextFieldIs(bytes, kUploader, name); }
  bool UploaderEmpty() const { return TextFieldEmpty(bytes, kUploader); }
  /// The number of characters that Uploader() takes.
  std::size_t UploaderLength() const { return std::min<std::size_t>(bytes[kUploader.offset], kUploader.readRoom); }
  /// True when a byte changed.
  bool StoreUploader(std::string_view name) { return StoreTextField(bytes, kUploader, name); }
  /// True when a byte changed.
  bool BlankUploader() { return BlankTextField(bytes, kUploader); }
  /// The length byte of Uploader and the characters it counts.
  ByteSpan UploaderBytes() const { return TextFieldBytes(bytes, kUploader); }
};

// The rewrite scan reads blocks of these records straight into their bytes.
static_assert(sizeof(FileHeaderRecord) == FileHeaderRecord::kSize);

}  // namespace radata

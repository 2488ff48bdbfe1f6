/*
 * Reads and writes text fields and little-endian integers at offsets that the caller passes at run
 * time, in a record given as a span.
 */
#include "radata/records.h"

#include <algorithm>

namespace radata {

std::string ReadTextField(std::span<const std::uint8_t> record, std::size_t offset) {
  if (offset >= record.size()) return {};
  // The check above keeps this from wrapping. With 50 bytes behind the length byte, a length of
  // 200 reads as 50 characters.
  std::size_t room = record.size() - offset - 1;
  std::size_t length = std::min<std::size_t>(record[offset], room);
  const std::uint8_t* first = record.data() + offset + 1;
  return std::string(first, first + length);
}

void StoreTextField(std::span<std::uint8_t> record, std::size_t offset, std::size_t maxLength,
                    std::string_view text) {
  // Here offset must already lie inside the record, as the unsigned subtraction would wrap.
  std::size_t length = std::min({text.size(), maxLength, record.size() - offset - 1});
  record[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, record.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

void BlankTextField(std::span<std::uint8_t> record, std::size_t offset) { record[offset] = 0; }

std::int32_t ReadInt32(std::span<const std::uint8_t> record, std::size_t offset) {
  std::uint32_t value = 0;
  // Bytes 01 02 00 00 give 513.
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{record[offset + i]} << (8 * i);
  return static_cast<std::int32_t>(value);
}

std::uint16_t ReadUint16(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

}  // namespace radata

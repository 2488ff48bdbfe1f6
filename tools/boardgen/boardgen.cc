/*
 * Builds board files as bytes in memory and writes them to the host. Each record starts as pattern
 * bytes for its place in the file, then named fields are laid over it, so everything else stays
 * predictable. Whole-file functions join such records in order, and WriteBoard stores the results
 * under the names that Naming gives. Texts too long for their field and failed writes end in
 * exceptions.
 */
#include "boardgen/boardgen.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace boardgen {

// Record also uses the size as the stride between records, so a wrong value here shifts the
// pattern of every later record.
std::size_t RecordSize(FileKind kind) {
  switch (kind) {
    case FileKind::kConfig: return 6331;
    case FileKind::kFileAreas: return 168;
    case FileKind::kHeader: return 194;
    case FileKind::kUserOn: return 214;
    case FileKind::kLastCall: return 118;
    case FileKind::kSysInfo: return 168;
    case FileKind::kTimeLog: return 71;
    case FileKind::kModem: return 1159;
    case FileKind::kExitInfo: return 2363;
  }
  // Every enumerator returns above, so only a value cast from some other number gets here.
  throw std::invalid_argument("unknown file kind");
}

std::uint8_t PatternByte(FileKind kind, std::size_t fileOffset) {
  // A mixed hash rather than a counter: no short period, so a record
  // written at the wrong place or a shifted copy never matches by chance.
  std::uint32_t x = static_cast<std::uint32_t>(fileOffset) * 0x9E3779B1u +
                    static_cast<std::uint32_t>(kind) * 0x85EBCA77u;
  // Multiplication carries changes only towards higher bits; the shifts fold them back down.
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  // The remainder is 0 to 254, so the result is 1 to 255 and a zeroed byte always differs from the
  // pattern.
  return static_cast<std::uint8_t>(1 + x % 255);
}

// Byte i depends on fileOffset + i alone, so a run made in pieces equals one made at once.
Bytes PatternBytes(FileKind kind, std::size_t size, std::size_t fileOffset) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = PatternByte(kind, fileOffset + i);
  return bytes;
}

// Storing "A.ZIP" at offset 0 puts 5 in byte 0 and the characters in bytes 1 to 5; byte 6 onwards
// keeps its old content. The length must fit one byte, so maxLength may not exceed 255.
void StoreText(Bytes& record, TextField field, std::string_view text) {
  const std::size_t length = std::min(text.size(), field.maxLength);
  // Checked before the first store, so a throw leaves the record as it was.
  if (field.offset + 1 + length > record.size()) throw std::out_of_range("text field beyond the record");
  record[field.offset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) record[field.offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// Overwrites in place and never grows the bytes; a patch may end exactly at the last one.
void Patch(Bytes& bytes, std::size_t offset, std::initializer_list<std::uint8_t> values) {
  if (offset + values.size() > bytes.size()) throw std::out_of_range("patch beyond the bytes");
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

void Patch(Bytes& bytes, std::size_t offset, std::string_view values) {
  if (offset + values.size() > bytes.size()) throw std::out_of_range("patch beyond the bytes");
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

namespace {

// The pattern continues across records: header record 1 starts at file offset 194, where record 0
// ends.
Bytes Record(FileKind kind, std::size_t index) {
  const std::size_t size = RecordSize(kind);
  return PatternBytes(kind, size, index * size);
}

// The generator refuses to cut: a fixture text that does not fit is a
// mistake in the test, not a case to exercise silently.
void PutText(Bytes& record, TextField field, std::string_view text, const char* what) {
  if (text.size() > field.maxLength) {
    throw std::invalid_argument(std::string(what) + " longer than its field: " + std::string(text));
  }
  // After the check above, the cut in StoreText cannot take effect.
  StoreText(record, field, text);
}

// Low byte first: 0x1234 with width 2 is stored as 34 12. The width may be at most 4, since
// shifting a 32-bit value by 32 is undefined, and the bytes must lie inside the record.
void PutLittleEndian(Bytes& record, std::size_t offset, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) record[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Passes each item's position as its record index, which keeps the pattern in step with the file
// offset. No items give an empty file.
template <typename T, typename MakeRecord>
Bytes Concatenate(const std::vector<T>& items, MakeRecord makeRecord) {
  Bytes file;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Bytes record = makeRecord(items[i], i);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

}  // namespace

Bytes ConfigRecord(const Config& config) {
  Bytes record = Record(FileKind::kConfig, 0);
  PutText(record, config::kSystemName, config.systemName, "SystemName");
  PutText(record, config::kSysopName, config.sysopName, "SysopName");
  PutText(record, config::kLogFileName, config.logFileName, "LogFileName");
  record[config::kLogStyle] = config.logStyle;
  PutText(record, config::kFileBasePath, config.fileBasePath, "FileBasePath");
  return record;
}

Bytes FileAreaRecord(const Area& area, std::size_t index) {
  Bytes record = Record(FileKind::kFileAreas, index);
  PutText(record, files::kAreaName, area.name, "AreaName");
  PutText(record, files::kAreaPath, area.path, "AreaPath");
  return record;
}

Bytes FileHeaderRecord(const HeaderEntry& entry, std::size_t index) {
  Bytes record = Record(FileKind::kHeader, index);
  PutText(record, header::kFileName, entry.fileName, "FileName");
  // The cast keeps the bits of a negative size, so -1 is stored as FF FF FF FF.
  PutLittleEndian(record, header::kFileSize, static_cast<std::uint32_t>(entry.fileSize), 4);
  PutText(record, header::kUploader, entry.uploader, "Uploader");
  return record;
}

Bytes UserOnRecord(const UserOn& user, std::size_t index) {
  Bytes record = Record(FileKind::kUserOn, index);
  PutText(record, useron::kUserName, user.userName, "UserName");
  record[useron::kNode] = user.node;
  PutLittleEndian(record, useron::kRemoteMark, user.remoteMark, 2);
  return record;
}

Bytes StatusRecord(FileKind kind, std::size_t index) { return Record(kind, index); }

// An area with an empty name still takes a full record, so the areas after it keep their numbers.
Bytes FileAreasFile(const std::vector<Area>& areas) {
  return Concatenate(areas, [](const Area& a, std::size_t i) { return FileAreaRecord(a, i); });
}

Bytes HeaderFile(const std::vector<HeaderEntry>& entries) {
  return Concatenate(entries, [](const HeaderEntry& e, std::size_t i) { return FileHeaderRecord(e, i); });
}

Bytes UserOnFile(const std::vector<UserOn>& users) {
  return Concatenate(users, [](const UserOn& u, std::size_t i) { return UserOnRecord(u, i); });
}

std::vector<std::string> DoorInfoLines(const DoorInfo& info) {
  // Lines 5, 6, 9 and those after the tenth are what a board usually
  // writes there; the programs pass over them.
  return {info.systemName, info.sysopFirstName, info.sysopLastName, info.port, "0 BAUD,N,8,1",
          " 0",           info.firstName,      info.lastName,      "HARBOUR TOWN", info.graphics,
          "100",          "60",                "-1"};
}

std::string TextFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The values follow the order of the fields in Naming, so reordering those fields would silently
// swap names.
Naming Naming::LowerCase() { return {"config.ra", "files.ra", "hdr", "fdb", ".hdr"}; }

// The number is not padded: area 1 gives "HDR/FDB1.HDR" with the default names.
std::string Naming::HeaderFileName(std::size_t areaNumber) const {
  return headerDir + "/" + headerPrefix + std::to_string(areaNumber) + headerSuffix;
}

void WriteBoard(const std::string& systemDir, const std::string& headerDir, const Config& config,
                const std::vector<Area>& areas, const Naming& naming) {
  const std::filesystem::path system(systemDir);
  const std::filesystem::path base(headerDir);
  WriteFile((system / naming.config).string(), ConfigRecord(config));
  WriteFile((system / naming.fileAreas).string(), FileAreasFile(areas));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // A skipped area still uses up its number: if the second of three writes none, the files are
    // those of areas 1 and 3.
    if (!areas[i].writeHeaderFile) continue;
    WriteFile((base / naming.HeaderFileName(i + 1)).string(), HeaderFile(areas[i].entries));
  }
}

void WriteFile(const std::string& hostPath, std::string_view bytes) {
  const std::filesystem::path path(hostPath);
  // A bare file name has an empty parent path, which names no directory to make.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so it comes before the check; that one test then covers
  // failures to open, write and flush.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + hostPath);
}

void WriteFile(const std::string& hostPath, const Bytes& bytes) {
  WriteFile(hostPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace boardgen

// Our own generator of RemoteAccess boards for tests, fuzz seeds and the
// demo. Every byte that no field names holds a non-zero pattern byte that
// depends on the file kind and the byte's offset in the file, so a test that
// compares whole files notices any byte that changed when it must not. The
// bytes behind a text inside its field are pattern bytes too.
//
// The record layouts are written down here on purpose, independently of the
// programs' own, so that the fixtures check the programs rather than agree
// with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace boardgen {

using Bytes = std::vector<std::uint8_t>;

/// The kinds of file a board holds; each has its own pattern.
enum class FileKind : std::uint8_t {
  kConfig = 1,
  kFileAreas,
  kHeader,
  kUserOn,
  kLastCall,
  kSysInfo,
  kTimeLog,
  kModem,
  kExitInfo,
};

/// Record sizes, in bytes.
std::size_t RecordSize(FileKind kind);

/// A text field: where its length byte stands and how many characters fit.
struct TextField {
  std::size_t offset;
  std::size_t maxLength;
};

namespace config {
constexpr TextField kSystemName{1258, 115};
constexpr TextField kSysopName{1374, 35};
constexpr TextField kLogFileName{1410, 136};
constexpr std::size_t kLogStyle = 1547;
/// The record leaves room for a full 255-character text here.
constexpr TextField kFileBasePath{3089, 255};
}  // namespace config

namespace files {
constexpr TextField kAreaName{4, 41};
constexpr TextField kAreaPath{46, 121};
}  // namespace files

namespace header {
constexpr TextField kFileName{0, 12};
constexpr std::size_t kFileSize = 13;
constexpr TextField kUploader{21, 35};
}  // namespace header

namespace useron {
/// Room up to the node byte.
constexpr TextField kUserName{0, 71};
constexpr std::size_t kNode = 72;
constexpr std::size_t kRemoteMark = 73;
}  // namespace useron

/// The pattern byte of a file kind at a byte offset in the file; never 0.
std::uint8_t PatternByte(FileKind kind, std::size_t fileOffset);
/// size pattern bytes of a file kind, starting at fileOffset.
Bytes PatternBytes(FileKind kind, std::size_t size, std::size_t fileOffset = 0);

/// Stores text into a field the way RemoteAccess does: the length byte and
/// the characters, cut at the field's maximum; the bytes behind stay.
void StoreText(Bytes& record, TextField field, std::string_view text);
/// Overwrites bytes at offset, for damaged records ("length byte 255").
void Patch(Bytes& bytes, std::size_t offset, std::initializer_list<std::uint8_t> values);
void Patch(Bytes& bytes, std::size_t offset, std::string_view values);

struct HeaderEntry {
  std::string fileName;
  std::int32_t fileSize = 0;
  std::string uploader;
};

struct Area {
  std::string name;  ///< empty: a vacant slot of FILES.RA
  std::string path;
  std::vector<HeaderEntry> entries;
  bool writeHeaderFile = true;
};

struct Config {
  std::string systemName;
  std::string sysopName;
  std::string logFileName;
  std::uint8_t logStyle = 0;
  std::string fileBasePath;
};

struct UserOn {
  std::string userName;
  std::uint8_t node = 0;
  std::uint16_t remoteMark = 0;
};

// One record each; index is the record's place in its file, which selects
// the pattern of its unnamed bytes. A text longer than its field throws
// std::invalid_argument (use Patch for damaged records).
Bytes ConfigRecord(const Config& config);
Bytes FileAreaRecord(const Area& area, std::size_t index = 0);
Bytes FileHeaderRecord(const HeaderEntry& entry, std::size_t index = 0);
Bytes UserOnRecord(const UserOn& user, std::size_t index = 0);
/// A record of a file whose bytes the programs only carry (LASTCALL.BBS,
/// SYSINFO.BBS, TIMELOG.BBS, MODEM.RA, EXITINFO.BBS): pattern bytes only.
Bytes StatusRecord(FileKind kind, std::size_t index = 0);

// Whole files: the records one after another.
Bytes FileAreasFile(const std::vector<Area>& areas);
Bytes HeaderFile(const std::vector<HeaderEntry>& entries);
Bytes UserOnFile(const std::vector<UserOn>& users);

/// The lines of a door drop file DORINFO1.DEF.
struct DoorInfo {
  std::string systemName = "HARBOUR LIGHT BBS";
  std::string sysopFirstName = "SAM";
  std::string sysopLastName = "OPERATOR";
  std::string port = "COM0";  ///< "COM0": the caller sits at the local console
  std::string firstName;
  std::string lastName;
  std::string graphics = "1";
};
std::vector<std::string> DoorInfoLines(const DoorInfo& info);
/// Lines joined with CR LF, each line ended.
std::string TextFile(const std::vector<std::string>& lines);

/// How a board spells its file names; RemoteAccess writes them in upper case.
struct Naming {
  std::string config = "CONFIG.RA";
  std::string fileAreas = "FILES.RA";
  std::string headerDir = "HDR";
  std::string headerPrefix = "FDB";
  std::string headerSuffix = ".HDR";

  static Naming LowerCase();
  /// The header file name of an area, relative to the file base directory.
  std::string HeaderFileName(std::size_t areaNumber) const;
};

/// Writes the configuration and the file areas into systemDir and a header
/// file for every area that asks for one (area k + 1 for record k) below
/// headerDir. Both are host paths; missing directories are made.
void WriteBoard(const std::string& systemDir, const std::string& headerDir, const Config& config,
                const std::vector<Area>& areas, const Naming& naming = {});

/// Writes a host file, making its parent directories; throws on failure.
void WriteFile(const std::string& hostPath, const Bytes& bytes);
void WriteFile(const std::string& hostPath, std::string_view bytes);

/// The demo board, laid out as drive C: below dir (see make_sample_board).
void WriteSampleBoard(const std::string& dir);

/// A large board for benchmarks: every area alike, with its own header file.
struct LargeBoard {
  enum class Uploaders : std::uint8_t {
    kFilled,          ///< every record has one: nothing to fill
    kEmpty,           ///< none has one
    kEveryOtherEmpty  ///< records 1, 3, 5, ... have none
  };
  std::size_t areas = 1000;
  std::size_t recordsPerArea = 1000;
  Uploaders uploaders = Uploaders::kFilled;
  /// Every file name in lower case; RemoteAccess writes them in upper case.
  bool lowerCase = false;
};

/// Writes a large board below dir, laid out as drive C: (RA=C:\RA, the file
/// base C:\RA\FDB\) like the sample board, with its status files. The header
/// files are written one at a time, so memory does not grow with the board.
void WriteLargeBoard(const std::string& dir, const LargeBoard& board);

}  // namespace boardgen

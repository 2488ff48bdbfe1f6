/*
 * Builds a board of configurable size in RA below the given directory. WriteBoard gets the
 * configuration and area list, then one header file image is written once per area into FDB, and
 * the status files follow. The lowerCase flag has to reach both the Naming object and Spelled,
 * because the status files don't go through Naming.
 */
#include <cctype>
#include <filesystem>

#include "boardgen/boardgen.h"

namespace boardgen {

namespace {

std::string Spelled(std::string name, bool lowerCase) {
  if (lowerCase) {
    // std::tolower is undefined for negative values other than EOF, so a possibly signed char
    // passes through unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

Bytes AreaHeaderFile(const LargeBoard& board) {
  std::vector<HeaderEntry> entries;
  entries.reserve(board.recordsPerArea);
  for (std::size_t i = 0; i < board.recordsPerArea; ++i) {
    // With kEveryOtherEmpty the even indexes are blank: of 5 records, 0, 2 and 4 lack an uploader.
    const bool empty = board.uploaders == LargeBoard::Uploaders::kEmpty ||
                       (board.uploaders == LargeBoard::Uploaders::kEveryOtherEmpty && i % 2 == 0);
    entries.push_back({"FILE" + std::to_string(i) + ".ZIP", static_cast<std::int32_t>(1000 + i),
                       empty ? "" : "Lou Draper"});
  }
  return HeaderFile(entries);
}

}  // namespace

void WriteLargeBoard(const std::string& dir, const LargeBoard& board) {
  const std::filesystem::path system = std::filesystem::path(dir) / "RA";
  const std::filesystem::path base = system / "FDB";
  const Naming naming = board.lowerCase ? Naming::LowerCase() : Naming{};

  // The areas' header files are written below, all with the same bytes.
  std::vector<Area> areas;
  areas.reserve(board.areas);
  for (std::size_t area = 1; area <= board.areas; ++area) {
    areas.push_back({.name = "Area " + std::to_string(area), .path = "C:\\FILES\\", .entries = {},
                     .writeHeaderFile = false});
  }
  const Config config{.systemName = "Harbour Light BBS",
                      .sysopName = "Sam Operator",
                      .logFileName = "C:\\RA\\RA.LOG",
                      .logStyle = 0,
                      .fileBasePath = "C:\\RA\\FDB\\"};
  WriteBoard(system.string(), base.string(), config, areas, naming);
  const Bytes header = AreaHeaderFile(board);
  // Starts at 1 like the list above; both ranges must match, or an area is left without its header
  // file.
  for (std::size_t area = 1; area <= board.areas; ++area) {
    WriteFile((base / naming.HeaderFileName(area)).string(), header);
  }

  WriteFile((system / Spelled("USERON.BBS", board.lowerCase)).string(), UserOnFile({{"Sam Operator", 1, 0}}));
  // std::pair deduces const char* for names of any length, giving the elements the single type a
  // braced list needs.
  for (const auto& [name, kind] : {std::pair{"LASTCALL.BBS", FileKind::kLastCall},
                                   std::pair{"SYSINFO.BBS", FileKind::kSysInfo},
                                   std::pair{"TIMELOG.BBS", FileKind::kTimeLog},
                                   std::pair{"MODEM.RA", FileKind::kModem},
                                   std::pair{"EXITINFO.BBS", FileKind::kExitInfo}}) {
    WriteFile((system / Spelled(name, board.lowerCase)).string(), StatusRecord(kind));
  }
}

}  // namespace boardgen

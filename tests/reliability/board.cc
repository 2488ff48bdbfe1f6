/*
 * Builds the small test board on disk and works out what bbsdiag should write about it. One table
 * of areas feeds the writer, the expected report and the expected number of log entries, so a
 * change to an area moves all three together. A test writes the board, runs a program and compares
 * its files with the lines predicted here, joined or split at CR LF. Area numbers count from 1 and
 * the table from 0, hence the area - 1 at each lookup.
 */
#include "reliability/board.h"

#include <cstdio>
#include <filesystem>

#include "harness/banner.h"

namespace reliability {

namespace fs = std::filesystem;

namespace {

/// FILES.RA of the small board: area 1 with three entries, a vacant slot,
/// area 3 whose header file ends in a partial record, and area 4 without a
/// header file.
const std::vector<boardgen::Area>& SmallBoardAreas() {
  // Built once, on the first call, so the reference handed out stays valid for the rest of the
  // run. Tests that stop bbsdiag after a fixed number of report lines depend on these entries.
  static const std::vector<boardgen::Area> areas{
      {.name = "Utilities",
       .path = "D:\\FILES\\UTIL\\",
       .entries = {{"TOOLS1.ZIP", 345678, "Lou Draper"}, {"README.TXT", 1532, ""}, {"EDITOR.ZIP", 10240, "Ann"}}},
      {.name = "", .path = "", .entries = {}, .writeHeaderFile = false},
      {.name = "Games",
       .path = "D:\\FILES\\GAMES\\",
       .entries = {{"CHESS.ZIP", 3000, ""}, {"", 0, ""}, {"DOOM.ZIP", -2, "Lou Draper"}}},
      {.name = "Docs", .path = "D:\\FILES\\DOCS\\", .entries = {}, .writeHeaderFile = false},
  };
  return areas;
}

/// How many bytes of a partial record follow the whole records of an
/// area's header file.
std::size_t PartialTail(std::size_t area) { return area == 3 ? 100 : 0; }

}  // namespace

// The text is compared with what a program prints before its message on the standard error, and it
// serves as a GoogleTest parameter name. It must therefore match the program's own spelling and
// hold only letters, digits and underscores.
std::string_view ProgramName(Program program) {
  switch (program) {
    case Program::kOwnertag: return "ownertag";
    case Program::kTagWipe: return "tag_wipe";
    case Program::kBbsdiag: return "bbsdiag";
  }
  return "?";
}

std::string ProgramPath(Program program) {
  switch (program) {
    case Program::kOwnertag: return OWNERTAG_EXE;
    case Program::kTagWipe: return TAG_WIPE_EXE;
    case Program::kBbsdiag: return BBSDIAG_EXE;
  }
  return {};
}

void WriteSmallBoard(const harness::Board& board, const BoardOptions& options) {
  const std::string system = board.SystemDir();
  const boardgen::Config config{.systemName = std::string(kSystemName),
                                .sysopName = std::string(kSysopName),
                                .logFileName = "RA.LOG",
                                .logStyle = options.logStyle,
                                .fileBasePath = std::string(kFileBasePath)};
  const std::vector<boardgen::Area>& areas = SmallBoardAreas();
  board.WriteBoard(config, areas);
  for (std::size_t area = 1; area <= areas.size(); ++area) {
    if (PartialTail(area) == 0) continue;
    // Replaces the area's header file with its whole records and a partial one, so it has to come
    // after WriteBoard. For area 3 that is three records of 194 bytes and 100 bytes more, 682 in
    // all.
    boardgen::Bytes bytes = boardgen::HeaderFile(areas[area - 1].entries);
    const boardgen::Bytes tail =
        boardgen::PatternBytes(boardgen::FileKind::kHeader, PartialTail(area), bytes.size());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    boardgen::WriteFile(board.HeaderFile(area), bytes);
  }

  using boardgen::FileKind;
  boardgen::WriteFile(system + "/USERON.BBS", boardgen::UserOnFile({{"Lou Draper", 1, 0}, {"Ann", 2, 1}}));
  boardgen::Bytes lastCall = boardgen::StatusRecord(FileKind::kLastCall, 0);
  const boardgen::Bytes second = boardgen::StatusRecord(FileKind::kLastCall, 1);
  lastCall.insert(lastCall.end(), second.begin(), second.end());
  boardgen::WriteFile(system + "/LASTCALL.BBS", lastCall);
  boardgen::WriteFile(system + "/SYSINFO.BBS", boardgen::StatusRecord(FileKind::kSysInfo));
  boardgen::WriteFile(system + "/TIMELOG.BBS", boardgen::StatusRecord(FileKind::kTimeLog));
  boardgen::WriteFile(system + "/MODEM.RA", boardgen::StatusRecord(FileKind::kModem));
  boardgen::WriteFile(system + "/EXITINFO.BBS", boardgen::StatusRecord(FileKind::kExitInfo));
  boardgen::WriteFile(system + "/DORINFO1.DEF",
                      boardgen::TextFile(boardgen::DoorInfoLines({.firstName = "LOU", .lastName = "DRAPER"})));
  if (options.logExists) boardgen::WriteFile(system + "/RA.LOG", DosLines({std::string(kEarlierLogLine)}));
}

std::string Banner(Program program) {
  return harness::Banner(program == Program::kTagWipe ? harness::Editor::kTagWipe : harness::Editor::kOwnertag);
}

// Without changes the report has 34 lines: 8 before the areas, then 9, 4, 7 and 4 for areas 1 to
// 4, and 2 at the end.
std::vector<std::string> ExpectedReport(const ReportChanges& changes) {
  std::vector<std::string> lines{"Starting BBSDIAG program",
                                 " ",
                                 "Sysop : " + std::string(kSysopName),
                                 "System : " + std::string(kSystemName),
                                 "Filebase : " + std::string(kFileBasePath),
                                 " ",
                                 "Starting to process the files data base",
                                 " "};
  const std::vector<boardgen::Area>& areas = SmallBoardAreas();
  for (std::size_t area = 1; area <= areas.size(); ++area) {
    const std::string number = std::to_string(area);
    // An area whose record was not read gets this one line, without the blank line that closes the
    // others.
    if (area == changes.notProcessedArea) {
      lines.push_back("Not processing area " + number);
      continue;
    }
    lines.push_back("Processing area " + number + " " + areas[area - 1].name);
    lines.push_back("File Path " + areas[area - 1].path);
    if (areas[area - 1].writeHeaderFile) {
      const std::vector<boardgen::HeaderEntry>& entries = areas[area - 1].entries;
      for (std::size_t record = 0; record < entries.size(); ++record) {
        // The record index counts from 0 and includes vacant entries. An unread record loses both
        // of its lines, the rest of the area stays.
        if (area == changes.unreadArea && record == changes.unreadRecord) continue;
        if (entries[record].fileName.empty()) continue;
        // The size is printed signed, so DOOM.ZIP appears with " size : -2".
        lines.push_back("FileName = " + entries[record].fileName + " size : " +
                        std::to_string(entries[record].fileSize));
        lines.push_back("Uploaded by = |" + entries[record].uploader + "|");
      }
    } else {
      lines.push_back("Area " + number + " not found.");
    }
    lines.push_back(" ");
  }
  lines.push_back(" ");
  lines.push_back("End of run");
  return lines;
}

std::size_t ExpectedLogEntries(const ReportChanges& changes) {
  const std::vector<boardgen::Area>& areas = SmallBoardAreas();
  std::size_t entries = 0;
  for (std::size_t area = 1; area <= areas.size(); ++area) {
    if (area == changes.notProcessedArea || !areas[area - 1].writeHeaderFile) continue;
    // A partial record at the end of a header file is one failed read and gives one entry; without
    // changes only area 3 has one, so the result is 1.
    if (PartialTail(area) != 0) ++entries;
    // The bound keeps the partial record from being counted twice: area 3 has whole records 0 to
    // 2, so an unreadRecord of 3 adds nothing here.
    if (area == changes.unreadArea && changes.unreadRecord < areas[area - 1].entries.size()) ++entries;
  }
  return entries;
}

std::vector<std::string> ExpectedLogLines(const BoardOptions& options, int node, std::size_t entries, int hour,
                                          int minute, int second) {
  std::vector<std::string> lines;
  // The log is opened for the first entry only, so a run without entries adds neither a creation
  // line nor a blank one.
  if (entries == 0) return lines;
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, minute, second);
  char nodeField[16];
  std::snprintf(nodeField, sizeof nodeField, "%02d", node);
  const bool dated = options.logStyle == 0;
  // Style 0 gives "> 05-Jan 09:07:03 RA01 Area empty?", any other style "> 09:07:03  Area empty?"
  // without date and node.
  auto line = [&](std::string_view text) {
    return dated ? "> 05-Jan " + std::string(time) + " RA" + nodeField + " " + std::string(text)
                 : "> " + std::string(time) + "  " + std::string(text);
  };
  if (!options.logExists) lines.push_back(line("RemoteAccess 2.xx.xx system log created"));
  lines.push_back(" ");
  // Undated lines need the day from somewhere, so a heading with the date comes before the
  // entries, after the blank line.
  if (!dated) lines.push_back("----------  Tue 05 Jan 1993, ");
  for (std::size_t i = 0; i < entries; ++i) lines.push_back(line("Area empty?"));
  return lines;
}

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Only the pair CR LF ends a line; a lone CR or LF stays inside it. "a\r\nb" gives "a" and "b"
// with complete false, "a\r\n" gives just "a" with complete true, and empty text gives no lines
// and counts as complete.
std::vector<std::string> SplitDosLines(std::string_view text, bool& complete) {
  std::vector<std::string> lines;
  complete = true;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      complete = false;
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace reliability

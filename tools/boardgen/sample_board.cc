/*
 * Writes a small fixed board in RA below the given directory, with the same content on each run.
 * WriteBoard takes the configuration and areas, and the status files and the door's text file are
 * then written next to them. The areas vary on purpose in what they hold, so a changed entry
 * changes what tools run on the board will see.
 */
#include <filesystem>

#include "boardgen/boardgen.h"

namespace boardgen {

void WriteSampleBoard(const std::string& dir) {
  const std::filesystem::path drive(dir);
  const std::string system = (drive / "RA").string();

  const Config config{.systemName = "Harbour Light BBS",
                      .sysopName = "Sam Operator",
                      .logFileName = "C:\\RA\\RA.LOG",
                      .logStyle = 0,
                      .fileBasePath = "C:\\RA\\FDB\\"};
  // The unnamed second entry turns its header file off, whereas the last one asks for a file
  // without entries. Uploaders may be blank, and one name occurs in two letter cases.
  const std::vector<Area> areas{
      {.name = "New Uploads",
       .path = "C:\\FILES\\NEW\\",
       .entries = {{"RAMAIL21.ZIP", 184320, "Lou Draper"},
                   {"NODEDIFF.A32", 20744, ""},
                   {"PKZ204G.EXE", 202574, "Sam Operator"},
                   {"TETRIS.ZIP", 51230, ""},
                   {"QWKREAD.ARJ", 98011, "Ann Keller"}}},
      {.name = "", .path = "", .entries = {}, .writeHeaderFile = false},
      {.name = "DOS Utilities",
       .path = "C:\\FILES\\DOSUTIL\\",
       .entries = {{"4DOS602.ZIP", 754120, "Sam Operator"},
                   {"LIST92.ZIP", 102334, ""},
                   {"QEDIT3.ZIP", 233008, "Ann Keller"},
                   {"SCAN118.ZIP", 310455, ""},
                   {"DESQVIEW.TXT", 4096, "lou draper"},
                   {"CRC32.COM", 1022, "Lou Draper"},
                   {"THD-PRO.ZIP", 88401, ""}}},
      // An empty header file: its first record cannot be read, so bbsdiag
      // logs the area to the system log.
      {.name = "Fidonet Nodelists", .path = "C:\\FILES\\NODELIST\\", .entries = {}, .writeHeaderFile = true},
  };
  WriteBoard(system, (drive / "RA" / "FDB").string(), config, areas);

  const std::filesystem::path ra(system);
  WriteFile((ra / "USERON.BBS").string(), UserOnFile({{"Sam Operator", 1, 0}, {"Lou Draper", 2, 1}}));
  Bytes lastCall;
  // Records 0, 1 and 2 are joined back to back with no separator, so the file is their exact
  // concatenation.
  for (std::size_t i = 0; i < 3; ++i) {
    const Bytes record = StatusRecord(FileKind::kLastCall, i);
    lastCall.insert(lastCall.end(), record.begin(), record.end());
  }
  WriteFile((ra / "LASTCALL.BBS").string(), lastCall);
  WriteFile((ra / "SYSINFO.BBS").string(), StatusRecord(FileKind::kSysInfo));
  WriteFile((ra / "TIMELOG.BBS").string(), StatusRecord(FileKind::kTimeLog));
  WriteFile((ra / "MODEM.RA").string(), StatusRecord(FileKind::kModem));
  WriteFile((ra / "EXITINFO.BBS").string(), StatusRecord(FileKind::kExitInfo));
  WriteFile((ra / "DORINFO1.DEF").string(),
            TextFile(DoorInfoLines({.firstName = "SAM", .lastName = "OPERATOR"})));
}

}  // namespace boardgen

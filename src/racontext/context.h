// bbsdiag's view of the RemoteAccess installation it runs in: the context
// state filled once by the start-up, read by the report and the system
// log writer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/runtime.h"
#include "radata/records.h"
#include "radata/text.h"

namespace racontext {

constexpr std::size_t kSystemPathLength = 60;

/// The fields of a USERON.BBS record that bbsdiag interprets.
struct UserOnLayout {
  static constexpr std::size_t kSize = 214;
  static constexpr std::size_t kUserName = 0;
  static constexpr std::size_t kNode = 72;
  static constexpr std::size_t kRemoteMark = 73;
};

/// The context state: one set of values for the whole run.
struct Context {
  radata::BoundedText SystemPath{kSystemPathLength};
  radata::ConfigRecord ConfigRecord;
  std::array<std::uint8_t, UserOnLayout::kSize> UserOnRecord{};
  std::array<std::uint8_t, 118> LastCallRecord{};
  std::array<std::uint8_t, 168> SysInfoRecord{};
  std::array<std::uint8_t, 71> TimeLogRecord{};
  std::array<std::uint8_t, 1159> ModemRecord{};
  std::array<std::uint8_t, 2363> ExitInfoRecord{};
  bool UserOnFound = false;
  bool LastCallFound = false;
  bool SysInfoFound = false;
  bool TimeLogFound = false;
  bool ExitInfoFound = false;
  std::int16_t NodeNumber = 0;
  bool LocalLogon = true;
  std::uint8_t GraphicsMode = 0;
  bool StartingUp = false;
  bool FirstEntry = true;
  /// The whole resolved path of the system log; empty until the first entry.
  std::string LogFilePath;
  std::string LogProgramName;
  /// Entries 1 to 19: "Jan " .. "Dec ", "Sun " .. "Sat " (entry 0 unused).
  std::array<std::string, 20> MonthDayNames;
};

using UserOnRecordBytes = std::span<std::uint8_t, UserOnLayout::kSize>;

/// The UserName of a USERON.BBS record, never read past offset 71.
std::string UserOnName(std::span<const std::uint8_t, UserOnLayout::kSize> record);
std::uint8_t UserOnNode(std::span<const std::uint8_t, UserOnLayout::kSize> record);
std::uint16_t UserOnRemoteMark(std::span<const std::uint8_t, UserOnLayout::kSize> record);

/// Fills the context: system path, drop file and node, CONFIG.RA and the
/// status files. Ends the program on the fatal conditions.
void InitContext(host::Runtime& runtime, Context& context);

/// Reads DORINFO1.DEF and the command line, and scans USERON.BBS when no
/// node is given: sets NodeNumber, LocalLogon and GraphicsMode.
void ReadDoorInfo(host::Runtime& runtime, Context& context);

/// Reads the record of node (node - 1) of USERON.BBS into record; node 0
/// has no record, so its read fails. Sets UserOnFound.
void ReadUserOn(host::Runtime& runtime, Context& context, std::uint8_t node, UserOnRecordBytes record);
/// Reads every record of LASTCALL.BBS in turn; record keeps the last one.
void ReadLastCall(host::Runtime& runtime, Context& context, std::span<std::uint8_t, 118> record);
void ReadSysInfo(host::Runtime& runtime, Context& context, std::span<std::uint8_t, 168> record);
/// TIMELOG.BBS in the current directory, else in the system directory.
void ReadTimeLog(host::Runtime& runtime, Context& context, std::span<std::uint8_t, 71> record);
/// EXITINFO.BBS in the current directory, else in the system directory.
void ReadExitInfo(host::Runtime& runtime, Context& context, std::span<std::uint8_t, 2363> record);
/// Fills ModemRecord; a missing or short MODEM.RA is fatal.
void LoadModem(host::Runtime& runtime, Context& context);

/// Writes a warning, unless the start-up is running.
void Warning(host::Runtime& runtime, const Context& context, std::string_view message);

/// Appends one entry to the RemoteAccess system log.
void WriteLog(host::Runtime& runtime, Context& context, std::string_view message);

}  // namespace racontext

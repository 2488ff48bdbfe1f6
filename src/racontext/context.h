// bbsdiag's view of the RemoteAccess installation it runs in: the context
// state filled once by the start-up, read by the report and the system
// log writer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/runtime.h"
#include "radata/records.h"
#include "radata/text.h"

namespace racontext {

/// bbsdiag holds at most 60 characters of the system directory.
using SystemPathText = radata::Text<60>;

/// The fields of a USERON.BBS record that bbsdiag interprets.
struct UserOnLayout {
  static constexpr std::size_t kSize = 214;
  /// Read only up to offset 71, the room before Node: a damaged length
  /// byte never carries the name into Node and RemoteMark.
  static constexpr radata::TextField<kSize, 0, 71, radata::Overlong::kStop> kUserName{};
  static constexpr radata::IntField<kSize, 72, std::uint8_t> kNode{};
  static constexpr radata::IntField<kSize, 73, std::uint16_t> kRemoteMark{};
};

/// The sizes of the other status records, which are held whole and not
/// interpreted.
constexpr std::size_t kLastCallSize = 118;
constexpr std::size_t kSysInfoSize = 168;
constexpr std::size_t kTimeLogSize = 71;
constexpr std::size_t kModemSize = 1159;
constexpr std::size_t kExitInfoSize = 2363;

/// The context state: one set of values for the whole run.
struct Context {
  SystemPathText SystemPath;
  radata::ConfigRecord ConfigRecord;
  std::array<std::uint8_t, UserOnLayout::kSize> UserOnRecord{};
  std::array<std::uint8_t, kLastCallSize> LastCallRecord{};
  std::array<std::uint8_t, kSysInfoSize> SysInfoRecord{};
  std::array<std::uint8_t, kTimeLogSize> TimeLogRecord{};
  std::array<std::uint8_t, kModemSize> ModemRecord{};
  std::array<std::uint8_t, kExitInfoSize> ExitInfoRecord{};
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
  /// How many characters at the start of LogFilePath are the system
  /// directory; the rest came from CONFIG.RA.
  std::size_t LogFilePathUserPart = 0;
  std::string LogProgramName;
  /// Entries 1 to 19: "Jan " .. "Dec ", "Sun " .. "Sat " (entry 0 unused).
  std::array<std::string, 20> MonthDayNames;
};

using UserOnRecordView = std::span<const std::uint8_t, UserOnLayout::kSize>;

std::string UserOnName(UserOnRecordView record);
std::uint8_t UserOnNode(UserOnRecordView record);
std::uint16_t UserOnRemoteMark(UserOnRecordView record);

/// Fills the context: system path, drop file and node, CONFIG.RA and the
/// status files. Ends the program on the fatal conditions.
void InitContext(host::Runtime& runtime, Context& context);

/// Reads DORINFO1.DEF and the command line, and scans USERON.BBS when no
/// node is given: sets NodeNumber, LocalLogon and GraphicsMode.
void ReadDoorInfo(host::Runtime& runtime, Context& context);

/// Reads the record of node (node - 1) of USERON.BBS into UserOnRecord;
/// node 0 has no record, so its read fails. Sets UserOnFound.
void ReadUserOn(host::Runtime& runtime, Context& context, std::uint8_t node);
/// Reads every record of LASTCALL.BBS in turn; LastCallRecord keeps the last one.
void ReadLastCall(host::Runtime& runtime, Context& context);
/// Reads the first record of SYSINFO.BBS into SysInfoRecord.
void ReadSysInfo(host::Runtime& runtime, Context& context);
/// TIMELOG.BBS in the current directory, else in the system directory,
/// into TimeLogRecord.
void ReadTimeLog(host::Runtime& runtime, Context& context);
/// EXITINFO.BBS in the current directory, else in the system directory,
/// into ExitInfoRecord.
void ReadExitInfo(host::Runtime& runtime, Context& context);

/// Writes a warning, unless the start-up is running.
void Warning(host::Runtime& runtime, const Context& context, std::string_view message);

/// Appends one entry to the RemoteAccess system log.
void WriteLog(host::Runtime& runtime, Context& context, std::string_view message);

}  // namespace racontext

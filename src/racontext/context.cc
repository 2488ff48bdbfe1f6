#include "racontext/context.h"

#include <optional>

#include "dos/files.h"
#include "radata/number.h"
#include "radata/ra_files.h"

namespace racontext {

using host::OnFailure;
using radata::Text;

namespace {

/// Which records of its file a status reader takes.
enum class Take {
  kFirst,        ///< the first record
  kNodeRecord,   ///< record node - 1; node 0 has none, so its read fails
  kEveryRecord,  ///< every record in turn up to the end; the last one stays
};

/// A status file and what its reader does when the file is missing or a
/// read fails.
struct StatusFile {
  std::string_view name;
  /// Looked for in the current directory before the system directory.
  bool currentDirectoryFirst = false;
  /// Missing or unreadable ends the program; otherwise a warning.
  bool required = false;
  /// Found means found and read, so a failed read clears the flag.
  bool foundMeansRead = false;
};

/// The path of the status file, or nothing when it is in neither place.
std::optional<Text<>> LocateStatusFile(host::Runtime& runtime, const Context& context, const StatusFile& file) {
  if (file.currentDirectoryFirst && radata::FileExists(runtime, file.name)) return Text<>(file.name);
  Text<> path = context.SystemPath + "\\" + file.name;
  if (radata::FileExists(runtime, path)) return path;
  return std::nullopt;
}

void Complain(host::Runtime& runtime, const Context& context, const StatusFile& file, std::string_view what) {
  const Text<> message = Text<>(what) + file.name;
  if (file.required) radata::FatalError(runtime, message);
  Warning(runtime, context, message);
}

/// The one reader of every status file: the existence test, the found
/// flag, the open, the record or records read and tested at once, the
/// close. Open, positioning, end-of-file test and close stop the program
/// when they fail; even a file that is only read is opened for writing
/// too, so a read-only one stops it.
void ReadStatusFile(host::Runtime& runtime, const Context& context, const StatusFile& file,
                    std::span<std::uint8_t> record, bool* found, Take take, std::uint8_t node = 0) {
  const std::optional<Text<>> path = LocateStatusFile(runtime, context, file);
  if (!path) {
    Complain(runtime, context, file, "Could not find ");
    if (found != nullptr) *found = false;
    return;
  }
  if (found != nullptr) *found = true;

  host::RecordFile records(runtime);
  records.Open(*path, record.size(), OnFailure::kStop);
  auto failedRead = [&] {
    Complain(runtime, context, file, "Trouble reading ");
    if (file.foundMeansRead && found != nullptr) *found = false;
  };
  switch (take) {
    case Take::kFirst:
      if (!radata::ReadSucceeded(runtime, records, record)) failedRead();
      break;
    case Take::kNodeRecord:
      if (node == 0) {
        failedRead();
        break;
      }
      records.Seek(node - 1u, OnFailure::kStop);
      if (!radata::ReadSucceeded(runtime, records, record)) failedRead();
      break;
    case Take::kEveryRecord:
      do {
        if (!radata::ReadSucceeded(runtime, records, record)) failedRead();
      } while (!records.Eof(OnFailure::kStop));
      break;
  }
  records.Close(OnFailure::kStop);
}

constexpr StatusFile kUserOn{.name = "USERON.BBS", .foundMeansRead = true};
constexpr StatusFile kLastCall{.name = "LASTCALL.BBS"};
constexpr StatusFile kSysInfo{.name = "SYSINFO.BBS"};
constexpr StatusFile kTimeLog{.name = "TIMELOG.BBS", .currentDirectoryFirst = true};
constexpr StatusFile kModem{.name = "MODEM.RA", .required = true};
constexpr StatusFile kExitInfo{.name = "EXITINFO.BBS", .currentDirectoryFirst = true};

constexpr std::array<std::string_view, 20> kMonthDayNames = {
    "",     "Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ", "Jul ", "Aug ", "Sep ",
    "Oct ", "Nov ", "Dec ", "Sun ", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat ",
};

/// The node given by the last parameter that holds "/N:": what follows
/// its first colon, as a whole number. Nothing when no parameter holds it.
std::optional<std::int16_t> NodeFromParameters(host::Runtime& runtime) {
  std::optional<std::int16_t> node;
  for (const Text<>& parameter : radata::ProgramParameters(runtime)) {
    const Text<> upper = parameter.UpperCase();
    if (!upper.Contains("/N:")) continue;
    // The first colon may come before the option: "A:/N:7" reads "/N:7", 0.
    const std::size_t colon = upper.str().find(':');
    node = static_cast<std::int16_t>(radata::ReadWholeNumber(upper.DropFirst(colon + 1)));
  }
  return node;
}

/// Looks for the caller in USERON.BBS, record by record, until a matching
/// record names a node or a record cannot be read. The counter is 8 bits
/// wide: record 256 would be node 0, which ends the scan.
void ScanUserOn(host::Runtime& runtime, Context& context, const Text<>& callerName) {
  context.UserOnFound = true;
  for (unsigned j = 1; context.UserOnFound && context.NodeNumber == 0; ++j) {
    ReadUserOn(runtime, context, static_cast<std::uint8_t>(j));
    if (!context.UserOnFound) break;
    const Text<> name(UserOnName(context.UserOnRecord));
    // Only the record's name is upper-cased: a caller's name in small
    // letters never matches.
    if (name.empty() || !(name.UpperCase() == callerName)) continue;
    context.NodeNumber = UserOnNode(context.UserOnRecord);
    if (UserOnRemoteMark(context.UserOnRecord) != 0) context.LocalLogon = false;
  }
}

/// Fills ModemRecord; a missing or short MODEM.RA is fatal.
void LoadModem(host::Runtime& runtime, Context& context) {
  ReadStatusFile(runtime, context, kModem, context.ModemRecord, nullptr, Take::kFirst);
}

}  // namespace

std::string UserOnName(UserOnRecordView record) { return radata::ReadTextField(record, UserOnLayout::kUserName); }

std::uint8_t UserOnNode(UserOnRecordView record) { return radata::ReadIntField(record, UserOnLayout::kNode); }

std::uint16_t UserOnRemoteMark(UserOnRecordView record) {
  return radata::ReadIntField(record, UserOnLayout::kRemoteMark);
}

void ReadUserOn(host::Runtime& runtime, Context& context, std::uint8_t node) {
  ReadStatusFile(runtime, context, kUserOn, context.UserOnRecord, &context.UserOnFound, Take::kNodeRecord, node);
}

void ReadLastCall(host::Runtime& runtime, Context& context) {
  ReadStatusFile(runtime, context, kLastCall, context.LastCallRecord, &context.LastCallFound, Take::kEveryRecord);
}

void ReadSysInfo(host::Runtime& runtime, Context& context) {
  ReadStatusFile(runtime, context, kSysInfo, context.SysInfoRecord, &context.SysInfoFound, Take::kFirst);
}

void ReadTimeLog(host::Runtime& runtime, Context& context) {
  ReadStatusFile(runtime, context, kTimeLog, context.TimeLogRecord, &context.TimeLogFound, Take::kFirst);
}

void ReadExitInfo(host::Runtime& runtime, Context& context) {
  ReadStatusFile(runtime, context, kExitInfo, context.ExitInfoRecord, &context.ExitInfoFound, Take::kFirst);
}

void ReadDoorInfo(host::Runtime& runtime, Context& context) {
  context.NodeNumber = 0;
  context.LocalLogon = true;

  Text<> path("dorinfo1.def");
  if (!radata::FileExists(runtime, path)) {
    path = context.SystemPath + "\\dorinfo1.def";
    // Without a drop file neither the command line nor USERON.BBS is looked at.
    if (!radata::FileExists(runtime, path)) return;
  }
  host::TextFile drop(runtime);
  drop.OpenRead(path);
  std::array<std::string, 11> line;  // lines 1 to 10; a line past the end reads empty
  for (std::size_t i = 1; i < line.size(); ++i) line[i] = drop.ReadLine();
  if (line[4] != "COM0") context.LocalLogon = false;
  const Text<> callerName = Text<>(line[7]) + " " + line[8];
  const auto graphics = static_cast<std::int16_t>(radata::ReadWholeNumber(line[10]));
  context.GraphicsMode = graphics >= 1 && graphics <= 3 ? static_cast<std::uint8_t>(graphics) : 0;
  drop.Close();

  if (const std::optional<std::int16_t> node = NodeFromParameters(runtime)) context.NodeNumber = *node;
  if (context.NodeNumber != 0) return;
  ScanUserOn(runtime, context, callerName);
}

void InitContext(host::Runtime& runtime, Context& context) {
  context.GraphicsMode = 0;
  context.FirstEntry = true;
  context.LogFilePath.clear();
  context.StartingUp = true;

  radata::LocateSystemPath(runtime, context.SystemPath);
  // The drop file comes before CONFIG.RA: a fault in it stops the program
  // before the configuration is looked at.
  ReadDoorInfo(runtime, context);
  radata::bbsdiag::LoadConfig(runtime, context.SystemPath, context.ConfigRecord);
  ReadUserOn(runtime, context, static_cast<std::uint8_t>(context.NodeNumber));
  ReadLastCall(runtime, context);
  ReadSysInfo(runtime, context);
  ReadTimeLog(runtime, context);
  LoadModem(runtime, context);
  ReadExitInfo(runtime, context);
  context.StartingUp = false;

  for (std::size_t i = 0; i < kMonthDayNames.size(); ++i) context.MonthDayNames[i] = kMonthDayNames[i];
  context.LogProgramName.clear();
}

void Warning(host::Runtime& runtime, const Context& context, std::string_view message) {
  if (context.StartingUp) return;
  host::Console& console = runtime.console();
  console.WriteLine();
  console.WriteLine(Text<>(" ERROR - ") + message);
  console.WriteLine();
}

}  // namespace racontext

// The RemoteAccess system log: one entry per call, in the line style that
// CONFIG.RA selects, so bbsdiag's lines read like the BBS's own.
#include "dos/dos_path.h"
#include "dos/files.h"
#include "racontext/context.h"
#include "radata/number.h"
#include "radata/ra_files.h"

namespace racontext {

using radata::Text;

namespace {

constexpr std::string_view kCreatedText = "RemoteAccess 2.xx.xx system log created";

bool DatedStyle(const Context& context) { return context.ConfigRecord.LogStyle() == 0; }

/// Day, hour, minute and second: one "0" in front of a value below 10.
std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + radata::DecimalText(value); }

/// The node, signed, with one "0" in front when below 10 (so -3 is "0-3").
std::string NodeField(std::int16_t node) { return (node < 10 ? "0" : "") + radata::DecimalText(node); }

/// A log line holding text: the creation line and the entry line.
Text<> LogLine(const Context& context, const host::DateTime& now, std::string_view text) {
  Text<> line("> ");
  if (DatedStyle(context)) line += TwoDigits(now.day) + "-" + context.MonthDayNames.at(now.month);
  line += TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  line += DatedStyle(context) ? " RA" + NodeField(context.NodeNumber) + " " : std::string("  ");
  line += text;
  return line;
}

/// The time-only style sets a run apart with the date: "----------  Tue 05 Jan 1993, ".
Text<> DashedDateLine(const Context& context, const host::DateTime& now) {
  return Text<>("----------  ") + context.MonthDayNames.at(13 + now.dayOfWeek) + TwoDigits(now.day) + " " +
         context.MonthDayNames.at(now.month) + radata::DecimalText(now.year) + ", " + context.LogProgramName;
}

/// The resolved log as the host is handed it: the name from CONFIG.RA,
/// alone or joined to the system directory, leads only onto the drives or
/// below the system directory.
host::DosPath ResolvedLogPath(const Context& context) {
  host::DosPath path = host::DosPath::FromBoard(context.LogFilePath, context.SystemPath);
  path.userPart = context.LogFilePathUserPart;
  return path;
}

/// Finds the log on the first call of a run, or creates it with its
/// creation line, and remembers its whole path for the rest of the run.
void ResolveLog(host::Runtime& runtime, Context& context, const host::DateTime& now) {
  const std::string name = context.ConfigRecord.LogFileName();
  const host::DosPath written = host::DosPath::FromBoard(name, context.SystemPath);
  if (radata::FileExists(runtime, written)) {
    context.LogFilePath = runtime.files().FullPath(written);
    context.LogFilePathUserPart = 0;
    return;
  }
  // An absolute name ("C:\RA\RA.LOG", "\LOGS\RA.LOG") is where the log
  // belongs; any other name, "C:RA.LOG" too, lives in the system directory.
  const bool absolute = host::IsAbsoluteDosPath(name);
  context.LogFilePath = (absolute ? Text<>(name) : context.SystemPath + "\\" + name).str();
  context.LogFilePathUserPart = absolute ? 0 : context.SystemPath.size();
  const host::DosPath logPath = ResolvedLogPath(context);
  if (radata::FileExists(runtime, logPath)) return;
  host::TextFile log(runtime);
  // Created only when no file has the name: a log that exists after all
  // (a search that failed, another node creating it at this moment) is
  // appended to without a creation line, never emptied.
  if (!log.CreateNew(logPath)) return;
  log.WriteLine(LogLine(context, now, kCreatedText));
  log.Close();
}

}  // namespace

void WriteLog(host::Runtime& runtime, Context& context, std::string_view message) {
  const host::DateTime now = runtime.process().Now();
  if (context.LogFilePath.empty()) ResolveLog(runtime, context, now);

  host::TextFile log(runtime);
  log.OpenAppend(ResolvedLogPath(context));
  if (context.FirstEntry) {
    log.WriteLine(" ");
    if (!DatedStyle(context)) log.WriteLine(DashedDateLine(context, now));
  }
  log.WriteLine(LogLine(context, now, message));
  context.FirstEntry = false;
  log.Close();
}

}  // namespace racontext

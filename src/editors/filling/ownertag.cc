/*
 * Fills empty uploader fields, taking the options from left to right: each /A: area is processed
 * at once, with the name in force at that moment. So "/A:3 /U:Lou_Draper" fills area 3 with the
 * sysop's name. When no area was named, all areas are walked at the end with the last name given.
 */
#include "editors/filling/ownertag.h"

#include <string>
#include <vector>

#include "editors/frame.h"
#include "radata/number.h"

namespace editors::filling {

using radata::Text;

namespace {

constexpr Banner kBanner{" OWNERTAG ", "  from a blank to a name of choice.", 1, 0};

void WriteUsage(host::Runtime& runtime) {
  runtime.console().WriteLines({
      "",
      "  Usage - OWNERTAG {/U:Lou_Draper} {/A:filearea(s)}",
      "",
      "    With no parameters, OWNERTAG will go through all areas changing",
      "   blank ownertags into the sysops name.  ",
      "",
      "    Use of /U: will result in the ownertag be set to what follows ",
      "   the colon with the underscores replaced by spaces.",
      "",
      "    Use of /A: will result in the area following the colon to be searched",
      "   and affected.",
      "",
  });
}

void ShowUsage(EditorRun& run) {
  WriteUsage(run.runtime);
  // Leaves by an exception, so RunEditor's closing line is not written.
  host::Runtime::Exit(0);
}

/// The text after an option's first three characters, whatever they are.
Text<> OptionValue(const Text<>& parameter) { return parameter.DropFirst(3); }

void Fill(EditorRun& run) {
  radata::CheckHostConventions(run.runtime, {.programName = "ownertag",
                                             .recognised = {"?", "/U:", "/u:", "/A:", "/a:"},
                                             .writeUsage = [&] { WriteUsage(run.runtime); },
                                             .takesDryRun = true,
                                             .exampleParameters = " /U:Lou_Draper /A:3"});
  const std::vector<Text<>> parameters = DosParameters(run);
  WriteBanner(run, kBanner);
  StartUp(run);
  // Must follow StartUp, which loads ConfigRecord.
  Text<> FillName(run.ConfigRecord.SysopName());
  run.AllAreas = true;

  // Both functions hold FillName by reference, so a later /U: changes what they show and store.
  // The second one tests for an empty field first, so a name already there is never replaced.
  const AreaEditor editor = MakeAreaEditor(
      [&](std::uint16_t area) {
        ShowStatusLine(run, run.StatusRow,
                       "Processing Area : " + radata::AreaNumberText(area) + " with name : " + FillName.str());
      },
      [&](radata::FileHeaderRecord& record) { return record.UploaderEmpty() && record.StoreUploader(FillName); });

  // A pass of its own, so that a question mark in the last parameter still ends the run before an
  // area is changed.
  for (const Text<>& parameter : parameters) {
    if (parameter.Contains("?")) ShowUsage(run);
  }
  for (const Text<>& parameter : parameters) {
    if (parameter.Contains("/U:") || parameter.Contains("/u:")) {
      FillName = OptionValue(parameter);
      // "/U:Lou_Draper" becomes "Lou Draper".
      FillName.ReplaceAll('_', ' ');
    }
    if (parameter.Contains("/A:") || parameter.Contains("/a:")) {
      auto area = static_cast<std::uint16_t>(radata::ReadWholeNumber(OptionValue(parameter)));
      // Zero names no area and leaves AllAreas as it was, so "/A:0" alone still walks all areas.
      if (area != 0) {
        run.AllAreas = false;
        ProcessArea(run, editor, area);
      }
    }
  }
  if (run.AllAreas) WalkAllAreas(run, editor);
}

}  // namespace

int RunOwnertag(host::Host& host) { return RunEditor(host, Fill); }

}  // namespace editors::filling

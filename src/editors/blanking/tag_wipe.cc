#include "editors/blanking/tag_wipe.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editors/frame.h"
#include "radata/number.h"

namespace editors::blanking {

using radata::Text;

namespace {

constexpr Banner kBanner{" TAG_WIPE ", "  to a blank.", 3, 2};
constexpr std::size_t kMostNames = 10;
constexpr std::string_view kMustSelect = "Must select the area(s) to be blanked";

/// The names to blank; only the first BlankNameCount count, and none
/// counting means every uploader is blanked.
struct BlankList {
  std::array<Text<>, kMostNames> BlankNames;
  std::size_t BlankNameCount = 0;
  /// True at the length of a name to blank, derived from the names as they
  /// stand when an area is processed: a record whose uploader has none of
  /// these lengths matches no name and is passed by one test.
  std::array<bool, 256> NameLengths{};

  /// Derives NameLengths from the names now in force.
  void Settle() {
    NameLengths.fill(false);
    for (std::size_t i = 0; i < BlankNameCount; ++i) NameLengths[BlankNames[i].size()] = true;
  }
};

void WriteOptionList(EditorRun& run) {
  run.runtime.console().WriteLines({
      "    /A:xx   to choose a single area, may be used more that once.",
      "    /ALL    to choose ALL file areas to be blanked.",
      "    /U:xxx  to set a name to be blanked.",
      "    /UB     to set to blank all, regardless of name.",
  });
}

/// The option list under a usage line, as the other tools' --help starts.
void WriteUsage(EditorRun& run) {
  run.runtime.console().WriteLines({"  Usage - TAG_WIPE {/A:xx} {/ALL} {/U:xxx} {/UB}", ""});
  WriteOptionList(run);
  run.runtime.console().WriteLine();
}

[[noreturn]] void MustSelectAreas(EditorRun& run) {
  WriteOptionList(run);
  run.runtime.console().WriteLine();
  radata::FatalError(run.runtime, kMustSelect);
}

/// The second status line; its parts are written one after another, so it
/// is not cut at the length of a bounded text.
std::string BlankingNamesText(const BlankList& list) {
  std::string text = "Blanking names  :";
  if (list.BlankNameCount == 0) return text + " ALL.";
  for (std::size_t i = 0; i < list.BlankNameCount; ++i) {
    text += ' ';
    text += list.BlankNames[i].str();
    text += i + 1 == list.BlankNameCount ? '.' : ',';
  }
  return text;
}

/// True when the rule changed a byte of the record.
bool BlankRule(const BlankList& list, radata::FileHeaderRecord& record) {
  if (list.BlankNameCount == 0) return record.BlankUploader();
  if (!list.NameLengths[record.UploaderLength()]) return false;
  bool changed = false;
  for (std::size_t i = 0; i < list.BlankNameCount; ++i) {
    if (record.UploaderIs(list.BlankNames[i].str()) && record.BlankUploader()) changed = true;
  }
  return changed;
}

/// Asks before the walk over all areas: any key but y or Y ends the run,
/// with exit code 0 and nothing more written.
void Confirm(EditorRun& run) {
  host::Console& console = run.runtime.console();
  console.WriteLine("  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS");
  console.Write("           IN *ALL* FILE AREAS (y/N) :");
  const std::uint8_t key = console.ReadKey();
  if (key != 'y' && key != 'Y') host::Runtime::Exit(0);
  for (int i = 0; i < 4; ++i) console.WriteLine();
}

void Blank(EditorRun& run) {
  radata::CheckHostConventions(run.runtime, {.programName = "tag_wipe",
                                             .recognised = {"ALL", "/U:", "/UB", "/A:"},
                                             .upperCase = true,
                                             .writeUsage = [&] { WriteUsage(run); },
                                             .takesDryRun = true,
                                             .exampleParameters = " /U:Lou_Draper /A:3"});
  const std::vector<Text<>> parameters = DosParameters(run);
  WriteBanner(run, kBanner);
  // Before RA or any file is looked at.
  if (parameters.empty()) MustSelectAreas(run);
  StartUp(run);

  BlankList list;
  bool NoAreaChosen = true;
  run.AllAreas = false;

  const AreaEditor editor = MakeAreaEditor(
      [&](std::uint16_t area) {
        ShowStatusLine(run, run.StatusRow, "Processing Area : " + radata::AreaNumberText(area));
        ShowStatusLine(run, run.StatusRow + 1, BlankingNamesText(list));
      },
      // A record that the rule leaves as it was is not written, so it is
      // left to whoever else writes it.
      [&](radata::FileHeaderRecord& record) { return BlankRule(list, record); });

  for (const Text<>& parameter : parameters) {
    const Text<> upper = parameter.UpperCase();
    if (upper.Contains("ALL")) run.AllAreas = true;
    if (upper.Contains("/U:")) {
      // The eleventh and every later name replaces the tenth.
      if (list.BlankNameCount < kMostNames) ++list.BlankNameCount;
      Text<>& name = list.BlankNames[list.BlankNameCount - 1];
      name = parameter.DropFirst(3);
      name.ReplaceAll('_', ' ');
    }
    if (upper.Contains("/UB")) list.BlankNameCount = 0;
    if (upper.Contains("/A:")) {
      const auto area = static_cast<std::uint16_t>(radata::ReadWholeNumber(upper.DropFirst(3)));
      if (area != 0) {
        NoAreaChosen = false;
        run.AllAreas = false;
        list.Settle();
        ProcessArea(run, editor, area);
      }
    }
  }

  if (run.AllAreas) {
    // A dry run goes on as if "y" had been pressed.
    if (!run.DryRun) Confirm(run);
    // The walk's status takes the row below, over the first question line.
    ++run.StatusRow;
    list.Settle();
    WalkAllAreas(run, editor);
  } else if (NoAreaChosen) {
    run.runtime.console().WriteLine();
    MustSelectAreas(run);
  }
}

}  // namespace

int RunTagWipe(host::Host& host) { return RunEditor(host, Blank); }

}  // namespace editors::blanking

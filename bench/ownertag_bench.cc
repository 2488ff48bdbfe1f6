// How fast ownertag walks a large board: 1,000 areas of 1,000 header
// records each, generated once in a temporary directory and walked in
// process through the real host, with the console output dropped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "editors/filling/ownertag.h"
#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "support/temp_dir.h"

namespace {

constexpr int kAreas = 1000;
constexpr int kRecordsPerArea = 1000;
constexpr std::int64_t kRecords = std::int64_t{kAreas} * kRecordsPerArea;

/// The real host, with the status lines going nowhere: the walk writes one
/// per area, and the benchmark's own report must stay readable.
class QuietHost : public host::ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  host::DosError ConsoleWrite(std::string_view) override { return host::dos_error::kNone; }
  bool ConsoleIsTerminal() override { return false; }
};

/// A header file of kRecordsPerArea records; every second uploader is
/// empty when emptyEveryOther is set, none otherwise.
boardgen::Bytes HeaderFile(bool emptyEveryOther) {
  std::vector<boardgen::HeaderEntry> entries;
  for (int i = 0; i < kRecordsPerArea; ++i) {
    const bool empty = emptyEveryOther && i % 2 == 0;
    entries.push_back({"FILE" + std::to_string(i) + ".ZIP", 1000 + i, empty ? "" : "Lou Draper"});
  }
  return boardgen::HeaderFile(entries);
}

/// The board as drive C: below a temporary directory, RA=C:\RA, the file
/// base C:\RA\FDB\, names spelled in upper case as RemoteAccess does.
class LargeBoard {
 public:
  LargeBoard() {
    std::vector<boardgen::Area> areas;
    for (int area = 1; area <= kAreas; ++area) {
      areas.push_back({.name = "Area " + std::to_string(area),
                       .path = "C:\\FILES\\",
                       .entries = {},
                       .writeHeaderFile = false});
    }
    const boardgen::Config config{.systemName = "Harbour Light BBS",
                                  .sysopName = "Sam Operator",
                                  .logFileName = "C:\\RA\\RA.LOG",
                                  .logStyle = 0,
                                  .fileBasePath = "C:\\RA\\FDB\\"};
    boardgen::WriteBoard(dir_ / "C/RA", dir_ / "C/RA/FDB", config, areas);
    setenv("DOSDRIVE_C", (dir_ / "C").c_str(), 1);
    setenv("RA", "C:\\RA", 1);
  }

  /// Writes every header file with these bytes.
  void WriteHeaderFiles(const boardgen::Bytes& bytes) const {
    const boardgen::Naming naming;
    for (int area = 1; area <= kAreas; ++area) {
      boardgen::WriteFile(dir_ / ("C/RA/FDB/" + naming.HeaderFileName(static_cast<std::size_t>(area))), bytes);
    }
  }

 private:
  support::TempDir dir_;
};

const LargeBoard& Board() {
  static const LargeBoard board;
  return board;
}

/// One run of ownertag with no parameters: every area, the sysop's name.
int RunOwnertag() {
  char name[] = "ownertag";
  char* argv[] = {name, nullptr};
  host::PosixHost posix(1, argv);
  QuietHost quiet(posix);
  return editors::filling::RunOwnertag(quiet);
}

void ReportRecords(benchmark::State& state) {
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(kRecords * state.iterations()), benchmark::Counter::kIsRate);
}

/// Every uploader already set: each record is read and none written.
void BM_OwnertagWalkNothingToFill(benchmark::State& state) {
  Board().WriteHeaderFiles(HeaderFile(false));
  for (auto _ : state) {
    if (RunOwnertag() != 0) state.SkipWithError("ownertag failed");
  }
  ReportRecords(state);
}

/// Every second uploader empty: half the records are filled and written
/// back. The files are written afresh, untimed, before each run.
void BM_OwnertagWalkFillingHalf(benchmark::State& state) {
  const boardgen::Bytes halfEmpty = HeaderFile(true);
  for (auto _ : state) {
    state.PauseTiming();
    Board().WriteHeaderFiles(halfEmpty);
    state.ResumeTiming();
    if (RunOwnertag() != 0) state.SkipWithError("ownertag failed");
  }
  ReportRecords(state);
}

BENCHMARK(BM_OwnertagWalkNothingToFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OwnertagWalkFillingHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

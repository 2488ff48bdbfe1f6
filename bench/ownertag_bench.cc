// How fast ownertag walks a large board: 1,000 areas of 1,000 header
// records each, generated once in a temporary directory and walked in
// process through the Linux file system, with the console output captured
// and dropped.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "boardgen/boardgen.h"
#include "editors/filling/ownertag.h"
#include "host/posix/posix_host.h"
#include "harness/temp_dir.h"
#include "doubles/captured_console.h"
#include "doubles/drives.h"
#include "doubles/fixed_process.h"

namespace {

constexpr std::size_t kAreas = 1000;
constexpr std::size_t kRecordsPerArea = 1000;
constexpr std::size_t kRecords = kAreas * kRecordsPerArea;

/// The board as drive C: below a temporary directory, RA=C:\RA, names
/// spelled in upper case as RemoteAccess does.
class Board {
 public:
  /// Writes the board afresh, every header file with these uploaders.
  void Write(boardgen::LargeBoard::Uploaders uploaders) const {
    boardgen::WriteLargeBoard(dir_.path(), {.areas = kAreas, .recordsPerArea = kRecordsPerArea,
                                            .uploaders = uploaders, .lowerCase = false});
  }

  /// Drive C: on the directory, which is also the current one.
  const host::DriveMap& Drives() const { return drives_; }

 private:
  harness::TempDir dir_;
  host::DriveMap drives_ = doubles::GivenDrives(dir_.path(), {{'C', dir_.path()}});
};

const Board& TheBoard() {
  static const Board board;
  return board;
}

/// One run of ownertag with no parameters: every area, the sysop's name.
int RunOwnertag() {
  host::PosixFileSystem files(TheBoard().Drives(), "ownertag");
  // The status lines are captured, one per area, and dropped with the run,
  // so that the benchmark's own report stays readable.
  doubles::CapturedConsole quiet;
  doubles::FixedProcess process;
  process.environment["RA"] = "C:\\RA";
  host::Host host{files, quiet, process};
  return editors::filling::RunOwnertag(host);
}

void ReportRecords(benchmark::State& state) {
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(kRecords * state.iterations()), benchmark::Counter::kIsRate);
}

/// Every uploader already set: each record is read and none written.
void BM_OwnertagWalkNothingToFill(benchmark::State& state) {
  TheBoard().Write(boardgen::LargeBoard::Uploaders::kFilled);
  for (auto _ : state) {
    if (RunOwnertag() != 0) state.SkipWithError("ownertag failed");
  }
  ReportRecords(state);
}

/// Every second uploader empty: half the records are filled and written
/// back. The board is written afresh, untimed, before each run.
void BM_OwnertagWalkFillingHalf(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TheBoard().Write(boardgen::LargeBoard::Uploaders::kEveryOtherEmpty);
    state.ResumeTiming();
    if (RunOwnertag() != 0) state.SkipWithError("ownertag failed");
  }
  ReportRecords(state);
}

BENCHMARK(BM_OwnertagWalkNothingToFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OwnertagWalkFillingHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

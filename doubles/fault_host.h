// A host for tests that sits on top of a real file system, counts the file
// operations of a run and makes a chosen one fail, so that a sweep can fail
// every operation of a run in turn. Its console is captured; its keyboard,
// environment, parameters and clock are the test's. The programs run
// unchanged above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "doubles/captured_console.h"
#include "doubles/fixed_process.h"

namespace reliability {

/// The file operations, the ones a fault can hit.
enum class FileOperation {
  kOpenReadWrite,
  kCreate,
  kOpenRead,
  kOpenAppend,
  kSeek,
  kRead,
  kWrite,
  kAtEnd,
  kReadLine,
  kWriteLine,
  kClose,
};

std::string_view OperationName(FileOperation operation);

/// What can go wrong with a file operation.
enum class FaultKind { kNotFound, kAccessDenied, kDiskFull, kDeviceError };

constexpr FaultKind kFaultKinds[] = {FaultKind::kNotFound, FaultKind::kAccessDenied, FaultKind::kDiskFull,
                                     FaultKind::kDeviceError};

std::string_view FaultKindName(FaultKind kind);

/// The DOS error number with which a fault of this kind makes operation
/// fail, or nothing when the kind does not fit it: not found (2) only an
/// open, access denied (5) an open or a create, disk full (101) a write,
/// and a device error any operation (160 a write, 161 a read, 162 the rest).
std::optional<host::DosError> FaultError(FaultKind kind, FileOperation operation);

/// One file operation as the fault host saw it.
struct OperationRecord {
  FileOperation operation;
  /// The DOS path of an open, or of the open that opened the file.
  std::string path;
  /// The number (from 1) of the operation that opened the file.
  std::size_t openNumber = 0;
  /// Of a record file: the byte position before the operation (the seek's
  /// target for a seek), counted from the open and the seeks, reads and
  /// writes since.
  std::uint64_t position = 0;
  /// What a write, a store or a line write hands over.
  std::string data;
  /// How many bytes a read asks for, and how many it brought.
  std::size_t size = 0;
  std::size_t done = 0;
  /// The error number the operation returned.
  host::DosError error = host::dos_error::kNone;
};

class FaultFile;

/// Counts the file operations it passes on to the inner file system and
/// fails the chosen one.
class FaultFiles : public host::FileSystem {
 public:
  explicit FaultFiles(host::FileSystem& inner) : inner_(inner) {}

  /// Makes file operation number (counted from 1) fail with error.
  void FailOperation(std::size_t number, host::DosError error) {
    failNumber_ = number;
    failError_ = error;
  }
  /// Called with each file operation as it begins and as it has ended, so
  /// that a test can play another node changing a file in between.
  using Watcher = std::function<void(const OperationRecord& operation)>;
  void BeforeOperation(Watcher watcher) { before_ = std::move(watcher); }
  void AfterOperation(Watcher watcher) { after_ = std::move(watcher); }

  /// Every file operation of the run so far, in order.
  const std::vector<OperationRecord>& operations() const { return operations_; }
  /// True once the chosen operation was reached and failed.
  bool faultHit() const { return faultHit_; }

  host::DosError FindFirst(const host::DosPath& dosPath, bool& found) override {
    return inner_.FindFirst(dosPath, found);
  }
  std::string FullPath(const host::DosPath& dosPath) override { return inner_.FullPath(dosPath); }
  std::optional<std::string> HostPathOf(const host::DosPath& dosPath) override { return inner_.HostPathOf(dosPath); }
  host::DosError OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;
  host::DosError Create(const host::DosPath& dosPath, host::CreateMode mode, std::unique_ptr<host::File>& file) override;
  host::DosError OpenRead(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;
  host::DosError OpenAppend(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;

 private:
  friend class FaultFile;

  /// Where an operation on an open file stands.
  struct OpenPlace {
    std::string path;
    std::size_t openNumber = 0;
    std::uint64_t position = 0;
  };

  /// Records the operation; true when it is the one to fail.
  bool Begin(FileOperation operation, std::string_view path, const OpenPlace* place, std::string_view data = {},
             std::optional<std::uint64_t> position = std::nullopt, std::size_t size = 0);
  /// Notes the outcome of the operation just begun.
  host::DosError Finish(host::DosError error);
  /// Begins an open, and wraps the file that open opens.
  using Opener = std::function<host::DosError(std::unique_ptr<host::File>& file)>;
  host::DosError Open(FileOperation operation, const host::DosPath& dosPath, const Opener& open,
                      std::unique_ptr<host::File>& file);

  host::FileSystem& inner_;
  std::vector<OperationRecord> operations_;
  std::size_t failNumber_ = 0;
  host::DosError failError_ = host::dos_error::kNone;
  bool faultHit_ = false;
  Watcher before_;
  Watcher after_;
};

/// The pieces of a FaultHost, made before the host that refers to them.
struct FaultPieces {
  explicit FaultPieces(host::FileSystem& inner) : faultFiles(inner) { fixedProcess.now = {1993, 1, 5, 2, 9, 7, 3}; }

  FaultFiles faultFiles;
  doubles::CapturedConsole capturedConsole;
  doubles::FixedProcess fixedProcess;
};

/// A host for in-process runs over a real file system: the fault-counting
/// files, a captured console, and a process whose environment, parameters
/// and clock are the test's (no parameters, an empty environment and a
/// fixed time until the test says otherwise).
class FaultHost : private FaultPieces, public host::Host {
 public:
  explicit FaultHost(host::FileSystem& inner) : FaultPieces(inner), Host{faultFiles, capturedConsole, fixedProcess} {}

  void FailOperation(std::size_t number, host::DosError error) { faultFiles.FailOperation(number, error); }
  /// The parameters the program gets.
  void SetParameters(std::vector<std::string> parameters) { fixedProcess.parameters = std::move(parameters); }
  /// An entry of the environment the program sees.
  void SetEnvironment(std::string name, std::string value) {
    fixedProcess.environment[std::move(name)] = std::move(value);
  }
  /// The keys that ReadKey hands out in turn; after the last, end of input.
  void SetKeys(std::string keys) { capturedConsole.keys = std::move(keys); }
  void BeforeOperation(FaultFiles::Watcher watcher) { faultFiles.BeforeOperation(std::move(watcher)); }
  void AfterOperation(FaultFiles::Watcher watcher) { faultFiles.AfterOperation(std::move(watcher)); }
  /// Makes the next TakeBreak report a Ctrl-C.
  void HoldBreak() { capturedConsole.HoldBreak(); }

  const std::vector<OperationRecord>& operations() const { return faultFiles.operations(); }
  bool faultHit() const { return faultFiles.faultHit(); }
  /// What the program wrote to the console.
  const std::string& output() const { return capturedConsole.output; }
};

}  // namespace reliability

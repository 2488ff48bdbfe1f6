// A host for tests that sits on top of the real one, counts the file
// operations of a run and makes a chosen one fail, so that a sweep can fail
// every operation of a run in turn. It also captures the console and fakes
// the clock and the keyboard. The programs run unchanged above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/forwarding_host.h"

namespace reliability {

/// The file operations of host::Host, the ones a fault can hit.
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
  /// The DOS path of an open, or of the open that issued the handle.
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

class FaultHost : public host::ForwardingHost {
 public:
  explicit FaultHost(host::Host& inner);

  /// Makes file operation number (counted from 1) fail with error.
  void FailOperation(std::size_t number, host::DosError error);
  /// The parameters the program gets, in place of the inner host's.
  void SetParameters(std::vector<std::string> parameters) { parameters_ = std::move(parameters); }
  /// The keys that ReadKey hands out in turn; after the last, end of input.
  void SetKeys(std::string keys) { keys_ = std::move(keys); }
  void SetNow(const host::DateTime& now) { now_ = now; }
  /// Called with each file operation as it begins and as it has ended, so
  /// that a test can play another node changing a file in between.
  using Watcher = std::function<void(const OperationRecord& operation)>;
  void BeforeOperation(Watcher watcher) { before_ = std::move(watcher); }
  void AfterOperation(Watcher watcher) { after_ = std::move(watcher); }
  /// Makes the next TakeBreak report a Ctrl-C.
  void HoldBreak() { breakHeld_ = true; }

  /// Every file operation of the run so far, in order.
  const std::vector<OperationRecord>& operations() const { return operations_; }
  /// True once the chosen operation was reached and failed.
  bool faultHit() const { return faultHit_; }
  /// What the program wrote to the console.
  const std::string& console() const { return console_; }

  std::vector<std::string> Parameters() override;
  host::DateTime Now() override { return now_; }

  host::DosError OpenReadWrite(std::string_view dosPath, host::FileHandle& file) override;
  host::DosError Create(std::string_view dosPath, host::CreateMode mode, host::FileHandle& file) override;
  host::DosError OpenRead(std::string_view dosPath, host::FileHandle& file) override;
  host::DosError OpenAppend(std::string_view dosPath, host::FileHandle& file) override;
  host::DosError Seek(host::FileHandle file, std::uint64_t position) override;
  host::DosError Read(host::FileHandle file, std::uint8_t* data, std::size_t size, std::size_t& done) override;
  host::DosError Write(host::FileHandle file, const std::uint8_t* data, std::size_t size) override;
  /// Seen as a write at the store's byte position.
  host::DosError Store(host::FileHandle file, std::uint64_t position, const std::uint8_t* data,
                       const std::uint8_t* replaced, std::size_t size) override;
  host::DosError AtEnd(host::FileHandle file, bool& atEnd) override;
  host::DosError ReadLine(host::FileHandle file, std::size_t maxLength, host::TextLine& line) override;
  host::DosError WriteLine(host::FileHandle file, std::string_view text) override;
  host::DosError Close(host::FileHandle file) override;

  /// Captured, never failing; the console is driven as a stream.
  host::DosError ConsoleWrite(std::string_view bytes) override;
  bool ConsoleIsTerminal() override { return false; }
  std::optional<int> QueryCursorRow() override { return std::nullopt; }
  host::Charset ConsoleCharset() override { return host::Charset::kBytes; }
  host::DosError ReadKey(std::uint8_t& key) override;
  bool TakeBreak() override { return std::exchange(breakHeld_, false); }

 private:
  struct OpenFile {
    std::string path;
    std::size_t openNumber = 0;
    std::uint64_t position = 0;
  };

  /// Records the operation; true when it is the one to fail.
  bool Begin(FileOperation operation, std::string_view path, std::optional<host::FileHandle> file,
             std::string_view data = {}, std::optional<std::uint64_t> position = std::nullopt, std::size_t size = 0);
  /// Notes the outcome of the operation just begun.
  host::DosError Finish(host::DosError error);
  host::DosError Opened(host::DosError error, host::FileHandle file);

  std::vector<OperationRecord> operations_;
  std::map<host::FileHandle, OpenFile> files_;
  std::size_t failNumber_ = 0;
  host::DosError failError_ = host::dos_error::kNone;
  bool faultHit_ = false;
  std::optional<std::vector<std::string>> parameters_;
  std::string keys_;
  std::size_t keysUsed_ = 0;
  host::DateTime now_{1993, 1, 5, 2, 9, 7, 3};
  std::string console_;
  Watcher before_;
  Watcher after_;
  bool breakHeld_ = false;
};

}  // namespace reliability

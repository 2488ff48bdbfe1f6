// The fault host counts the file operations it passes on and fails the
// chosen one without touching the file.
#include "doubles/fault_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "host/posix/posix_host.h"
#include "harness/file_tree.h"
#include "harness/temp_dir.h"
#include "doubles/drives.h"

namespace reliability {
namespace {

namespace dos_error = host::dos_error;

// Runs one fixed sequence of operations against real files in a temporary directory, so the tests
// can compare the errors, the records and the bytes left on disk.
class FaultHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::WriteFileBytes(dir_ / "DATA.BIN", std::string_view("0123456789"));
  }

  /// Opens DATA.BIN, seeks to 4, reads 3 bytes, writes "ab", tests for the
  /// end and closes: six operations. Returns the error of each.
  std::vector<host::DosError> Work(FaultHost& host) {
    // No step stops the sequence, so a test sees how the operations after a failed one behave. The
    // open itself must succeed, because the rest use its file.
    std::vector<host::DosError> errors;
    std::unique_ptr<host::File> file;
    // The lower-case name has to reach DATA.BIN, and the records keep the spelling given here.
    errors.push_back(host.files.OpenReadWrite("data.bin", file));
    errors.push_back(file->Seek(4));
    // The filler shows whether a read touched the buffer: "xxx" afterwards means it did not.
    std::uint8_t bytes[3] = {'x', 'x', 'x'};
    std::size_t done = 99;
    errors.push_back(file->Read(bytes, sizeof bytes, done));
    // Copies the whole buffer whatever the read returned, so a failed read can be checked too.
    read_ = std::string(bytes, bytes + sizeof bytes);
    errors.push_back(file->Write(reinterpret_cast<const std::uint8_t*>("ab"), 2));
    bool atEnd = false;
    errors.push_back(file->AtEnd(atEnd));
    errors.push_back(file->Close());
    return errors;
  }

  // Declared before real_, whose initializer uses its path, and so destroyed after it.
  harness::TempDir dir_;
  std::string read_;
  /// The real files, with the directory as the current one and no drive.
  host::PosixFileSystem real_{doubles::GivenDrives(dir_.path()), "test"};
};

TEST_F(FaultHostTest, CountsTheFileOperationsAndTheirPlaces) {
  FaultHost host(real_);
  EXPECT_EQ(Work(host), std::vector<host::DosError>(6, dos_error::kNone));
  ASSERT_EQ(host.operations().size(), 6u);
  const std::vector<FileOperation> kinds{FileOperation::kOpenReadWrite, FileOperation::kSeek,
                                         FileOperation::kRead,          FileOperation::kWrite,
                                         FileOperation::kAtEnd,         FileOperation::kClose};
  // Each is the place before the operation, except the seek's, which is its target. The read of 3
  // moves 4 to 7 and the write of 2 moves 7 to 9, where the end test and the close find it.
  const std::vector<std::uint64_t> positions{0, 4, 4, 7, 9, 9};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(host.operations()[i].operation, kinds[i]) << i;
    EXPECT_EQ(host.operations()[i].path, "data.bin") << i;
    // The open is operation 1, and all later records point back to it.
    EXPECT_EQ(host.operations()[i].openNumber, 1u) << i;
    EXPECT_EQ(host.operations()[i].position, positions[i]) << i;
  }
  EXPECT_EQ(host.operations()[3].data, "ab");
  EXPECT_FALSE(host.faultHit());
  EXPECT_EQ(harness::ReadFileText(dir_ / "DATA.BIN"), "0123456ab9");
}

TEST_F(FaultHostTest, FailsTheChosenOperationAndLeavesTheFileAlone) {
  struct Case {
    std::size_t number;
    host::DosError error;
    std::string file;  ///< DATA.BIN afterwards
    std::string read;  ///< the read buffer afterwards
  };
  for (const Case& c : {
           // With the seek failed, the read takes "012" and the write lands on bytes 3 and 4. With
           // the read failed, the position still goes from 4 to 7, so "ab" replaces "78". With the
           // write failed, the file keeps its bytes.
           Case{2, dos_error::kDeviceFault, "012ab56789", "012"},      // the read and write start at 0
           Case{3, dos_error::kDeviceReadFault, "0123456ab9", "xxx"},  // the read moves on, the buffer stays
           Case{4, dos_error::kDiskFull, "0123456789", "456"},
       }) {
    // An earlier case may have changed the file, and a new host starts counting at 1 again.
    harness::WriteFileBytes(dir_ / "DATA.BIN", std::string_view("0123456789"));
    FaultHost host(real_);
    host.FailOperation(c.number, c.error);
    std::vector<host::DosError> expected(6, dos_error::kNone);
    // Operation numbers start at 1 and the vector at 0. The other five must still succeed, which
    // shows that the fault hits once.
    expected[c.number - 1] = c.error;
    EXPECT_EQ(Work(host), expected) << c.number;
    EXPECT_TRUE(host.faultHit());
    EXPECT_EQ(harness::ReadFileText(dir_ / "DATA.BIN"), c.file) << c.number;
    EXPECT_EQ(read_, c.read) << c.number;
  }
}

TEST_F(FaultHostTest, AFailedOpenOpensNothing) {
  FaultHost host(real_);
  host.FailOperation(1, dos_error::kAccessDenied);
  std::unique_ptr<host::File> file;
  EXPECT_EQ(host.files.OpenReadWrite("data.bin", file), dos_error::kAccessDenied);
  // The pointer stays null because the inner host was not asked to open anything.
  EXPECT_EQ(file, nullptr);
}

TEST_F(FaultHostTest, CapturesTheConsoleAndHandsOutKeys) {
  FaultHost host(real_);
  host.SetKeys("y");
  EXPECT_EQ(host.console.Write("one "), dos_error::kNone);
  EXPECT_EQ(host.console.Write("two\n"), dos_error::kNone);
  EXPECT_EQ(host.output(), "one two\n");
  std::uint8_t key = 0;
  EXPECT_EQ(host.console.ReadKey(key), dos_error::kNone);
  EXPECT_EQ(key, 'y');
  EXPECT_EQ(host.console.ReadKey(key), dos_error::kNone);
  EXPECT_EQ(key, 0);  // end of input
  // Console writes and keys take no number, so they cannot shift which file operation a fault
  // hits.
  EXPECT_TRUE(host.operations().empty());
}

// Checks pairs that fit and pairs that do not, since a wrong empty result would make a sweep
// silently skip a fault.
TEST(FaultErrorTest, EachKindFitsItsOperations) {
  using F = FileOperation;
  EXPECT_EQ(FaultError(FaultKind::kNotFound, F::kOpenReadWrite), dos_error::kFileNotFound);
  // A create is not an open here, so a missing file cannot fail it, while access denied can.
  EXPECT_EQ(FaultError(FaultKind::kNotFound, F::kCreate), std::nullopt);
  EXPECT_EQ(FaultError(FaultKind::kAccessDenied, F::kCreate), dos_error::kAccessDenied);
  EXPECT_EQ(FaultError(FaultKind::kAccessDenied, F::kRead), std::nullopt);
  EXPECT_EQ(FaultError(FaultKind::kDiskFull, F::kWriteLine), dos_error::kDiskFull);
  EXPECT_EQ(FaultError(FaultKind::kDiskFull, F::kClose), std::nullopt);
  EXPECT_EQ(FaultError(FaultKind::kDeviceError, F::kWrite), dos_error::kDeviceWriteFault);
  EXPECT_EQ(FaultError(FaultKind::kDeviceError, F::kReadLine), dos_error::kDeviceReadFault);
  // The end test is neither read nor write and gets the general device error.
  EXPECT_EQ(FaultError(FaultKind::kDeviceError, F::kAtEnd), dos_error::kDeviceFault);
}

}  // namespace
}  // namespace reliability

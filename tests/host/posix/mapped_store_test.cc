#include "host/posix/posix_host_fixture.h"
#include "dos/file_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host::posix_test {
namespace {

/// Stores text over the bytes that stand there now, as the editors do;
/// the record ends with the text unless recordEnd says otherwise.
DosError StoreText(File& file, std::uint64_t position, std::string_view text, std::string_view replaced,
                   std::uint64_t recordEnd = 0) {
  return StoreBytes(file, position, reinterpret_cast<const std::uint8_t*>(text.data()),
                    reinterpret_cast<const std::uint8_t*>(replaced.data()), text.size(),
                    std::max(recordEnd, position + text.size()));
}

TEST_F(SplitTransferTest, AStoreOfAFileThatCannotBeMappedIsPutBackWhenItFailsPartWay) {
  const std::unique_ptr<File> file = OpenRecords();
  calls_.refuseMapping = true;
  calls_.writes = {Step{4}, Step{SIZE_MAX, ENOSPC}};
  EXPECT_EQ(StoreText(*file, 10, "bbbbbbbbbb", "BBBBBBBBBB"), dos_error::kDiskFull);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC");
  EXPECT_EQ(StoreText(*file, 20, "cc", "CC"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAABBBBBBBBBBccCCCCCCCC");
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(SplitTransferTest, AStoreOfARegularFileGoesThroughTheMapping) {
  const std::unique_ptr<File> file = OpenRecords();
  // No write of the system is made, so none can fail.
  calls_.writes = {Step{SIZE_MAX, ENOSPC}};
  EXPECT_EQ(StoreText(*file, 10, "bbbbbbbbbb", "BBBBBBBBBB"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "rec.dat"), "AAAAAAAAAAbbbbbbbbbbCCCCCCCCCC");
  EXPECT_EQ(calls_.writes.size(), 1u);
  EXPECT_EQ(file->Close(), dos_error::kNone);
}

TEST_F(PosixHostTest, AStoreNeverGrowsAFileThatWasCutShort) {
  constexpr std::size_t kPage = 4096;
  const std::string original(3 * kPage, 'a');
  WriteFileBytes(dir_ / "hdr.dat", original);
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 10, "XYZ", "aaa"), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), std::string(original).replace(10, 3, "XYZ"));

  // Another process cuts the file inside its second page. A store that
  // crosses into the page past the end faults there: the record is gone,
  // and the bytes that went in before the fault are put back.
  ASSERT_EQ(truncate((dir_ / "hdr.dat").c_str(), kPage + 3), 0);
  EXPECT_EQ(StoreText(*file, 2 * kPage - 5, "0123456789", "aaaaaaaaaa"), dos_error::kNone);
  // A store past the end inside the last page is taken back, one in a
  // later page faults; neither is an error.
  EXPECT_EQ(StoreText(*file, kPage + 10, "dropped", "aaaaaaa"), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 2 * kPage + 10, "gone", "aaaa"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  std::string expected = original.substr(0, kPage + 3);
  expected.replace(10, 3, "XYZ");
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), expected);
}

TEST_F(PosixHostTest, AStoreCutByTheEndOfTheFileIsPutBack) {
  constexpr std::size_t kPage = 4096;
  WriteFileBytes(dir_ / "hdr.dat", std::string(2 * kPage, 'a'));
  std::unique_ptr<File> file;
  ASSERT_EQ(host().files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, 0, "b", "a"), dos_error::kNone);
  ASSERT_EQ(truncate((dir_ / "hdr.dat").c_str(), kPage - 3), 0);
  // Three bytes land inside the file, three past its end in the same page,
  // then the next page faults.
  EXPECT_EQ(StoreText(*file, kPage - 6, "0123456789", "aaaaaaaaaa"), dos_error::kNone);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  EXPECT_EQ(ReadFileText(dir_ / "hdr.dat"), "b" + std::string(kPage - 4, 'a'));
}

TEST_F(SplitTransferTest, AStoreThatFaultsInsideTheFileIsADeviceErrorAndIsPutBack) {
  constexpr std::size_t kPage = 4096;
  WriteFileBytes(dir_ / "hdr.dat", std::string(3 * kPage, 'a'));
  WriteFileBytes(dir_ / "short.dat", std::string(kPage, 'a'));
  const int shorter = open((dir_ / "short.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(shorter, 0);
  calls_.mapInstead = shorter;
  std::unique_ptr<File> file;
  ASSERT_EQ(fakeHost_.files.OpenReadWrite("hdr.dat", file), dos_error::kNone);
  EXPECT_EQ(StoreText(*file, kPage - 3, "012345", "aaaaaa"), dos_error::kDeviceFault);
  EXPECT_EQ(file->Close(), dos_error::kNone);
  close(shorter);
  EXPECT_EQ(ReadFileText(dir_ / "short.dat"), std::string(kPage, 'a'));
}

}  // namespace
}  // namespace host::posix_test

#include "host/windows/windows_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace host::windows {
namespace {

/// A board folder under the temporary folder, served as drive C:, with the
/// program running in C:\RA.
class WindowsFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    root_ = std::wstring(temp) + L"ratools-board-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\RA").c_str(), nullptr));
    std::array<std::wstring, 26> mapped;
    mapped['C' - 'A'] = root_;
    files_ = std::make_unique<WindowsFileSystem>(DrivesFor(mapped, root_ + L"\\RA"));
  }
  void TearDown() override {
    for (const wchar_t* name : {L"\\RA\\LOG.TXT", L"\\RA\\FDB1.HDR"}) DeleteFileW((root_ + name).c_str());
    RemoveDirectoryW((root_ + L"\\RA").c_str());
    RemoveDirectoryW(root_.c_str());
  }

  void Make(const std::string& dosPath, const std::string& bytes) {
    std::unique_ptr<File> file;
    ASSERT_EQ(files_->Create(dosPath, CreateMode::kTruncate, file), 0);
    ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ASSERT_EQ(file->Close(), 0);
  }

  std::string Contents(const std::string& dosPath) {
    std::unique_ptr<File> file;
    if (files_->OpenRead(dosPath, file) != 0) return "(cannot open)";
    std::string bytes(256, '\0');
    std::size_t done = 0;
    EXPECT_EQ(file->Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), done), 0);
    bytes.resize(done);
    return bytes;
  }

  std::wstring root_;
  std::unique_ptr<WindowsFileSystem> files_;
};

TEST_F(WindowsFileSystemTest, LinesWrittenAndReadBack) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->Create("LOG.TXT", CreateMode::kTruncate, file), 0);
  EXPECT_EQ(file->WriteLine("one"), 0);
  EXPECT_EQ(file->WriteLine("two"), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(file->Close(), dos_error::kFileNotOpen);
  EXPECT_EQ(Contents("c:\\ra\\log.txt"), "one\r\ntwo\r\n");

  ASSERT_EQ(files_->OpenRead("/RA/Log.Txt", file), 0);
  for (const std::string expected : {"one", "two"}) {
    TextLine line;
    EXPECT_EQ(file->ReadLine(255, line), 0);
    EXPECT_EQ(line.text, expected);
    EXPECT_TRUE(line.ended);
  }
  TextLine last;
  EXPECT_EQ(file->ReadLine(255, last), 0);
  EXPECT_TRUE(last.atEnd);
}

TEST_F(WindowsFileSystemTest, AppendCutsAtTheEndOfFileMark) {
  Make("C:\\RA\\LOG.TXT", "a\r\n\x1A\x1A");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenAppend("C:\\RA\\LOG.TXT", file), 0);
  EXPECT_EQ(file->WriteLine("b"), 0);
  file.reset();
  EXPECT_EQ(Contents("C:\\RA\\LOG.TXT"), "a\r\nb\r\n");
}

TEST_F(WindowsFileSystemTest, StoresNeverGrowTheFile) {
  Make("FDB1.HDR", "abcd");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenReadWrite("FDB1.HDR", file), 0);
  const std::uint8_t changed[] = {'X', 'Y'};
  const std::uint8_t before[] = {'b', 'c'};
  EXPECT_EQ(file->Store(1, changed, before, 2), 0);
  EXPECT_EQ(file->Store(3, changed, before, 2), 0);
  EXPECT_EQ(file->Store(9, changed, before, 2), 0);
  file.reset();
  EXPECT_EQ(Contents("FDB1.HDR"), "aXYX");
}

TEST_F(WindowsFileSystemTest, Names) {
  Make("LOG.TXT", "x");
  EXPECT_TRUE(files_->FindFirst("C:\\RA\\*.TXT"));
  EXPECT_TRUE(files_->FindFirst("log.txt"));
  EXPECT_TRUE(files_->FindFirst("C:\\RA"));
  EXPECT_FALSE(files_->FindFirst("C:\\RA\\*.HDR"));
  EXPECT_FALSE(files_->FindFirst("\\\\server\\share\\LOG.TXT"));
  EXPECT_FALSE(files_->FindFirst(""));
  EXPECT_EQ(files_->FullPath("LOG.TXT"), "C:\\RA\\LOG.TXT");
  EXPECT_EQ(files_->FullPath("..\\FILES\\.\\FDB1.HDR"), "C:\\FILES\\FDB1.HDR");
  EXPECT_EQ(files_->FullPath("C:\\RA\\..\\X"), "C:\\RA\\..\\X");
}

TEST_F(WindowsFileSystemTest, NamesThatNameNoFile) {
  std::unique_ptr<File> file;
  const struct {
    std::string dosPath;
    DosError error;
  } cases[] = {
      {"C:\\RA\\MISSING.TXT", 2},
      {"C:\\NO SUCH DIRECTORY\\LOG.TXT", 3},
      {"\\\\server\\share\\LOG.TXT", 3},
      {"\\\\?\\C:\\LOG.TXT", 3},
      {"C:\\RA\\LOG.TXT:stream", 3},
      {"C:\\RA", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files_->OpenRead(c.dosPath, file), c.error) << c.dosPath;
    EXPECT_EQ(file, nullptr) << c.dosPath;
  }
}

TEST_F(WindowsFileSystemTest, APathThatEndsInASeparatorNamesNoFile) {
  Make("C:\\RA\\LOG.TXT", "a\r\n");
  for (const std::string dosPath : {"C:\\RA\\LOG.TXT\\", "C:\\RA\\LOG.TXT/", "LOG.TXT\\\\", "C:\\RA\\", "\\"}) {
    std::unique_ptr<File> file;
    EXPECT_FALSE(files_->FindFirst(dosPath)) << dosPath;
    EXPECT_EQ(files_->OpenRead(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->OpenReadWrite(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->OpenAppend(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->Create(dosPath, CreateMode::kExclusive, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(file, nullptr) << dosPath;
  }
  EXPECT_EQ(Contents("C:\\RA\\LOG.TXT"), "a\r\n");
}

}  // namespace
}  // namespace host::windows

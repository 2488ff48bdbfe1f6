/*
 * Checks OpenFile on real files: the DOS error number that each mode gives for ordinary,
 * read-only, missing and directory paths, and what the open leaves of the bytes. Make fills files
 * by calling CreateFileW directly, so the setup does not rest on the function under test, while
 * Contents reads back through OpenFile itself. Further tests cover new files, two handles open at
 * once and the null device.
 */
#include "host/windows/open.h"

#include <gtest/gtest.h>

#include <string>

namespace host::windows {
namespace {

/// A fresh directory under the temporary folder, removed with its files.
class OpenFileTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The tests of one process share this name, so a directory left behind by one makes
    // CreateDirectoryW fail in the next.
    directory_ = std::wstring(temp) + L"ratools-open-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(directory_.c_str(), nullptr));
  }
  // RemoveDirectoryW takes only an empty directory: a test that makes a file under another name
  // must add it to this list. Names that a test did not use just fail here, unheeded.
  void TearDown() override {
    for (const wchar_t* name : {L"board.dat", L"readonly.dat"}) {
      const std::wstring path = In(name);
      // DeleteFileW refuses a file that is still read-only.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(directory_.c_str());
  }

  std::wstring In(const std::wstring& name) const { return directory_ + L"\\" + name; }

  void Make(const std::wstring& name, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const HANDLE file = CreateFileW(In(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesW(In(name).c_str(), attributes));
  }

  // Reads at most 64 bytes, so longer contents would be compared cut short. The text for a failed
  // open doubles as the expected value of the rows whose file must not come into being.
  std::string Contents(const std::wstring& name) {
    HANDLE file = INVALID_HANDLE_VALUE;
    if (OpenFile(In(name), OpenMode::kRead, file) != dos_error::kNone) return "(cannot open)";
    std::string bytes(64, '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  }

  std::wstring directory_;
};

TEST_F(OpenFileTest, ErrorsByModeAndName) {
  Make(L"board.dat", "records");
  Make(L"readonly.dat", "records", FILE_ATTRIBUTE_READONLY);
  // The rows run in order on the same two files, so a change made by one shows in those after it.
  // The errors are DOS numbers: 2 file not found, 3 path not found, 5 access denied, 80 file
  // exists.
  const struct {
    std::wstring name;
    OpenMode mode;
    DosError error;
    std::string after;  ///< the file's bytes after the open
  } cases[] = {
      {L"board.dat", OpenMode::kRead, 0, "records"},
      {L"board.dat", OpenMode::kReadWrite, 0, "records"},
      {L"board.dat", OpenMode::kCreateExclusive, 80, "records"},
      {L"readonly.dat", OpenMode::kRead, 0, "records"},
      // Refused before anything of the file changes.
      {L"readonly.dat", OpenMode::kReadWrite, 5, "records"},
      {L"readonly.dat", OpenMode::kCreate, 5, "records"},
      {L"readonly.dat", OpenMode::kCreateExclusive, 80, "records"},
      {L"missing.dat", OpenMode::kRead, 2, "(cannot open)"},
      {L"missing.dat", OpenMode::kReadWrite, 2, "(cannot open)"},
      {L"no such directory\\board.dat", OpenMode::kRead, 3, "(cannot open)"},
      {L"no such directory\\board.dat", OpenMode::kCreate, 3, "(cannot open)"},
      {L"", OpenMode::kRead, 5, ""},
      {L"", OpenMode::kReadWrite, 5, ""},
      // Emptied last, as it is opened for a new text.
      {L"board.dat", OpenMode::kCreate, 0, ""},
  };
  for (const auto& c : cases) {
    HANDLE file = INVALID_HANDLE_VALUE;
    // An empty name stands for the directory itself, which has no bytes to compare below.
    const std::wstring path = c.name.empty() ? directory_ : In(c.name);
    EXPECT_EQ(OpenFile(path, c.mode, file), c.error) << std::string(c.name.begin(), c.name.end());
    // A handle comes back exactly when the error is 0.
    EXPECT_EQ(file == INVALID_HANDLE_VALUE, c.error != 0);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!c.name.empty()) {
      EXPECT_EQ(Contents(c.name), c.after) << std::string(c.name.begin(), c.name.end());
    }
  }
}

TEST_F(OpenFileTest, ANewFile) {
  for (const OpenMode mode : {OpenMode::kCreate, OpenMode::kCreateExclusive}) {
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenFile(In(L"board.dat"), mode, file), 0);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ(Contents(L"board.dat"), "new");
    // Without this the second round, kCreateExclusive, would find the file and get error 80.
    DeleteFileW(In(L"board.dat").c_str());
  }
}

TEST_F(OpenFileTest, SharedWithAnotherNode) {
  Make(L"board.dat", "records");
  HANDLE ours = INVALID_HANDLE_VALUE;
  HANDLE theirs = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenFile(In(L"board.dat"), OpenMode::kReadWrite, ours), 0);
  // Both handles are open together: this open fails if the first one does not share reading and
  // writing.
  ASSERT_EQ(OpenFile(In(L"board.dat"), OpenMode::kReadWrite, theirs), 0);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(theirs, "RE", 2, &done, nullptr));
  char bytes[7] = {};
  // Each handle has its own position, so ours still reads from byte 0 and sees the two bytes just
  // written.
  EXPECT_TRUE(ReadFile(ours, bytes, sizeof bytes, &done, nullptr));
  EXPECT_EQ(std::string(bytes, done), "REcords");
  CloseHandle(theirs);
  CloseHandle(ours);
}

TEST(OpenFile, TheNullDeviceIsUsedAsItIs) {
  HANDLE file = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenFile(L"NUL", OpenMode::kReadWrite, file), 0);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
  CloseHandle(file);
}

}  // namespace
}  // namespace host::windows

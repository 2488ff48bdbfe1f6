#include "host/windows/mapped_window.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/file_rules.h"
#include "host/windows/open.h"

namespace host::windows {
namespace {

/// The window under the rules of a store, as a file's only methods.
class WindowFile : public File {
 public:
  WindowFile(MappedWindow& window, HANDLE handle) : window_(window), handle_(handle) {}

  DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::uint64_t recordEnd,
                       MappedStore& store) override {
    window_.Store(handle_, position, data, size, recordEnd, store);
    return dos_error::kNone;
  }
  void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool) override {
    window_.PutBack(position, data, size);
  }
  DosError Seek(std::uint64_t) override { return dos_error::kAccessDenied; }
  DosError Read(std::uint8_t*, std::size_t, std::size_t&) override { return dos_error::kAccessDenied; }
  DosError ReadSome(std::uint8_t*, std::size_t, std::size_t&) override { return dos_error::kAccessDenied; }
  DosError ReadAt(std::uint64_t, std::uint8_t*, std::size_t, std::size_t&) override {
    return dos_error::kAccessDenied;
  }
  DosError Write(const std::uint8_t*, std::size_t) override { return dos_error::kAccessDenied; }
  DosError WriteAt(std::uint64_t, const std::uint8_t*, std::size_t, std::size_t&) override {
    return dos_error::kAccessDenied;
  }
  DosError AtEnd(bool&) override { return dos_error::kAccessDenied; }
  DosError Length(std::optional<std::uint64_t>&) override { return dos_error::kAccessDenied; }
  DosError Truncate(std::uint64_t) override { return dos_error::kAccessDenied; }
  DosError ReadLine(std::size_t, TextLine&) override { return dos_error::kAccessDenied; }
  DosError WriteLine(std::string_view, std::size_t&) override { return dos_error::kAccessDenied; }
  DosError Close() override { return dos_error::kNone; }

 private:
  MappedWindow& window_;
  HANDLE handle_;
};

/// Stores through the window, as the rules of a store do; false when the
/// file has no view, so that nothing was stored.
bool StoreThrough(MappedWindow& window, HANDLE handle, std::uint64_t position, const std::uint8_t* data,
                  const std::uint8_t* replaced, std::size_t size, std::uint64_t recordEnd, DosError& error) {
  WindowFile file(window, handle);
  error = StoreBytes(file, position, data, replaced, size, recordEnd);
  // A file without a view falls to the plain write, which this file refuses.
  if (error != dos_error::kAccessDenied) return true;
  error = dos_error::kNone;
  return false;
}

/// A file in the temporary folder, with our handle and another node's.
class MappedWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    path_ = std::wstring(temp) + L"ratools-mapped-" + std::to_wstring(GetCurrentProcessId()) + L".dat";
  }
  void TearDown() override {
    window_.Drop();
    if (ours_ != INVALID_HANDLE_VALUE) CloseHandle(ours_);
    if (theirs_ != INVALID_HANDLE_VALUE) CloseHandle(theirs_);
    DeleteFileW(path_.c_str());
  }

  void Open(const std::string& bytes) {
    ASSERT_EQ(OpenFile(path_, OpenMode::kCreate, theirs_), 0);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(theirs_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(theirs_);
    ASSERT_EQ(OpenFile(path_, OpenMode::kReadWrite, ours_), 0);
    ASSERT_EQ(OpenFile(path_, OpenMode::kReadWrite, theirs_), 0);
  }

  /// Stores bytes that are a record of their own.
  bool Store(std::uint64_t position, const std::string& bytes) {
    const std::string replaced(bytes.size(), '?');
    DosError error = -1;
    const bool stored =
        StoreThrough(window_, ours_, position, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     reinterpret_cast<const std::uint8_t*>(replaced.data()), bytes.size(), position + bytes.size(),
                     error);
    EXPECT_EQ(error, dos_error::kNone);
    return stored;
  }

  /// The file as the other node reads it.
  std::string Contents() {
    LARGE_INTEGER length{};
    GetFileSizeEx(theirs_, &length);
    std::string bytes(static_cast<std::size_t>(length.QuadPart), '\0');
    OVERLAPPED at{};
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(theirs_, bytes.data(), static_cast<DWORD>(bytes.size()), &read, &at);
    bytes.resize(read);
    return bytes;
  }

  bool Cut(std::uint64_t length) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(theirs_, at, nullptr, FILE_BEGIN) && SetEndOfFile(theirs_);
  }

  /// Cuts the file as a Linux process does, which Wine lets through while
  /// the view is mapped; false where there is no Linux (real Windows).
  bool CutFromLinux(std::uint64_t length) {
    using UnixName = char* (*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return false;
    char* name = unixName(path_.c_str());
    if (name == nullptr) return false;
    std::wstring command = L"Z:\\usr\\bin\\truncate -s " + std::to_wstring(length) + L" ";
    for (const char* c = name; *c != '\0'; ++c) command += static_cast<wchar_t>(*c);
    HeapFree(GetProcessHeap(), 0, name);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine does not wait for a Linux process: the cut is seen when done.
    for (int tries = 0; tries < 1000; ++tries) {
      LARGE_INTEGER now{};
      if (GetFileSizeEx(ours_, &now) && static_cast<std::uint64_t>(now.QuadPart) == length) return true;
      Sleep(10);
    }
    return false;
  }

  std::wstring path_;
  HANDLE ours_ = INVALID_HANDLE_VALUE;
  HANDLE theirs_ = INVALID_HANDLE_VALUE;
  MappedWindow window_;
};

TEST_F(MappedWindowTest, StoresOnlyARecordThatTheFileHoldsWhole) {
  Open("0123456789");
  const struct {
    std::uint64_t position;
    std::string bytes;
    std::string after;
  } cases[] = {
      {2, "ab", "01ab456789"},
      {0, "", "01ab456789"},
      // Cut short by the end, or past it: the record gets nothing, and the
      // file is never longer.
      {8, "XYZ", "01ab456789"},
      {10, "Z", "01ab456789"},
      {70000, "Z", "01ab456789"},
      {9, "!", "01ab45678!"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Store(c.position, c.bytes)) << c.position;
    EXPECT_EQ(Contents(), c.after) << c.position;
  }
}

TEST_F(MappedWindowTest, NoOtherNodeCutsTheFileWhileTheViewIsMapped) {
  Open("0123456789");
  ASSERT_TRUE(Store(0, "R"));
  EXPECT_FALSE(Cut(4));
  EXPECT_EQ(Contents(), "R123456789");
  window_.Drop();
  ASSERT_TRUE(Cut(4));
  // A record that the cut made shorter gets nothing.
  EXPECT_TRUE(Store(2, "abcd"));
  EXPECT_EQ(Contents(), "R123");
  EXPECT_TRUE(Store(2, "ab"));
  EXPECT_EQ(Contents(), "R1ab");
}

// The pages past the new end fault: a record there is gone, which is no
// error, and the part of a record that went in before the fault is put
// back.
TEST_F(MappedWindowTest, AStoreIntoPagesThatLostTheirFileIsTakenBack) {
  constexpr std::size_t kPage = 4096;
  std::string bytes(200'000, '.');
  Open(bytes);
  ASSERT_TRUE(Store(0, "R"));
  if (!CutFromLinux(3 * kPage)) GTEST_SKIP() << "no Linux process can cut the file here";
  const std::string record = "abcd";
  // Told apart from the file's bytes, to see them put back.
  const std::string replaced = "PQRS";
  for (const std::uint64_t position : {std::uint64_t{3 * kPage - 2}, std::uint64_t{150'000}}) {
    DosError error = -1;
    EXPECT_TRUE(StoreThrough(window_, ours_, position, reinterpret_cast<const std::uint8_t*>(record.data()),
                              reinterpret_cast<const std::uint8_t*>(replaced.data()), record.size(),
                              position + record.size(), error));
    EXPECT_EQ(error, dos_error::kNone) << position;
  }
  window_.Drop();
  EXPECT_EQ(Contents(), "R" + std::string(3 * kPage - 3, '.') + "PQ");
}

TEST_F(MappedWindowTest, BytesThatAnotherNodeAppendedAreReached) {
  Open("0123456789");
  ASSERT_TRUE(Store(0, "R"));
  OVERLAPPED end{};
  end.Offset = 10;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(theirs_, "abcdef", 6, &written, &end));
  EXPECT_TRUE(Store(12, "XY"));
  EXPECT_EQ(Contents(), "R123456789abXYef");
}

TEST_F(MappedWindowTest, FarIntoALargeFile) {
  std::string bytes(200'000, '.');
  Open(bytes);
  EXPECT_TRUE(Store(150'000, "far"));
  EXPECT_TRUE(Store(199'998, "ab"));
  bytes.replace(150'000, 3, "far");
  bytes.replace(199'998, 2, "ab");
  EXPECT_EQ(Contents(), bytes);
}

TEST_F(MappedWindowTest, AnEmptyFileStaysEmpty) {
  Open("");
  EXPECT_TRUE(Store(0, "x"));
  EXPECT_EQ(Contents(), "");
}

TEST(MappedWindow, ADeviceHasNoView) {
  HANDLE device = INVALID_HANDLE_VALUE;
  ASSERT_EQ(OpenFile(L"NUL", OpenMode::kReadWrite, device), 0);
  MappedWindow window;
  const std::uint8_t byte = 'x';
  DosError error = -1;
  EXPECT_FALSE(StoreThrough(window, device, 0, &byte, &byte, 1, 1, error));
  CloseHandle(device);
}

}  // namespace
}  // namespace host::windows

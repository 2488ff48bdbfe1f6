#include "host/windows/windows_host.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boardgen/boardgen.h"
#include "diag/report.h"
#include "dos/file_rules.h"
#include "doubles/captured_console.h"
#include "doubles/fixed_process.h"
#include "harness/line_file.h"

namespace host::windows {
namespace {

/// One write to the watched file as a test scripts it: what another
/// process does just before it, and how much of it goes in.
struct ScriptedWrite {
  std::function<void()> meanwhile;
  DWORD atMost = MAXDWORD;
  bool diskFull = false;  ///< fails with nothing stored, as on a full disk
};

/// The system's own calls, except that the writes to one file play the
/// scripted steps in turn; the writes after them are the system's.
class WatchingCalls : public SystemCalls {
 public:
  explicit WatchingCalls(std::wstring watched) : watched_(std::move(watched)) {}

  BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* moved, OVERLAPPED* at) override {
    if (writes.empty() || !IsWatched(file)) return SystemCalls::WriteFile(file, data, size, moved, at);
    const ScriptedWrite step = writes.front();
    writes.pop_front();
    if (step.meanwhile) step.meanwhile();
    if (step.diskFull) {
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    return SystemCalls::WriteFile(file, data, std::min(size, step.atMost), moved, at);
  }

  std::deque<ScriptedWrite> writes;

 private:
  /// The same file as the watched path: same volume, same file index.
  bool IsWatched(HANDLE file) const {
    const HANDLE other = ::CreateFileW(watched_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION mine{};
    BY_HANDLE_FILE_INFORMATION theirs{};
    const bool same = GetFileInformationByHandle(file, &mine) && GetFileInformationByHandle(other, &theirs) &&
                      mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
                      mine.nFileIndexHigh == theirs.nFileIndexHigh && mine.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle(other);
    return same;
  }

  std::wstring watched_;
};

/// Runs another node's process, which appends each of lines to the file
/// at path, and waits until it has ended.
void OtherNodeAppends(const std::wstring& path, const std::vector<std::string>& lines) {
  std::wstring program(MAX_PATH, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  program = program.substr(0, program.find_last_of(L'\\') + 1) + L"windows_other_node.exe";
  std::wstring command = L"\"" + program + L"\" \"" + path + L"\"";
  for (const std::string& line : lines) command += L" \"" + std::wstring(line.begin(), line.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
}

/// Removes a directory and all below it, at any depth.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveTree(path + L"\\" + name);
      } else {
        DeleteFileW((path + L"\\" + name).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path.c_str());
}

constexpr std::string_view kEarlierEntry = "> 04-Jan 23:59:59 RA01 An earlier entry";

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
    files_ = std::make_unique<WindowsFileSystem>(Drives());
  }
  void TearDown() override { RemoveTree(L"\\\\?\\" + root_); }

  /// A directory search that must not fail: whether it found the name.
  bool Found(const std::string& dosPath) {
    bool found = false;
    EXPECT_EQ(files_->FindFirst(dosPath, found), 0) << dosPath;
    return found;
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
    std::string bytes(4096, '\0');
    std::size_t done = 0;
    EXPECT_EQ(file->Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), done), 0);
    bytes.resize(done);
    return bytes;
  }

  /// The board folder as drive C:, with C:\RA the current directory.
  WindowsDrives Drives() const {
    std::array<std::wstring, 26> mapped;
    mapped['C' - 'A'] = root_;
    return DrivesFor(mapped, root_ + L"\\RA");
  }

  /// The host path of a file in C:\RA.
  std::wstring InRa(std::wstring_view name) const { return root_ + L"\\RA\\" + std::wstring(name); }

  std::wstring root_;
  std::unique_ptr<WindowsFileSystem> files_;
};

TEST_F(WindowsFileSystemTest, LinesWrittenAndReadBack) {
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->Create("LOG.TXT", CreateMode::kTruncate, file), 0);
  std::size_t stored = 0;
  EXPECT_EQ(file->WriteLine("one", stored), 0);
  EXPECT_EQ(file->WriteLine("two", stored), 0);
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
  {
    harness::LineFile file;
    ASSERT_EQ(file.OpenAppend(*files_, "C:\\RA\\LOG.TXT"), 0);
    EXPECT_EQ(file.WriteLine("b"), 0);
  }
  EXPECT_EQ(Contents("C:\\RA\\LOG.TXT"), "a\r\nb\r\n");
}

TEST_F(WindowsFileSystemTest, StoresNeverGrowTheFile) {
  Make("FDB1.HDR", "abcd");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenReadWrite("FDB1.HDR", file), 0);
  const std::uint8_t changed[] = {'X', 'Y'};
  const std::uint8_t before[] = {'b', 'c'};
  EXPECT_EQ(StoreBytes(*file, 1, changed, before, 2, 3), 0);
  // A record that the file does not hold whole gets nothing.
  EXPECT_EQ(StoreBytes(*file, 2, changed, before, 2, 5), 0);
  EXPECT_EQ(StoreBytes(*file, 9, changed, before, 2, 11), 0);
  // Nor by a plain write.
  EXPECT_EQ(StoreBytesByWrite(*file, 3, changed, before, 1, 5), 0);
  EXPECT_EQ(StoreBytesByWrite(*file, 3, changed, before, 1, 4), 0);
  file.reset();
  EXPECT_EQ(Contents("FDB1.HDR"), "aXYX");
}

TEST_F(WindowsFileSystemTest, Names) {
  Make("LOG.TXT", "x");
  EXPECT_TRUE(Found("C:\\RA\\*.TXT"));
  EXPECT_TRUE(Found("log.txt"));
  EXPECT_TRUE(Found("C:\\RA"));
  EXPECT_FALSE(Found("C:\\RA\\*.HDR"));
  EXPECT_FALSE(Found("\\\\server\\share\\LOG.TXT"));
  EXPECT_FALSE(Found(""));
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

TEST_F(WindowsFileSystemTest, AnotherNodesLinesAppendedMeanwhileStayWhole) {
  // Three areas whose header files hold no record: bbsdiag logs each.
  const std::string ra = std::filesystem::path(root_ + L"\\RA").string();
  const boardgen::Area empty{.name = "Uploads", .path = "C:\\FILES\\", .entries = {}};
  boardgen::WriteBoard(ra, ra + "\\FDB",
                       {.systemName = "Harbour Light BBS", .sysopName = "Sam Operator",
                        .logFileName = "C:\\RA\\RA.LOG", .logStyle = 0, .fileBasePath = "C:\\RA\\FDB\\"},
                       {empty, empty, empty});
  boardgen::WriteFile(ra + "\\MODEM.RA", boardgen::StatusRecord(boardgen::FileKind::kModem));
  Make("C:\\RA\\RA.LOG", std::string(kEarlierEntry) + "\r\n");
  // The other node appends just before each of bbsdiag's writes to the
  // log, after bbsdiag has found the log's end.
  WatchingCalls calls(InRa(L"RA.LOG"));
  std::vector<std::string> others;
  for (int node = 2; node <= 5; ++node) {
    others.push_back("> 05-Jan 09:07:0" + std::to_string(node) + " RA0" + std::to_string(node) + " Sent mail");
    calls.writes.push_back({[&, node] { OtherNodeAppends(InRa(L"RA.LOG"), {others[node - 2]}); }});
  }
  WindowsFileSystem files(Drives(), calls);
  doubles::CapturedConsole console;
  doubles::FixedProcess process;
  process.environment["RA"] = "C:\\RA";
  process.now = {1993, 1, 5, 2, 9, 7, 3};
  Host host{files, console, process};
  EXPECT_EQ(diag::RunBbsdiag(host), 0) << console.output;
  EXPECT_TRUE(calls.writes.empty());

  const std::string entry = "> 05-Jan 09:07:03 RA00 Area empty?";
  const std::vector<std::string> lines{std::string(kEarlierEntry), others[0], " ", others[1], entry, others[2],
                                       entry, others[3], entry};
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(Contents("C:\\RA\\RA.LOG"), expected);
}

TEST_F(WindowsFileSystemTest, AFullDiskTakesBackThePartOfALineUnlessAnotherNodeAppended) {
  const std::string log = std::string(kEarlierEntry) + "\r\n";
  const std::string other = "> 05-Jan 09:07:03 RA02 Sent mail\r\n";
  const auto otherNodeAppends = [&] { OtherNodeAppends(InRa(L"LOG.TXT"), {other.substr(0, other.size() - 2)}); };
  // The line's first 5 bytes go in, then the disk is full.
  const struct {
    std::function<void()> beforeThePart;
    std::function<void()> beforeTheFailure;
    std::string after;
  } cases[] = {
      {nullptr, nullptr, log},
      // The other node's line, appended after the end was read, comes
      // first; the part stays behind it, as the end has moved.
      {otherNodeAppends, nullptr, log + other + "> 05-"},
      {nullptr, otherNodeAppends, log + "> 05-" + other},
  };
  for (const auto& c : cases) {
    Make("LOG.TXT", log);
    WatchingCalls calls(InRa(L"LOG.TXT"));
    WindowsFileSystem files(Drives(), calls);
    harness::LineFile file;
    ASSERT_EQ(file.OpenAppend(files, "LOG.TXT"), 0);
    calls.writes = {{c.beforeThePart, 5}, {c.beforeTheFailure, MAXDWORD, true}};
    EXPECT_EQ(file.WriteLine("> 05-Jan 09:07:03 RA01 Area empty?"), dos_error::kDiskFull);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(Contents("LOG.TXT"), c.after);
  }
}

TEST_F(WindowsFileSystemTest, APathThatEndsInASeparatorNamesNoFile) {
  Make("C:\\RA\\LOG.TXT", "a\r\n");
  for (const std::string dosPath : {"C:\\RA\\LOG.TXT\\", "C:\\RA\\LOG.TXT/", "LOG.TXT\\\\", "C:\\RA\\", "\\"}) {
    std::unique_ptr<File> file;
    EXPECT_FALSE(Found(dosPath)) << dosPath;
    EXPECT_EQ(files_->OpenRead(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->OpenReadWrite(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->OpenAppend(dosPath, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(files_->Create(dosPath, CreateMode::kExclusive, file), dos_error::kPathNotFound) << dosPath;
    EXPECT_EQ(file, nullptr) << dosPath;
  }
  EXPECT_EQ(Contents("C:\\RA\\LOG.TXT"), "a\r\n");
}

/// The system's calls, except that a name longer than MAX_PATH is refused
/// unless it has the "\\?\" form, as on a Windows without long paths
/// (Wine takes any length).
class ShortPathCalls : public SystemCalls {
 public:
  HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override {
    if (TooLong(path)) return INVALID_HANDLE_VALUE;
    return SystemCalls::CreateFileW(path, access, share, disposition, flags);
  }
  HANDLE FindFirstFileW(const wchar_t* path, WIN32_FIND_DATAW* found) override {
    if (TooLong(path)) return INVALID_HANDLE_VALUE;
    return SystemCalls::FindFirstFileW(path, found);
  }

 private:
  static bool TooLong(std::wstring_view path) {
    if (path.size() < MAX_PATH || path.starts_with(L"\\\\?\\")) return false;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return true;
  }
};

TEST_F(WindowsFileSystemTest, ADosPathOf255CharactersOnADeepMapping) {
  // The mapped directory alone takes most of MAX_PATH.
  std::wstring deep = root_;
  while (deep.size() < 200) {
    deep += L"\\" + std::wstring(30, L'D');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  }
  std::array<std::wstring, 26> mapped;
  mapped['C' - 'A'] = deep;
  ShortPathCalls calls;
  files_ = std::make_unique<WindowsFileSystem>(DrivesFor(mapped, root_), calls);
  std::string dosPath = "C:";
  std::wstring host = deep;
  while (dosPath.size() < 240) {
    dosPath += "\\DIRECTRY.EXT";
    host += L"\\DIRECTRY.EXT";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + host).c_str(), nullptr));
  }
  dosPath += "\\" + std::string(255 - dosPath.size() - 1, 'N');
  ASSERT_EQ(dosPath.size(), 255u);
  ASSERT_GT(host.size() + 16, std::size_t{MAX_PATH});

  Make(dosPath, "a\r\n");
  EXPECT_TRUE(Found(dosPath));
  EXPECT_EQ(Contents(dosPath), "a\r\n");
  std::unique_ptr<File> file;
  ASSERT_EQ(files_->OpenAppend(dosPath, file), 0);
  std::size_t stored = 0;
  ASSERT_EQ(file->WriteLine("b", stored), 0);
  ASSERT_EQ(file->Close(), 0);
  EXPECT_EQ(Contents(dosPath), "a\r\nb\r\n");
}

}  // namespace
}  // namespace host::windows

#include "host/windows/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace host::windows {
namespace {

std::string Shown(const std::optional<std::wstring>& path) {
  return path ? std::string(path->begin(), path->end()) : "(no file)";
}

std::array<std::wstring, 26> Mapped(char letter, std::wstring directory) {
  std::array<std::wstring, 26> mapped;
  mapped[letter - 'A'] = std::move(directory);
  return mapped;
}

TEST(WindowsPath, OnAMappedDrive) {
  // The emulator serves D:\retro\bbs as C:; the program runs in C:\RA.
  const WindowsDrives drives = DrivesFor(Mapped('C', L"D:\\retro\\bbs"), L"D:\\retro\\bbs\\RA");
  ASSERT_EQ(drives.currentDrive, 'C');
  const struct {
    std::string dos;
    std::optional<std::wstring> windows;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", L"D:\\retro\\bbs\\RA\\CONFIG.RA"},
      {"c:/ra/files.ra", L"D:\\retro\\bbs\\ra\\files.ra"},
      {"CONFIG.RA", L"D:\\retro\\bbs\\RA\\CONFIG.RA"},
      {"C:CONFIG.RA", L"D:\\retro\\bbs\\RA\\CONFIG.RA"},
      {"\\FILES\\FDB1.HDR", L"D:\\retro\\bbs\\FILES\\FDB1.HDR"},
      {"/FILES/*.HDR", L"D:\\retro\\bbs\\FILES\\*.HDR"},
      {"..\\FILES\\.\\FDB1.HDR", L"D:\\retro\\bbs\\FILES\\FDB1.HDR"},
      // ".." never climbs above the drive's root.
      {"..\\..\\..\\WINDOWS\\WIN.INI", L"D:\\retro\\bbs\\WINDOWS\\WIN.INI"},
      {"C:\\..\\..\\x", L"D:\\retro\\bbs\\x"},
      // ".." at the end names a directory, never a file.
      {"C:\\..\\..", std::nullopt},
      // The empty name after a last separator is no file.
      {"C:\\", std::nullopt},
      {"C:\\RA\\CONFIG.RA\\", std::nullopt},
      // Windows would drop the dots and blanks at the end of a name.
      {"C:\\RA\\FILES.RA...", std::nullopt},
      {"C:\\RA\\FILES.RA  ", std::nullopt},
      {"C:\\RA.\\FILES.RA", std::nullopt},
      {"C:/RA/CONFIG.RA/", std::nullopt},
      {"\\", std::nullopt},
      {"", L"D:\\retro\\bbs\\RA"},
      {"\\\\SERVER\\SHARE\\X", std::nullopt},
      {"//SERVER/SHARE", std::nullopt},
      {"\\\\?\\C:\\RA\\CONFIG.RA", std::nullopt},
      {"\\\\.\\PHYSICALDRIVE0", std::nullopt},
      {"CONFIG.RA:secret", std::nullopt},
      {"C:\\RA\\CONFIG.RA::$DATA", std::nullopt},
      {"1:\\RA", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(WindowsPath(c.dos, drives)), Shown(c.windows)) << c.dos;
}

TEST(WindowsPath, OnRealDrives) {
  const WindowsDrives drives = DrivesFor({}, L"E:\\bbs\\RA");
  ASSERT_EQ(drives.currentDrive, 'E');
  const struct {
    std::string dos;
    std::wstring windows;
  } cases[] = {
      {"CONFIG.RA", L"E:\\bbs\\RA\\CONFIG.RA"},
      {"\\RA", L"E:\\RA"},
      {"..\\..\\..\\x", L"E:\\x"},
      {"E:", L"E:\\bbs\\RA"},
      // Another drive's current directory is not known: its root is used.
      {"F:FILES\\FDB1.HDR", L"F:\\FILES\\FDB1.HDR"},
      {"F:", L"F:\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(WindowsPath(c.dos, drives)), Shown(c.windows)) << c.dos;
}

TEST(WindowsPath, NamesInTheCodePage) {
  const WindowsDrives drives = DrivesFor(Mapped('C', L"D:\\Bj\u00F6rn's BBS"), L"d:\\bj\u00D6RN'S bbs");
  ASSERT_EQ(drives.currentDrive, 'C');
  EXPECT_EQ(WindowsPath("M\x81LLER\\\xE1.TXT", drives), L"D:\\Bj\u00F6rn's BBS\\M\u00FCLLER\\\u00DF.TXT");
}

TEST(DrivesFor, TheLongestMappedDirectoryHoldingTheCurrentOne) {
  std::array<std::wstring, 26> mapped;
  mapped['C' - 'A'] = L"D:\\retro";
  mapped['E' - 'A'] = L"d:\\RETRO\\bbs\\";
  mapped['F' - 'A'] = L"D:\\retro\\bb";
  const WindowsDrives drives = DrivesFor(mapped, L"D:\\retro\\bbs\\RA\\NODE1");
  EXPECT_EQ(drives.currentDrive, 'E');
  EXPECT_EQ(drives.currentComponents, (std::vector<std::string>{"RA", "NODE1"}));
  EXPECT_EQ(Shown(WindowsPath("..\\CONFIG.RA", drives)), Shown(L"d:\\RETRO\\bbs\\RA\\CONFIG.RA"));
}

TEST(DrivesFor, MappedDirectoriesAndTheCurrentOneComparedWithTheirLinksFollowed) {
  // D:\\link is a junction to D:\\retro\\bbs; E:\\ cannot be opened.
  const FinalDirectory final = [](const std::wstring& directory) -> std::optional<std::wstring> {
    if (directory.starts_with(L"E:")) return std::nullopt;
    if (directory.starts_with(L"D:\\link")) return L"D:\\retro\\bbs" + directory.substr(7);
    return directory;
  };
  const struct {
    std::wstring mapping;
    std::wstring current;
    std::optional<char> drive;
    std::vector<std::string> components;
  } cases[] = {
      {L"D:\\link", L"D:\\retro\\bbs\\RA", 'C', {"RA"}},
      {L"D:\\retro\\bbs", L"D:\\link\\RA", 'C', {"RA"}},
      {L"D:\\link\\", L"D:\\link", 'C', {}},
      {L"E:\\bbs", L"E:\\bbs\\RA", 'C', {"RA"}},
      // Not below the mapping: the current directory's own drive.
      {L"D:\\link", L"D:\\retro\\other", 'D', {"retro", "other"}},
  };
  for (const auto& c : cases) {
    const WindowsDrives drives = DrivesFor(Mapped('C', c.mapping), c.current, BuiltInCodePage(), final);
    EXPECT_EQ(drives.currentDrive, c.drive) << Shown(c.mapping) << " " << Shown(c.current);
    EXPECT_EQ(drives.currentComponents, c.components) << Shown(c.mapping) << " " << Shown(c.current);
  }
  // Paths still go through the mapping as it is written.
  const WindowsDrives drives = DrivesFor(Mapped('C', L"D:\\link"), L"D:\\retro\\bbs\\RA", BuiltInCodePage(), final);
  EXPECT_EQ(Shown(WindowsPath("CONFIG.RA", drives)), Shown(L"D:\\link\\RA\\CONFIG.RA"));
}

TEST(DrivesFor, NoCurrentDrive) {
  const struct {
    std::wstring current;
  } cases[] = {
      // A network share has no drive letter.
      {L"\\\\server\\share\\bbs"},
      // Drive D's letter is taken by a mapping elsewhere.
      {L"D:\\other"},
  };
  for (const auto& c : cases) {
    const WindowsDrives drives = DrivesFor(Mapped('D', L"E:\\bbs"), c.current);
    EXPECT_EQ(drives.currentDrive, std::nullopt);
    EXPECT_EQ(Shown(WindowsPath("CONFIG.RA", drives)), "(no file)");
    EXPECT_EQ(Shown(WindowsPath("\\RA", drives)), "(no file)");
    EXPECT_EQ(Shown(WindowsPath("D:\\RA", drives)), Shown(L"E:\\bbs\\RA"));
    EXPECT_EQ(Shown(WindowsPath("C:\\RA", drives)), Shown(L"C:\\RA"));
    // A root in a path from the board's files is the system directory's drive.
    EXPECT_EQ(Shown(WindowsPath(DosPath::FromBoard("\\RA\\FDB", "D:\\RA"), drives)), Shown(L"E:\\bbs\\RA\\FDB"));
    EXPECT_EQ(Shown(WindowsPath(DosPath::FromBoard("/RA/FDB", "C:\\RA"), drives)), Shown(L"C:\\RA\\FDB"));
    EXPECT_EQ(Shown(WindowsPath(DosPath::FromBoard("\\RA\\FDB", "\\\\server\\RA"), drives)), "(no file)");
    EXPECT_EQ(Shown(WindowsPath(DosPath::FromBoard("FDB", "D:\\RA"), drives)), "(no file)");
  }
}

TEST(LongPathForm, TheFullPathBehindTheLongPathPrefix) {
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(length, 2u);
  const std::wstring here(current, length);
  const struct {
    std::wstring path;
    std::wstring form;
  } cases[] = {
      {L"C:\\RA\\CONFIG.RA", L"\\\\?\\C:\\RA\\CONFIG.RA"},
      {L"C:/RA/./FDB/../CONFIG.RA", L"\\\\?\\C:\\RA\\CONFIG.RA"},
      // Windows drops the dots and blanks that end a name, and so does the full path.
      {L"C:\\RA\\CONFIG. ", L"\\\\?\\C:\\RA\\CONFIG"},
      {L"\\\\server\\share\\RA", L"\\\\?\\UNC\\server\\share\\RA"},
      {L"\\\\?\\C:\\RA", L"\\\\?\\C:\\RA"},
      {L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {L"bbs\\RA", L"\\\\?\\" + here + (here.back() == L'\\' ? L"" : L"\\") + L"bbs\\RA"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(LongPathForm(c.path)), Shown(c.form)) << Shown(c.path);
}

}  // namespace
}  // namespace host::windows

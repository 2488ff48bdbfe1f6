/*
 * Checks the translation of Windows error codes into the DOS codes the programs report. A table
 * fixes the mapping code by code, and one real failed open confirms it with a code set by the
 * system.
 */
#include "host/windows/dos_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace host::windows {
namespace {

// Some codes keep their number, such as sharing violation 32, while device errors move up by 131:
// write protect 19 becomes 150. Codes without a counterpart fall back to 31, yet Windows' own 31,
// ERROR_GEN_FAILURE, becomes 162.
TEST(DosErrorFromWindows, Table) {
  const struct {
    DWORD code;
    DosError dos;
  } cases[] = {
      {ERROR_SUCCESS, 0},
      {ERROR_INVALID_FUNCTION, 1},
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_INVALID_HANDLE, 6},
      {ERROR_NOT_ENOUGH_MEMORY, 8},
      {ERROR_OUTOFMEMORY, 8},
      {ERROR_INVALID_DRIVE, 15},
      {ERROR_NO_MORE_FILES, 18},
      {ERROR_WRITE_PROTECT, 150},
      {ERROR_NOT_READY, 152},
      {ERROR_CRC, 154},
      {ERROR_WRITE_FAULT, 160},
      {ERROR_READ_FAULT, 161},
      {ERROR_GEN_FAILURE, 162},
      {ERROR_SHARING_VIOLATION, 32},
      {ERROR_LOCK_VIOLATION, 33},
      {ERROR_HANDLE_EOF, 100},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_DISK_FULL, 101},
      {ERROR_FILE_EXISTS, 80},
      {ERROR_ALREADY_EXISTS, 80},
      {ERROR_INVALID_PARAMETER, 87},
      {ERROR_BAD_NETPATH, 3},
      {ERROR_INVALID_NAME, 3},
      {ERROR_BAD_PATHNAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_DIRECTORY, 3},
      // Codes with no DOS counterpart.
      {ERROR_NOT_SUPPORTED, 31},
      {ERROR_BROKEN_PIPE, 31},
      {ERROR_OPERATION_ABORTED, 31},
      {ERROR_NO_SYSTEM_RESOURCES, 31},
      {0xFFFFFFFF, 31},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromWindows(c.code), c.dos) << "code " << c.code;
}

TEST(DosErrorFromWindows, FromTheSystem) {
  const HANDLE missing = CreateFileW(L"C:\\no such directory\\file", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_EQ(missing, INVALID_HANDLE_VALUE);
  // A missing directory gives path not found, 3, rather than file not found, 2. The last error is
  // read before another system call can overwrite it.
  EXPECT_EQ(DosErrorFromWindows(GetLastError()), 3);
}

}  // namespace
}  // namespace host::windows

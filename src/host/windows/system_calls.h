// The Win32 calls under the Windows host's files, as a table that tests
// replace.
#pragma once

#include <windows.h>

namespace host::windows {

/// The raw Win32 calls underneath the files, so that tests can split the
/// transfers, make them fail, let another process act at the moment of
/// one, or refuse names as a system without long paths does. Each does by
/// default what the Win32 function of its name does.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  /// As ReadFile, at the offset that at holds.
  virtual BOOL ReadFile(HANDLE file, void* data, DWORD size, DWORD* moved, OVERLAPPED* at);
  /// As WriteFile: at the offset that at holds, at the file's end when
  /// both its offsets are 0xFFFFFFFF, at the handle's position without at.
  virtual BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* moved, OVERLAPPED* at);
  /// As CreateFileW, without security attributes or a template.
  virtual HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  /// As FindFirstFileW.
  virtual HANDLE FindFirstFileW(const wchar_t* path, WIN32_FIND_DATAW* found);
};

/// The system's own calls.
SystemCalls& RealSystemCalls();

}  // namespace host::windows

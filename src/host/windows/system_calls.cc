/*
 * Forwards each call to the Win32 function of the same name, with the leading :: choosing the
 * global function over the member.
 */
#include "host/windows/system_calls.h"

namespace host::windows {

BOOL SystemCalls::ReadFile(HANDLE file, void* data, DWORD size, DWORD* moved, OVERLAPPED* at) {
  return ::ReadFile(file, data, size, moved, at);
}

BOOL SystemCalls::WriteFile(HANDLE file, const void* data, DWORD size, DWORD* moved, OVERLAPPED* at) {
  return ::WriteFile(file, data, size, moved, at);
}

HANDLE SystemCalls::CreateFileW(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

HANDLE SystemCalls::FindFirstFileW(const wchar_t* path, WIN32_FIND_DATAW* found) {
  return ::FindFirstFileW(path, found);
}

SystemCalls& RealSystemCalls() {
  // Built at the first call, so it is ready even for an object that is constructed before main.
  static SystemCalls calls;
  return calls;
}

}  // namespace host::windows

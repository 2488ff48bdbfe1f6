// Another node of the board, for the tests: appends each text after the
// file's path as one line, CR LF ended, to that file, each in one write at
// the end, as a node writes its system log. Exit 0 when all went in.
//   windows_other_node PATH TEXT...
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const HANDLE file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  int status = 0;
  for (int i = 2; i < argc && status == 0; ++i) {
    const std::string line = std::string(argv[i]) + "\r\n";
    DWORD written = 0;
    const LARGE_INTEGER none{};
    if (!SetFilePointerEx(file, none, nullptr, FILE_END) ||
        !WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) || written != line.size()) {
      status = 1;
    }
  }
  CloseHandle(file);
  return status;
}

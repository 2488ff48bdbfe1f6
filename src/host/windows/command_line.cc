#include "host/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "host/windows/utf16.h"

namespace host::windows {
namespace {

struct FreeLocal {
  void operator()(wchar_t** block) const { LocalFree(block); }
};

}  // namespace

CodePageParameters ParametersFromCommandLine(std::wstring_view commandLine, const CodePage& page) {
  std::vector<std::string> typed;
  // An empty line would be read as the path of the running program.
  if (commandLine.empty()) return {};
  const std::wstring line(commandLine);
  int count = 0;
  const std::unique_ptr<wchar_t*[], FreeLocal> words(CommandLineToArgvW(line.c_str(), &count));
  if (!words) return {};
  for (int i = 1; i < count; ++i) typed.push_back(Utf16ToUtf8(words[i]));
  return ParametersFromUtf8(typed, page);
}

}  // namespace host::windows

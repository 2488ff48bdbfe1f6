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

std::vector<std::string> ParametersFromCommandLine(std::wstring_view commandLine) {
  std::vector<std::string> parameters;
  // An empty line would be read as the path of the running program.
  if (commandLine.empty()) return parameters;
  const std::wstring line(commandLine);
  int count = 0;
  const std::unique_ptr<wchar_t*[], FreeLocal> words(CommandLineToArgvW(line.c_str(), &count));
  if (!words) return parameters;
  for (int i = 1; i < count; ++i) parameters.push_back(Utf16ToCp437(words[i]));
  return parameters;
}

}  // namespace host::windows

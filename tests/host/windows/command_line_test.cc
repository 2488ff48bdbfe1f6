#include "host/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::windows {
namespace {

TEST(ParametersFromCommandLine, SplitByTheWindowsRules) {
  const struct {
    std::wstring line;
    std::vector<std::string> parameters;
  } cases[] = {
      {L"ownertag.exe", {}},
      {L"ownertag.exe   ", {}},
      {L"", {}},
      {L"ownertag.exe /U:Lou Draper", {"/U:Lou", "Draper"}},
      {L"\"C:\\Program Files\\ra\\tag_wipe.exe\" /N \"Lou Draper\"", {"/N", "Lou Draper"}},
      {L"bbsdiag a\"b c\"d", {"ab cd"}},
      {L"bbsdiag \"a\\\"b\"", {"a\"b"}},
      {L"bbsdiag a\\\\\"b c\"", {"a\\b c"}},
      {L"bbsdiag C:\\RA\\ \"\"", {"C:\\RA\\", ""}},
      {L"bbsdiag\t/?", {"/?"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParametersFromCommandLine(c.line), c.parameters) << std::string(c.line.begin(), c.line.end());
  }
}

TEST(ParametersFromCommandLine, InTheCodePage) {
  EXPECT_EQ(ParametersFromCommandLine(L"ownertag /U:Zo\u00EB M\u00FCller"),
            (std::vector<std::string>{"/U:Zo\x89", "M\x81ller"}));
  EXPECT_EQ(ParametersFromCommandLine(L"ownertag \u65E5\u672C \U0001F600"), (std::vector<std::string>{"??", "?"}));
}

TEST(ParametersFromCommandLine, LongParametersStayWhole) {
  // The programs cut a parameter to 255 themselves.
  const std::wstring name(300, L'x');
  EXPECT_EQ(ParametersFromCommandLine(L"ownertag " + name), std::vector<std::string>{std::string(300, 'x')});
}

}  // namespace
}  // namespace host::windows

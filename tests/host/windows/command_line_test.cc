/*
 * Checks how a raw wide command line becomes parameter bytes in a DOS code page. The line is split
 * first, with the program name dropped, and each parameter is then converted. A parameter that
 * cannot be converted is reported through unfit.
 */
#include "host/windows/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/codepage.h"

namespace host::windows {
namespace {

// Two backslashes before a quote give one backslash and the quote still groups, so a\\"b c"
// becomes a\b c. Backslashes elsewhere stay as typed, and "" yields an empty parameter.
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
    EXPECT_EQ(ParametersFromCommandLine(c.line).bytes, c.parameters) << std::string(c.line.begin(), c.line.end());
  }
}

TEST(ParametersFromCommandLine, InTheCodePage) {
  const CodePageParameters fit = ParametersFromCommandLine(L"ownertag /U:Zo\u00EB M\u00FCller");
  EXPECT_EQ(fit.bytes, (std::vector<std::string>{"/U:Zo\x89", "M\x81ller"}));
  EXPECT_FALSE(fit.unfit);
  // A character that the page does not have: the parameter is named, as typed.
  const CodePageParameters unfit = ParametersFromCommandLine(L"ownertag /A:3 \u65E5\u672C \U0001F600");
  ASSERT_TRUE(unfit.unfit);
  // Positions count from 1 without the program name: /A:3 is 1. Two parameters do not fit here,
  // and the first is the one reported.
  EXPECT_EQ(unfit.unfit->position, 2u);
  EXPECT_EQ(unfit.unfit->typed, "\u65E5\u672C");
  const CodePage cp866 = *SystemCodePage(866);
  EXPECT_EQ(ParametersFromCommandLine(L"ownertag /U:\u0418\u0432\u0430\u043D", cp866).bytes,
            std::vector<std::string>{"/U:\x88\xA2\xA0\xAD"});
}

TEST(ParametersFromCommandLine, LongParametersStayWhole) {
  // The programs cut a parameter to 255 themselves.
  const std::wstring name(300, L'x');
  EXPECT_EQ(ParametersFromCommandLine(L"ownertag " + name).bytes, std::vector<std::string>{std::string(300, 'x')});
}

}  // namespace
}  // namespace host::windows

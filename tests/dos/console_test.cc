#include "dos/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "dos/runtime.h"
#include "host/posix/posix_host.h"
#include "doubles/captured_console.h"

namespace host {
namespace {

char kProgramName[] = "host_tests";
char* kNoParameters[] = {kProgramName, nullptr};

/// What the console writes to, as the test chooses it.
enum class Output { kPipe, kScreen, kSilentTerminal };

/// A captured console of the kind the test chooses.
class ChosenConsole : public doubles::CapturedConsole {
 public:
  ChosenConsole(Output output, Charset charset) : output_(output), charset_(charset) {}

  bool IsTerminal() override { return output_ != Output::kPipe; }
  /// Only a screen answers; a silent terminal is a slow link or one that
  /// is not the controlling terminal.
  std::optional<int> QueryCursorRow() override {
    ++queries;
    return output_ == Output::kScreen ? std::optional<int>(1) : std::nullopt;
  }
  Charset OutputCharset() override { return charset_; }

  int queries = 0;

 private:
  Output output_;
  Charset charset_;
};

struct RenderCase {
  std::string name;
  Output output;
  Charset charset;
  std::string shown;  ///< what the console writes for kName and a line end
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

/// A name as it might stand in a board file: a window title, a screen
/// clear, C1's CSI, DEL, and the code page's sharp s.
const std::string kName = "Sam\x1b]0;t\x07\x1b[2J\x9b" "1m\x7f\xe1";

class ConsoleRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(ConsoleRender, NoByteOfATextIsAControlCodeToATerminal) {
  const RenderCase& c = GetParam();
  PosixHost real(1, kNoParameters);
  ChosenConsole console(c.output, c.charset);
  Host host{real.files, console, real.process};
  Runtime runtime(host);
  runtime.console().WriteLine(kName);
  EXPECT_EQ(console.output, c.shown);
}

/// kName on a terminal outside UTF-8: every control byte, C1 included, a
/// "?"; and in UTF-8, on any output, every byte its code page 437 glyph.
const std::string kMarked = "Sam?]0;t??[2J?1m?\xe1\n";
const std::string kGlyphs = "Sam\u2190]0;t\u2022\u2190[2J\u00A2" "1m\u2302\u00DF\n";

INSTANTIATE_TEST_SUITE_P(
    Outputs, ConsoleRender,
    ::testing::Values(RenderCase{"PipeKeepsTheBytes", Output::kPipe, Charset::kBytes, kName + "\n"},
                      RenderCase{"ScreenShowsQuestionMarks", Output::kScreen, Charset::kBytes, kMarked},
                      RenderCase{"StreamModeOnATerminalShowsQuestionMarks", Output::kSilentTerminal, Charset::kBytes,
                                 kMarked},
                      RenderCase{"Utf8PipeGetsGlyphs", Output::kPipe, Charset::kUtf8, kGlyphs},
                      RenderCase{"Utf8ScreenGetsGlyphs", Output::kScreen, Charset::kUtf8, kGlyphs},
                      RenderCase{"Utf8StreamModeOnATerminalGetsGlyphs", Output::kSilentTerminal, Charset::kUtf8,
                                 kGlyphs}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

TEST(ConsoleMode, ScreenModeAsksNothingAndSettleModeAsksOnce) {
  for (const Output output : {Output::kPipe, Output::kScreen, Output::kSilentTerminal}) {
    PosixHost real(1, kNoParameters);
    ChosenConsole console(output, Charset::kBytes);
    Host host{real.files, console, real.process};
    Runtime runtime(host);
    EXPECT_FALSE(runtime.console().ScreenMode());
    EXPECT_EQ(console.queries, 0);
    runtime.console().SettleMode();
    runtime.console().SettleMode();
    EXPECT_EQ(runtime.console().ScreenMode(), output == Output::kScreen);
    // A pipe is never asked; a terminal once.
    EXPECT_EQ(console.queries, output == Output::kPipe ? 0 : 1);
    EXPECT_EQ(console.output, "");
  }
}

TEST(ConsoleRenderDel, ADelAloneInANameIsNoControlCodeToATerminal) {
  // Every other byte of the name is printable ASCII.
  const struct {
    std::string_view name;
    Output output;
    Charset charset;
    std::string shown;
  } cases[] = {
      {"UTF-8 screen", Output::kScreen, Charset::kUtf8, "Sam\u2302\n"},
      {"UTF-8 terminal in stream mode", Output::kSilentTerminal, Charset::kUtf8, "Sam\u2302\n"},
      {"screen", Output::kScreen, Charset::kBytes, "Sam?\n"},
      {"terminal in stream mode", Output::kSilentTerminal, Charset::kBytes, "Sam?\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PosixHost real(1, kNoParameters);
    ChosenConsole console(c.output, c.charset);
    Host host{real.files, console, real.process};
    Runtime runtime(host);
    runtime.console().WriteLine("Sam\x7f");
    EXPECT_EQ(console.output, c.shown);
  }
}

}  // namespace
}  // namespace host

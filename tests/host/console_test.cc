#include "host/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "host/runtime.h"

namespace host {
namespace {

char kProgramName[] = "host_tests";
char* kNoParameters[] = {kProgramName, nullptr};

/// What the console writes to, as the test chooses it.
enum class Output { kPipe, kScreen, kSilentTerminal };

/// The real host with the console's output captured and its kind chosen.
class ConsoleHost : public ForwardingHost {
 public:
  ConsoleHost(Host& inner, Output output, Charset charset)
      : ForwardingHost(inner), output_(output), charset_(charset) {}

  DosError ConsoleWrite(std::string_view bytes) override {
    written += bytes;
    return dos_error::kNone;
  }
  bool ConsoleIsTerminal() override { return output_ != Output::kPipe; }
  /// Only a screen answers; a silent terminal is a slow link or one that
  /// is not the controlling terminal.
  std::optional<int> QueryCursorRow() override {
    return output_ == Output::kScreen ? std::optional<int>(1) : std::nullopt;
  }
  Charset ConsoleCharset() override { return charset_; }
  bool TakeBreak() override { return false; }

  std::string written;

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
  ConsoleHost host(real, c.output, c.charset);
  Runtime runtime(host);
  runtime.console().WriteLine(kName);
  EXPECT_EQ(host.written, c.shown);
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

}  // namespace
}  // namespace host

/*
 * Builds the console texts that tests compare with, and judges whether a run's standard error
 * matches its standard output. MaskPlace rewrites the varying address in real output to the same
 * letters that RuntimeError writes, so the two can be compared as strings.
 */
#include "harness/console_text.h"

#include <cstdio>
#include <regex>

namespace harness {

std::string ErrorBox(std::string_view message) {
  return "\n     ******  ERROR  ********\n\n  " + std::string(message) + "\n\n";
}

std::string RuntimeError(int error) {
  char text[64];
  // The number is padded to three digits: 5 becomes "005".
  std::snprintf(text, sizeof text, "Runtime error %03d at SSSS:OOOO.\n", error);
  return text;
}

std::string HelpNeeds(const std::string& program, const std::string& parameters) {
  return "  RA names the RemoteAccess system directory, as a DOS path such as D:\\RA.\n"
         "  DOSDRIVE_X names the host directory that serves drive X:.\n" +
         std::string(kCodePageHelp) +
         "  For example: DOSDRIVE_D=/srv/bbs RA='D:\\RA' " + program + parameters + "\n"
         "  --version shows the version.\n"
         "  See man " + program + ".\n";
}

std::string MaskPlace(const std::string& output) {
  static const std::regex place("(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_replace(output, place, "$1SSSS:OOOO.");
}

::testing::AssertionResult StopLineFits(std::string_view program, const std::string& out, const std::string& err) {
  static const std::regex report("Runtime error ([0-9]{3}) at ");
  static const std::regex line("([a-z_]+): [^\\n]+ \\(error ([0-9]+)\\)(; stopped with error ([0-9]+))?\\n");
  std::smatch found;
  std::smatch told;
  // The whole standard error must be this one line; extra text before or after it fails the match.
  const bool toldLine = std::regex_match(err, told, line) && told[1].str() == program;
  if (!std::regex_search(out, found, report)) {
    // The error box after the failed read of CONFIG.RA tells that failure.
    if (out.find(ErrorBox("Trouble reading CONFIG.RA")) == std::string::npos) {
      // Without a report and without the box, only an empty standard error fits. With the box, the
      // line is required and must not name a stop.
      if (err.empty()) return ::testing::AssertionSuccess();
    } else if (toldLine && !told[3].matched) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no stop, yet the standard error holds: " << err;
  }
  const int stop = std::stoi(found[1].str());
  if (!toldLine) return ::testing::AssertionFailure() << "a stop with " << stop << ", but the standard error holds: " << err;
  const int error = std::stoi(told[2].str());
  // For a stop with 5, "(error 5)" fits alone and "(error 2); stopped with error 5" fits, but a
  // second number equal to the first does not.
  const bool fits = told[3].matched ? error != stop && std::stoi(told[4].str()) == stop : error == stop;
  if (fits) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a stop with " << stop << " told as: " << err;
}

}  // namespace harness

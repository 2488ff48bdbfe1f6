// A process for in-process runs: the environment, the parameters and the
// clock are the test's own, so that no run reads or changes the real
// process's environment.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace doubles {

class FixedProcess : public host::Process {
 public:
  /// The entries that Environment finds, by exact name.
  std::map<std::string, std::string, std::less<>> environment;
  std::vector<std::string> parameters;
  std::string programName = "ownertag";
  /// What LastFailure tells; the test's files say nothing of their causes.
  std::string lastFailure;
  /// The parameter that FirstUnfitParameter names, if any.
  std::optional<host::UnfitParameter> unfit;
  host::CodePageChoice codePage{"", host::CodePage()};
  host::DateTime now;

  std::optional<std::string> Environment(std::string_view name) override {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> Parameters() override { return parameters; }
  std::string ProgramName() override { return programName; }
  std::string LastFailure() override { return lastFailure; }
  std::optional<host::UnfitParameter> FirstUnfitParameter() override { return unfit; }
  const host::CodePageChoice& ChosenCodePage() override { return codePage; }
  host::DateTime Now() override { return now; }
};

}  // namespace doubles

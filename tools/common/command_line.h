#pragma once
// The command line of every tool beside the programs, read one way: long
// options as "--name value" or "--name=value", a few short aliases ("-q"),
// "--" ending the options, "-" an operand; --help and --version answered
// for the tool. A wrong command line is a UsageError naming the argument.

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

// One option: its names (the first is the one the tool asks for; the others,
// such as "-q" or "--color", are aliases) and whether it takes a value.
struct OptionSpec {
  std::vector<std::string> names;
  bool takesValue = false;
};

// A command line the tool does not take; what() names the bad argument.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandLine {
 public:
  // Reads args (without the program's name). Throws UsageError for an
  // unknown option, an option given twice, a value missing, empty or given
  // to an option that takes none.
  CommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& options);

  // Whether the option (by its first name) was given, and its value.
  bool has(const std::string& name) const { return given_.count(name) != 0; }
  std::optional<std::string> value(const std::string& name) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  std::map<std::string, std::string> given_;
  std::vector<std::string> operands_;
};

// Runs a tool's main: reads argv with the tool's options plus --help (-h)
// and --version, prints the usage on standard output for --help (exit 0)
// and the version line for --version (exit 0), and otherwise runs body. A
// UsageError, from the reading or from body, prints "TOOL: message" and
// then the usage on standard error, exit 2.
int runTool(const char* tool, void (*usage)(std::FILE*), std::vector<OptionSpec> options, int argc,
            const char* const* argv, const std::function<int(const CommandLine&)>& body);

}  // namespace tools

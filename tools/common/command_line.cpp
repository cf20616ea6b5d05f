/*
 * Splits a tool's arguments into options and operands by a table of option specs, then runs the
 * tool's body on the result. The whole line is parsed before anything acts on it, so a bad option
 * is reported even beside --help.
 */
#include "tools/common/command_line.h"

#include "tools/common/tool_support.h"

namespace tools {

CommandLine::CommandLine(const std::vector<std::string>& args, const std::vector<OptionSpec>& options) {
  auto find = [&](const std::string& name) -> const OptionSpec* {
    for (const OptionSpec& spec : options)
      for (const std::string& n : spec.names)
        if (n == name) return &spec;
    return nullptr;
  };
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are operands too, and options may follow operands until
    // "--".
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // Only a double-dash argument splits at "=": "--out=a=b" gives "--out" and "a=b", while "-o=a"
    // is looked up whole.
    if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const OptionSpec* spec = find(name);
    if (!spec) throw UsageError("unknown option " + name);
    // Stored under the spec's first spelling, so "-h" after "--help" counts as a repeat.
    const std::string& canonical = spec->names.front();
    if (given_.count(canonical)) throw UsageError(name + " is given twice");
    if (!spec->takesValue) {
      if (value) throw UsageError(name + " takes no value");
      given_[canonical] = "";
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      // Takes the next argument whatever it looks like, even one starting with "-".
      value = args[++i];
    }
    if (value->empty()) throw UsageError(name + " needs a value");
    given_[canonical] = *value;
  }
}

// The name must be the option's first spelling; a flag yields an empty string, an absent option
// nullopt.
std::optional<std::string> CommandLine::value(const std::string& name) const {
  const auto found = given_.find(name);
  if (found == given_.end()) return std::nullopt;
  return found->second;
}

int runTool(const char* tool, void (*usage)(std::FILE*), std::vector<OptionSpec> options, int argc,
            const char* const* argv, const std::function<int(const CommandLine&)>& body) {
  options.push_back({{"--help", "-h"}});
  options.push_back({{"--version"}});
  try {
    const CommandLine line(std::vector<std::string>(argv + 1, argv + argc), options);
    if (line.has("--help")) {
      usage(stdout);
      return kExitDone;
    }
    if (line.has("--version")) return printVersion(tool);
    // Inside the try, so a UsageError from the body also prints the usage and returns kExitUsage.
    return body(line);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    usage(stderr);
    return kExitUsage;
  }
}

}  // namespace tools

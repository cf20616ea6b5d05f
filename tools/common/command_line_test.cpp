/*
 * Two tables drive the command line reader over one shared option list: one holds lines it must
 * take, with the values, flags and operands expected, the other lines it must refuse, with the
 * exact message. Each row runs as a test of its own, so one failing row does not hide the others.
 */
#include "tools/common/command_line.h"

#include <gtest/gtest.h>

namespace {

using tools::CommandLine;
using tools::OptionSpec;

// Lookups go by the first name in each list, so a value given as --color is asked for as --colour.
// --quiet leaves takesValue at its default, false.
const std::vector<OptionSpec> kOptions = {
    {{"--profile"}, true}, {{"--quiet", "-q"}}, {{"--colour", "--color"}, true}};

struct ReadCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits or underscores.
  const char* name;
  std::vector<std::string> args;
  // nullopt means the option was not given.
  std::optional<std::string> profile;
  bool quiet;
  std::optional<std::string> colour;
  std::vector<std::string> operands;
};

class CommandLineReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(CommandLineReadTest, ReadsOptionsAndOperands) {
  const ReadCase& c = GetParam();
  const CommandLine line(c.args, kOptions);
  EXPECT_EQ(line.value("--profile"), c.profile);
  EXPECT_EQ(line.has("--quiet"), c.quiet);
  EXPECT_EQ(line.value("--colour"), c.colour);
  EXPECT_EQ(line.operands(), c.operands);
}

// Only the first "=" splits: --profile=a=b gives "a=b". A value standing apart is taken even if it
// looks like an option, so "--profile --quiet" leaves quiet false.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineReadTest,
    testing::Values(
        ReadCase{"ValueApart", {"--profile", "m.ini", "A"}, "m.ini", false, std::nullopt, {"A"}},
        ReadCase{"ValueJoined", {"--profile=m.ini", "A"}, "m.ini", false, std::nullopt, {"A"}},
        ReadCase{"ValueHoldsEquals", {"--profile=a=b"}, "a=b", false, std::nullopt, {}},
        ReadCase{"ValueLooksLikeAnOption", {"--profile", "--quiet"}, "--quiet", false, std::nullopt, {}},
        ReadCase{"ShortAlias", {"-q", "A", "B"}, std::nullopt, true, std::nullopt, {"A", "B"}},
        ReadCase{"LongAlias", {"--color=1,1,1"}, std::nullopt, false, "1,1,1", {}},
        ReadCase{"OperandsBetweenOptions", {"A", "--quiet", "B"}, std::nullopt, true, std::nullopt, {"A", "B"}},
        ReadCase{"DashDashEndsOptions", {"--", "--quiet", "-q"}, std::nullopt, false, std::nullopt, {"--quiet", "-q"}},
        ReadCase{"LoneDashIsAnOperand", {"-"}, std::nullopt, false, std::nullopt, {"-"}},
        ReadCase{"EmptyIsAnOperand", {""}, std::nullopt, false, std::nullopt, {""}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // names the bad argument
};

class CommandLineRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(CommandLineRefusalTest, NamesTheBadArgument) {
  const RefusalCase& c = GetParam();
  try {
    // Reading happens in the constructor, so an unnamed temporary is enough to provoke the throw.
    CommandLine(c.args, kOptions);
    FAIL() << "taken";
  } catch (const tools::UsageError& e) {
    // Compares the characters; EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ(e.what(), c.message);
  }
}

// The message repeats the name as typed, without any "=value": --colour followed by --color
// complains of --color.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRefusalTest,
    testing::Values(RefusalCase{"Unknown", {"A", "--fast"}, "unknown option --fast"},
                    RefusalCase{"UnknownWithValue", {"--fast=yes"}, "unknown option --fast"},
                    RefusalCase{"UnknownShort", {"-x"}, "unknown option -x"},
                    RefusalCase{"ValueMissing", {"--profile"}, "--profile needs a value"},
                    RefusalCase{"ValueEmpty", {"--profile="}, "--profile needs a value"},
                    RefusalCase{"ValueToAFlag", {"--quiet=yes"}, "--quiet takes no value"},
                    RefusalCase{"GivenTwice", {"--profile", "a", "--profile=b"}, "--profile is given twice"},
                    RefusalCase{"GivenTwiceByAlias", {"--colour=1,1,1", "--color", "1,1,1"},
                                "--color is given twice"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace

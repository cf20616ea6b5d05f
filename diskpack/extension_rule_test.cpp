/*
 * Checks the naming rule on a table of chosen names, then on one name that runs past fifty
 * characters. In the table the expected project name also yields the expected BL1, BL2 and BAT
 * names, because those differ from it in the last three characters alone.
 */
#include "diskpack/extension_rule.h"

#include <gtest/gtest.h>

namespace diskpack {
namespace {

struct NameCase {
  const char* chosen;
  const char* project;
};

class ExtensionRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExtensionRule, GivesTheProjectFileAndItsSiblings) {
  const NameCase& c = GetParam();
  std::string project = projectFileName(c.chosen);
  EXPECT_EQ(project, c.project);
  std::string base = std::string(c.project).substr(0, std::string(c.project).size() - 3);
  EXPECT_EQ(siblingName(project, "BL1"), base + "BL1");
  EXPECT_EQ(siblingName(project, "BL2"), base + "BL2");
  EXPECT_EQ(siblingName(project, "BAT"), base + "BAT");
}

// A dot counts only among the last four characters: in .XYZW it is fifth from the end, so .DPK is
// added behind it, and the dot of V1.0 in the directory changes nothing.
INSTANTIATE_TEST_SUITE_P(Names, ExtensionRule,
                         ::testing::Values(NameCase{"C:\\DIST\\PROJ", "C:\\DIST\\PROJ.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.", "C:\\DIST\\PROJ.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.X", "C:\\DIST\\PROJ.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.XY", "C:\\DIST\\PROJ.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.XYZ", "C:\\DIST\\PROJ.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.XYZW", "C:\\DIST\\PROJ.XYZW.DPK"},
                                           NameCase{"C:\\DIST\\PROJ.X.Y", "C:\\DIST\\PROJ.X.DPK"},
                                           NameCase{"C:\\V1.0\\PROJ", "C:\\V1.0\\PROJ.DPK"},
                                           NameCase{"", ".DPK"}));

TEST(ExtensionRuleCut, ANameLongerThanFiftyLosesWhatTheRuleAppendsBeyondIt) {
  // 44 characters of directory, then NAME.OLD: cut to ...NAME.O, and the
  // last three of the fifty become DPK.
  std::string dir = "C:\\" + std::string(40, 'D') + "\\";
  ASSERT_EQ(dir.size(), 44u);
  // After the cut the dot is second from the end, and the blanks the rule appends are cut off
  // again at fifty, so E.O is what DPK overwrites.
  std::string project = projectFileName(dir + "NAME.OLD");
  EXPECT_EQ(project, dir + "NAMDPK");
  EXPECT_EQ(project.size(), 50u);
  EXPECT_EQ(siblingName(project, "BL1"), dir + "NAMBL1");
}

}  // namespace
}  // namespace diskpack

/*
 * Tests Program Manager from the command text down to the files it leaves behind. Some tests go
 * through a client conversation, others call the server's execute directly after marking it
 * running, and the last tries the command parser alone. The fixture's tests share a machine whose
 * drive C: is a temporary host folder, so results are checked both through the server's own
 * queries and by reading PROGMAN.INI and the .GRP files. Since execute returns nothing, refusals
 * are read from the server's log of executed commands.
 */
#include "platform/progman/program_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/dos/host_drive.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/dos/text_file.h"
#include "platform/progman/progman_command.h"

namespace progman {
namespace {

// Gives each test a fresh folder, machine and Program Manager, so no group or log entry carries
// over from one test to the next.
class ProgmanTest : public ::testing::Test {
 protected:
  ProgmanTest() {
    std::filesystem::create_directories(folder / "WINDOWS");
    machine.mount('C', std::make_shared<dos::HostDrive>(folder.path(), "VELA"));
  }
  // An open conversation as the installer sets it up.
  TDdeClientConv conversation() {
    TDdeClientConv conv(&pm);
    conv.setServiceApplication("PROGMAN");
    conv.SetLink("Progman", "Progman");
    return conv;
  }
  dos::TempFolder folder;
  dos::Machine machine;
  // Members are built before the constructor's body runs, so pm exists before C: is mounted; its
  // constructor must not count on the drive. It keeps a reference to machine, which therefore has
  // to be declared first.
  ProgramManager pm{machine, "C:\\WINDOWS"};
};

TEST_F(ProgmanTest, OpeningStartsProgramManagerOnceAndComparesNamesWithoutCase) {
  auto conv = conversation();
  EXPECT_TRUE(conv.OpenLink());
  EXPECT_TRUE(pm.running());
  conv.CloseLink();
  EXPECT_FALSE(conv.isOpen());
  // Closing the conversation leaves Program Manager running, so the second OpenLink has nothing to
  // start and the count stays at 1.
  EXPECT_TRUE(conv.OpenLink());
  EXPECT_EQ(pm.starts(), 1);
}

TEST_F(ProgmanTest, ConversationNeverOpensWithoutProgramManagerOrWithAnotherService) {
  ProgramManager missing(machine, "C:\\WINDOWS", /*installed=*/false);
  TDdeClientConv none(&missing);
  none.setServiceApplication("PROGMAN");
  none.SetLink("PROGMAN", "PROGMAN");
  EXPECT_FALSE(none.OpenLink());
  // A closed conversation answers with the same empty text as an open one without groups, so this
  // result alone does not tell the two apart.
  EXPECT_EQ(none.RequestData("Groups"), "");
  EXPECT_FALSE(none.ExecuteMacro(std::string("[CreateGroup(X)]\0", 17)));
  EXPECT_EQ(missing.starts(), 0);

  TDdeClientConv other(&pm);
  other.setServiceApplication("PROGMAN");
  other.SetLink("WINWORD", "PROGMAN");
  EXPECT_FALSE(other.OpenLink());
  TDdeClientConv noServer(nullptr);
  noServer.SetLink("PROGMAN", "PROGMAN");
  EXPECT_FALSE(noServer.OpenLink());
}

TEST_F(ProgmanTest, CommandsBuildGroupsThatAreKeptInFilesOfTheWindowsDirectory) {
  auto conv = conversation();
  ASSERT_TRUE(conv.OpenLink());
  EXPECT_EQ(conv.RequestData("Groups"), "");
  // The explicit length keeps the terminating NUL in the string: 19 characters of command plus one
  // make 20.
  conv.ExecuteMacro(std::string("[CreateGroup(Vela)]\0", 20));
  conv.ExecuteMacro(std::string("[ShowGroup(Vela, 1)]\0", 21));
  conv.ExecuteMacro(std::string("[AddItem(C:\\VELA\\VIEWER.EXE)]\0", 30));
  conv.ExecuteMacro("[CreateGroup(Main)][AddItem(C:\\WINDOWS\\CLOCK.EXE, Clock)]");
  EXPECT_EQ(conv.RequestData("Groups"), "Vela\r\nMain\r\n");

  // A fresh Program Manager reads the same groups back from the files.
  ProgramManager again(machine, "C:\\WINDOWS");
  // The lookup ignores case: the group was created as Vela.
  auto vela = again.group("VELA");
  ASSERT_TRUE(vela);
  EXPECT_EQ(vela->file, "C:\\WINDOWS\\VELA.GRP");
  EXPECT_EQ(vela->showCommand, 1);
  ASSERT_EQ(vela->items.size(), 1u);
  EXPECT_EQ(vela->items[0].name, "VIEWER");
  EXPECT_EQ(vela->items[0].command, "C:\\VELA\\VIEWER.EXE");
  auto main = again.group("Main");
  ASSERT_TRUE(main);
  ASSERT_EQ(main->items.size(), 1u);
  EXPECT_EQ(main->items[0].name, "Clock");
  std::string index = dos::readWholeFile(machine, "C:\\WINDOWS\\PROGMAN.INI");
  EXPECT_EQ(index, "[Groups]\r\nGroup1=C:\\WINDOWS\\VELA.GRP\r\nGroup2=C:\\WINDOWS\\MAIN.GRP\r\n");
  for (const auto& e : pm.executed()) EXPECT_TRUE(e.accepted) << e.command;
}

// A group file as Program Manager keeps it, byte for byte; a file changed
// by another program between two commands is read again, not taken from
// what this one wrote.
TEST_F(ProgmanTest, GroupFilesHoldTheirTextAndAnotherProgramsChangeIsSeen) {
  auto conv = conversation();
  ASSERT_TRUE(conv.OpenLink());
  conv.ExecuteMacro("[CreateGroup(Vela)][ShowGroup(Vela, 1)][AddItem(C:\\VELA\\A.EXE)]");
  conv.ExecuteMacro("[AddItem(C:\\VELA\\B.TXT, Read me, C:\\VELA\\A.EXE)]");
  EXPECT_EQ(dos::readWholeFile(machine, "C:\\WINDOWS\\VELA.GRP"),
            "[Group]\r\nName=Vela\r\nShowCommand=1\r\nItems=2\r\n"
            "\r\n[Item1]\r\nName=A\r\nCommand=C:\\VELA\\A.EXE\r\nIconPath=\r\n"
            "\r\n[Item2]\r\nName=Read me\r\nCommand=C:\\VELA\\B.TXT\r\nIconPath=C:\\VELA\\A.EXE\r\n");
  // Another program takes the second item out; the next item follows the first.
  dos::writeWholeFile(machine, "C:\\WINDOWS\\VELA.GRP",
                      "[Group]\r\nName=Vela\r\nShowCommand=1\r\nItems=1\r\n"
                      "\r\n[Item1]\r\nName=A\r\nCommand=C:\\VELA\\A.EXE\r\nIconPath=\r\n");
  // The text pm remembers from its last write still has two items. Were it used instead of the
  // changed file, the group would end with three items, B.TXT among them.
  conv.ExecuteMacro("[AddItem(C:\\VELA\\C.EXE)]");
  auto vela = pm.group("Vela");
  ASSERT_TRUE(vela);
  ASSERT_EQ(vela->items.size(), 2u);
  EXPECT_EQ(vela->items[1].command, "C:\\VELA\\C.EXE");
}

TEST_F(ProgmanTest, CreatingAnExistingGroupMakesItActiveAndSimilarNamesGetTheirOwnFile) {
  pm.setRunning(true);
  pm.execute("PROGMAN", "[CreateGroup(Vela)]");
  pm.execute("PROGMAN", "[CreateGroup(Tools)]");
  pm.execute("PROGMAN", "[CreateGroup(vela)]");
  // The active group carries the spelling it was created with, not that of the last command.
  EXPECT_EQ(pm.activeGroup(), "Vela");
  pm.execute("PROGMAN", "[CreateGroup(Vela!)]");  // the same letters, another group
  auto groups = pm.groups();
  ASSERT_EQ(groups.size(), 3u);
  // Without the exclamation mark the name gives VELA, which is taken, so a number is added.
  EXPECT_EQ(groups[2].file, "C:\\WINDOWS\\VELA1.GRP");
}

// Numbering by count would fail here: two groups would give Group3, which overwrites an existing
// entry in the first and third cases. In the second case group1 must count as Group1, leaving
// Group3 as the first free key.
TEST_F(ProgmanTest, NewGroupTakesTheFirstUnusedKeyAndKeepsEveryExistingGroup) {
  // Keys with gaps, one of them in lower case, as an edited PROGMAN.INI has.
  struct Case {
    const char* keys;
    const char* newKey;
  } cases[] = {
      {"Group1=C:\\WINDOWS\\ONE.GRP\r\nGroup3=C:\\WINDOWS\\THREE.GRP\r\n", "Group2"},
      {"Group2=C:\\WINDOWS\\ONE.GRP\r\ngroup1=C:\\WINDOWS\\THREE.GRP\r\n", "Group3"},
      {"Group2=C:\\WINDOWS\\ONE.GRP\r\nGroup3=C:\\WINDOWS\\THREE.GRP\r\n", "Group1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // These files hold just a name, so reading a group has to manage without ShowCommand and
    // Items.
    dos::writeWholeFile(machine, "C:\\WINDOWS\\ONE.GRP", "[Group]\r\nName=One\r\n");
    dos::writeWholeFile(machine, "C:\\WINDOWS\\THREE.GRP", "[Group]\r\nName=Three\r\n");
    dos::writeWholeFile(machine, "C:\\WINDOWS\\PROGMAN.INI", std::string("[Groups]\r\n") + c.keys);
    ProgramManager fresh(machine, "C:\\WINDOWS");
    fresh.setRunning(true);
    fresh.execute("PROGMAN", "[CreateGroup(Vela)]");
    ASSERT_TRUE(fresh.executed().back().accepted);
    std::vector<std::string> names;
    for (const auto& g : fresh.groups()) names.push_back(g.name);
    // Sorted because the new group's place in the index differs from case to case.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Three", "Vela"}));
    std::string index = dos::readWholeFile(machine, "C:\\WINDOWS\\PROGMAN.INI");
    EXPECT_NE(index.find(std::string(c.newKey) + "=C:\\WINDOWS\\VELA.GRP\r\n"), std::string::npos) << index;
    // The next round rewrites the index but would leave this file in place; deleting it keeps the
    // name VELA.GRP free, which the expected index line relies on.
    machine.deleteFile("C:\\WINDOWS\\VELA.GRP");
  }
}

TEST_F(ProgmanTest, RefusedCommandsChangeNothing) {
  pm.setRunning(true);
  const char* refused[] = {
      "[AddItem(C:\\X.EXE)]",         // no active group
      "[ShowGroup(Nowhere, 1)]",      // no such group
      "[DeleteGroup(Vela)]",          // not a command it takes
      "[CreateGroup(Vela]",           // malformed
      "CreateGroup(Vela)",            // outside brackets
      "[CreateGroup()]",              // no name
  };
  for (const char* command : refused) {
    pm.execute("PROGMAN", command);
    EXPECT_FALSE(pm.executed().back().accepted) << command;
  }
  EXPECT_TRUE(pm.groups().empty());
  // A refusal must not even leave an empty index behind.
  EXPECT_FALSE(machine.fileExists("C:\\WINDOWS\\PROGMAN.INI"));
}

TEST(ProgmanCommandTest, ParsesCommandsArgumentsAndQuotes) {
  // The length takes in 42 characters of commands, the NUL, "junk" and the literal's own
  // terminator, 48 together. Parsing ends at the first NUL, so the junk does not spoil the
  // commands before it.
  auto commands = parseProgmanCommands(std::string("[CreateGroup(Vela)][ShowGroup( Vela , 1 )]\0junk", 48));
  ASSERT_TRUE(commands);
  ASSERT_EQ(commands->size(), 2u);
  EXPECT_EQ((*commands)[1].name, "ShowGroup");
  EXPECT_EQ((*commands)[1].args, (std::vector<std::string>{"Vela", "1"}));
  // Inside quotes a comma does not split arguments and a parenthesis does not end the list; the
  // quotes themselves are dropped.
  auto quoted = parseProgmanCommands("[AddItem(\"C:\\A,B\\X.EXE\",\"Title (1)\")]");
  ASSERT_TRUE(quoted);
  EXPECT_EQ((*quoted)[0].args, (std::vector<std::string>{"C:\\A,B\\X.EXE", "Title (1)"}));
  EXPECT_FALSE(parseProgmanCommands("[AddItem(\"open)]"));
  // One stray bracket refuses the whole text, including the well-formed command before it.
  EXPECT_FALSE(parseProgmanCommands("[CreateGroup(A)]]"));
}

}  // namespace
}  // namespace progman

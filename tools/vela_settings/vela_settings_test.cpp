// vela-settings as a distributor runs it from a terminal, on a copy of the
// REAL built installer: what show prints, that set changes only bytes of the
// settings block, that the adjusted copy runs with the values (its window,
// and an install that uses them), what it refuses, and its command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "install/settings_block.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/win/default_machine.h"
#include "tools/common/tool_test_support.h"
#include "tools/vela_settings/settings_edit.h"

namespace {

using ::testing::HasSubstr;

using Result = tools::testing::RunResult;
using tools::testing::readHostFile;

// Runs the built vela-settings through the shell on a copy of the built installer and judges it by
// exit status, output and the files left behind. SetUp lays out the copy and finds the block's
// offset, from which the tests tell where bytes may differ. To run an adjusted installer,
// makeMachine has to come first, since runInstaller points the installer at the machine.ini it
// writes. The helpers keep their files in the test's folder under fixed names, so a later call
// overwrites what an earlier one left.
std::string quote(const std::string& text) { return tools::testing::shellQuote(text); }

// `original` holds the installer's bytes as built and is the measure for files that must not
// change, `block` is the offset of the settings block in them, and `asked` holds the questions of
// the latest installer run, replaced by each run.
class VelaSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = readHostFile(INSTALL_EXE);
    // Stops here on an empty or cut-off read, before the search for the block would fail with a
    // less telling message.
    ASSERT_GT(original.size(), 10000u);
    installer = folder / "INSTALL.EXE";
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before a tool opens it.
    std::ofstream(installer, std::ios::binary) << original;
    chmod(installer.c_str(), 0755);
    block = vela_settings::locateBlock(
        {reinterpret_cast<const std::uint8_t*>(original.data()), original.size()});
  }

  // The tool with these arguments (each quoted for the shell).
  Result tool(const std::vector<std::string>& args) {
    std::string command = quote(VELA_SETTINGS_EXE);
    for (const std::string& a : args) command += " " + quote(a);
    command += " >" + quote((folder / "out.txt").string()) + " 2>" + quote((folder / "err.txt").string()) +
               " </dev/null";
    Result r;
    const int raw = std::system(command.c_str());
    // A command ended by a signal has no exit status; -1 then matches none of the statuses the
    // tests expect.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readHostFile(folder / "out.txt");
    r.err = readHostFile(folder / "err.txt");
    return r;
  }

  // The offsets (from 0) at which two files of one size differ, by cmp -l.
  std::vector<std::size_t> differences(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string command = "cmp -l " + quote(a.string()) + " " + quote(b.string()) + " > " +
                                quote((folder / "cmp.txt").string());
    const int raw = std::system(command.c_str());
    // cmp exits with 0 for equal files and 1 for differing ones, both of them results here; 2 and
    // above mean that it could not compare, and an empty list would then look like equality.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) <= 1) << command;
    std::vector<std::size_t> at;
    std::istringstream in(readHostFile(folder / "cmp.txt"));
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::size_t offset = 0;
      // A line of cmp -l holds the decimal offset and the two byte values in octal; only the
      // offset is read. "1234 126 121" gives 1233.
      fields >> offset;
      at.push_back(offset - 1);  // cmp counts from 1
    }
    return at;
  }

  // A machine for the adjusted installer: the default one, with a drive D:
  // (a host folder) and on A: one disk of a set holding a text and a screen
  // saver, made with mtools as any FAT tool would make it.
  void makeMachine() {
    win::createDefaultMachine(folder.path(), folder / "machine.ini");
    std::filesystem::create_directories(folder / "d");
    // Opened for appending, so that the default machine's sections stay and drive D: is added to
    // them. What the installer writes to D: can then be read in the host folder "d".
    std::ofstream(folder / "machine.ini", std::ios::app) << "\n[Drive D]\nKind=folder\nPath=d\nLabel=DATA\n";
    std::ofstream(folder / "README.TXT") << "read me\r\n";
    std::ofstream(folder / "STARS.SCR", std::ios::binary) << win::sampleExecutable("stars", 3000);
    // The first-disk label: a byte total of 5120 and one disk.
    const std::string image = (folder / "floppies" / "DISK01.IMG").string();
    // mkfs.fat -C creates the image itself, here of 1440 blocks of 1 KiB, and refuses one that
    // exists, so this works once per folder. Nothing here makes the "floppies" folder, which is
    // why the default machine is created first. The "::" is the root of the image.
    const std::string make = "mkfs.fat -C -n 512001 " + quote(image) + " 1440 >/dev/null && mcopy -i " +
                             quote(image) + " " + quote((folder / "README.TXT").string()) + " " +
                             quote((folder / "STARS.SCR").string()) + " ::";
    ASSERT_EQ(std::system(make.c_str()), 0) << make << ": mtools and dosfstools are needed";
  }

  // Runs an installer offscreen with the dump hook, clicking `clicks`; the
  // dump's lines by component name, the questions asked in `asked`.
  std::map<std::string, std::string> runInstaller(const std::filesystem::path& exe, const std::string& clicks = "") {
    const auto dump = folder / "dump.txt";
    // Without this, a run that writes no dump would be judged by the dump of the run before.
    std::filesystem::remove(dump);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options already in ASAN_OPTIONS are kept and the leak setting is put after them, as the last
    // one given counts. With the variable unset the value is just ":detect_leaks=0".
    std::string command = "env ASAN_OPTIONS=" + quote(std::string(asan ? asan : "") + ":detect_leaks=0") +
                          " QT_QPA_PLATFORM=offscreen VELA_MACHINE=" + quote((folder / "machine.ini").string()) +
                          " VELA_UI_DUMP=" + quote(dump.string());
    if (!clicks.empty()) command += " VELA_UI_CLICK=" + clicks;
    // timeout ends an installer that hangs, such as one waiting at a dialog, after 60 seconds with
    // a nonzero status, which the check below reports.
    command += " timeout 60 " + quote(exe.string()) + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    tools::testing::UiDump read = tools::testing::readUiDump(dump);
    asked = std::move(read.asked);
    return read.lines;
  }

  dos::TempFolder folder;
  std::string original;
  std::filesystem::path installer;
  std::size_t block = 0;
  std::vector<std::string> asked;
};

TEST_F(VelaSettingsTest, ShowPrintsTheBuiltInstallersDefaults) {
  const Result r = tool({"show", installer.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Source drive:          A\n"
            "Destination drive:     C\n"
            "Destination directory: C:\\VELA\n"
            "Group:                 Vela\n"
            "Tiling:                True (stored only; the installer does not read it)\n"
            "Screen-saver delay:    10\n"
            "Window colour:         1,255,255\n");
}

TEST_F(VelaSettingsTest, AnAdjustedCopyDiffersOnlyInTheBlockAndRunsWithItsValues) {
  const auto adjusted = folder / "ADJUSTED.EXE";
  // Uses both ways of giving a value, "--directory" followed by its value and "--group=Quill
  // Tools" in one word, and a lower-case drive letter that comes back as D.
  const Result r = tool({"set", installer.string(), "--out", adjusted.string(), "--destination-drive", "d",
                         "--directory", "D:\\QUILL", "--group=Quill Tools", "--tiling", "false", "--delay", "600",
                         "--colour", "255,1,128"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // A destination drive other than C: is written, with a warning that a
  // receiving machine may lack it.
  const std::string warning = "warning: Destination Drive: D: is not C:; on a machine without a drive D: the "
                              "installer cannot take its settings at start and installs nothing\n";
  EXPECT_EQ(r.err, "vela-settings: " + adjusted.string() + ": " + warning);
  EXPECT_EQ(readHostFile(installer), original) << "the input was changed";
  ASSERT_EQ(std::filesystem::file_size(adjusted), original.size());
  const auto changed = differences(installer, adjusted);
  EXPECT_FALSE(changed.empty());
  for (std::size_t at : changed) {
    EXPECT_GT(at, block) << "byte " << at << " before the block's values";
    // The block starts with its heading, so a changed byte lies strictly above `block`; the upper
    // bound is the first byte behind the block.
    EXPECT_LT(at, block + install::kSettingsBlockSize) << "byte " << at << " after the block";
  }
  EXPECT_EQ(std::filesystem::status(adjusted).permissions(), std::filesystem::status(installer).permissions());

  // --quiet: the result, without the warning.
  const Result quiet = tool({"show", "-q", adjusted.string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_THAT(quiet.out, HasSubstr("Destination drive:     D\n"));

  // show reads back what set wrote.
  const Result shown = tool({"show", adjusted.string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "vela-settings: " + adjusted.string() + ": " + warning);
  EXPECT_EQ(shown.out,
            "Source drive:          A\n"
            "Destination drive:     D\n"
            "Destination directory: D:\\QUILL\n"
            "Group:                 Quill Tools\n"
            "Tiling:                False (stored only; the installer does not read it)\n"
            "Screen-saver delay:    600\n"
            "Window colour:         255,1,128\n");

  // The adjusted installer opens with the values...
  makeMachine();
  auto window = runInstaller(adjusted);
  // The dump shows blue, green and red in that order: 128 is 80, 1 is 01 and 255 is FF.
  EXPECT_THAT(window["Form1"], HasSubstr("\tcolor=8001FF\t"));
  EXPECT_THAT(window["DriveComboBox1"], HasSubstr("\tA: 512001 {"));
  EXPECT_THAT(window["DriveComboBox2"], HasSubstr("\tD: DATA {"));
  EXPECT_THAT(window["Edit1"], HasSubstr("\tD:\\QUILL\t"));
  EXPECT_THAT(window["ComboBox1"], HasSubstr("\tQuill Tools {"));
  EXPECT_THAT(asked, ::testing::IsEmpty());
  // ...and installs with them: the files into D:\QUILL, the group of that
  // name, the screen saver's delay into WIN.INI.
  window = runInstaller(adjusted, "Button1");
  EXPECT_THAT(asked, ::testing::IsEmpty());
  EXPECT_EQ(readHostFile(folder / "d" / "QUILL" / "README.TXT"), "read me\r\n");
  const std::string winIni = readHostFile(folder / "c" / "WINDOWS" / "WIN.INI");
  EXPECT_THAT(winIni, HasSubstr("ScreenSaveTimeOut=600"));
  const std::string progman = readHostFile(folder / "c" / "WINDOWS" / "PROGMAN.INI");
  std::string groups;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "c" / "WINDOWS")) {
    // The name of the group file is left open: the contents of all .GRP files are joined and
    // searched for the group's title. PROGMAN.INI serves only as the text shown on failure.
    if (entry.path().extension() == ".GRP") groups += readHostFile(entry.path());
  }
  EXPECT_THAT(groups, HasSubstr("Quill Tools")) << progman;
}

TEST_F(VelaSettingsTest, InPlaceReplacesTheFileWholeAndKeepsItsMode) {
  // A mode other than the 0755 from SetUp, so that a replacement made with a fixed or default mode
  // would be noticed.
  chmod(installer.c_str(), 0750);
  struct stat before{};
  ASSERT_EQ(stat(installer.c_str(), &before), 0);
  const Result r = tool({"set", installer.string(), "--in-place", "--group", "Quill"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat after{};
  ASSERT_EQ(stat(installer.c_str(), &after), 0);
  // The mask drops the file type bits, which st_mode also carries, and keeps the permissions with
  // the set-ID and sticky bits.
  EXPECT_EQ(after.st_mode & 07777, 0750u);
  // A new file renamed over the old one: a reader holding the old file
  // keeps reading the old bytes.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(static_cast<std::size_t>(after.st_size), original.size());
  std::ofstream(folder / "original.exe", std::ios::binary) << original;
  const auto changed = differences(folder / "original.exe", installer);
  // All five positions differ, V-Q, e-u, l-i, a-l and NUL-l; the other seven bytes of the 12 were
  // NUL and stay so, hence do not count.
  ASSERT_EQ(changed.size(), 5u);  // "Vela" and a NUL -> "Quill"
  for (std::size_t at : changed) {
    EXPECT_GT(at, block + install::kGroupField.offset);
    EXPECT_LE(at, block + install::kGroupField.offset + install::kGroupField.width);
  }
  EXPECT_THAT(tool({"show", installer.string()}).out, HasSubstr("Group:                 Quill\n"));
  // Nothing else is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Sorted because a directory is listed in no fixed order; capitals come before small letters.
  // Besides the installer these are files the test and its helpers wrote, so a temporary file left
  // by the tool would show up as an extra name.
  EXPECT_THAT(names, ::testing::ElementsAre("INSTALL.EXE", "cmp.txt", "err.txt", "original.exe", "out.txt"));
}

TEST_F(VelaSettingsTest, RefusalsNameTheFieldAndTheLimitAndWriteNothing) {
  const auto out = folder / "ADJUSTED.EXE";
  struct Case {
    std::vector<std::string> options;
    std::string said;
  };
  // The options are good in form, so the tool gets as far as checking the values and ends with 1,
  // not with the 2 of a wrong command line.
  const Case cases[] = {
      {{"--directory", "C:\\QUILLMERE\\APP"}, "Destination Directory (--directory): \"C:\\QUILLMERE\\APP\" is 16 characters long; the field holds at most 15"},
      {{"--directory", "A:\\QUILL", "--destination-drive", "A"}, "on the source drive A:"},
      {{"--directory", "QUILL"}, "not a full path"},
      {{"--directory", "C:\\CON"}, "\"CON\" is the DOS device CON"},
      {{"--group", "Quill (new)"}, "cannot be given to Program Manager"},
      {{"--group", "Quillmere Apps"}, "at most 12"},
      {{"--delay", "65536"}, "more than 65535"},
      {{"--colour", "0,0,0"}, "1, 128 or 255"},
      {{"--source-drive", "C"}, "on the source drive C:"},
      {{"--destination-drive", "D"}, "not on the destination drive D:"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set", installer.string(), "--out", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = tool(args);
    EXPECT_EQ(r.status, 1) << c.said;
    // The message names the file that was read, not the one given with --out, which must not even
    // exist afterwards.
    EXPECT_THAT(r.err, HasSubstr("vela-settings: " + installer.string() + ": ")) << c.said;
    EXPECT_THAT(r.err, HasSubstr(c.said));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(out)) << c.said;
  }
  // --in-place refused: the file as it was.
  EXPECT_EQ(tool({"set", installer.string(), "--in-place", "--delay", "99999"}).status, 1);
  EXPECT_EQ(readHostFile(installer), original);
}

TEST_F(VelaSettingsTest, FilesWithoutExactlyOneBlockAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string said;
  };
  const std::string heading = install::settingsHeading();
  std::string twice = original + original.substr(block, install::kSettingsBlockSize);
  std::string badLayout = original;
  badLayout[block + install::kDelayField.offset] = 6;
  std::string nulDelay = original;
  // Five bytes replace five, so neither the file's size nor the field's length byte changes: the
  // block is still found, and only its delay is at fault.
  nulDelay.replace(block + install::kDelayField.offset + 1, 5, std::string("600\0\0", 5));
  const Case cases[] = {
      {"no block", std::string(5000, 'x'), 1, "does not occur"},
      {"two blocks", twice, 1, "occurs 2 times"},
      {"a length byte changed", badLayout, 1, "not laid out"},
  };
  for (const Case& c : cases) {
    const auto file = folder / c.name;
    std::ofstream(file, std::ios::binary) << c.bytes;
    // Both commands have to refuse such a file. The delay of 5 is a good value, so the refusal of
    // set can come only from the file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", file.string()},
          std::vector<std::string>{"set", file.string(), "--in-place", "--delay", "5"}}) {
      const Result r = tool(args);
      EXPECT_EQ(r.status, c.status) << c.name;
      EXPECT_THAT(r.err, HasSubstr(c.said)) << c.name;
      EXPECT_EQ(readHostFile(file), c.bytes) << c.name;
    }
  }
  // A block the installer would stop on: show prints it and says so (exit
  // 1); set mends it when asked, and refuses anything that leaves it.
  const auto file = folder / "nul-delay.exe";
  std::ofstream(file, std::ios::binary) << nulDelay;
  Result r = tool({"show", file.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("Screen-saver delay:    none: the installer stops at start with "
                               "\"'600\\x00\\x00' is not a valid integer value.\"\n"));
  EXPECT_THAT(r.err, HasSubstr("Screen Saver Delay: the installer stops at start"));
  // The order matters: this refusal leaves the NUL-padded delay in the file, for the next call to
  // replace with 00600. After that show finds no fault and ends with 0.
  EXPECT_EQ(tool({"set", file.string(), "--in-place", "--group", "Quill"}).status, 1);
  EXPECT_EQ(tool({"set", file.string(), "--in-place", "--delay", "600"}).status, 0);
  EXPECT_EQ(tool({"show", file.string()}).status, 0);
}

TEST_F(VelaSettingsTest, TheCommandLineAsAScriptUsesIt) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;  // on standard output for 0, else on standard error
  };
  const std::string in = installer.string();
  const std::string out = (folder / "ADJUSTED.EXE").string();
  // Status 0 is success, 2 a wrong command line, always with the usage text, and 3 a file that
  // cannot be read or created. --color is another spelling of --colour, so giving both counts as
  // giving one option twice.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: vela-settings show INSTALL.EXE"},
      {{"set", "--help"}, 0, "--in-place"},
      {{"--version"}, 0, "vela-settings (Vela Diskpack) "},
      {{}, 2, "show or set?"},
      {{"list", in}, 2, "unknown command list"},
      {{"show"}, 2, "which installer?"},
      {{"show", in, in}, 2, "one installer at a time"},
      {{"show", in, "--delay", "5"}, 2, "show takes no options"},
      {{"set", in, "--delay", "5"}, 2, "either --out FILE or --in-place"},
      {{"set", in, "--in-place", "--out", out, "--delay", "5"}, 2, "either --out FILE or --in-place"},
      {{"set", in, "--in-place"}, 2, "at least one field"},
      {{"set", in, "--in-place", "--delay"}, 2, "vela-settings: --delay needs a value\nUsage:"},
      {{"set", in, "--in-place", "--delay", "5", "--delay", "6"}, 2, "--delay is given twice"},
      {{"set", in, "--in-place", "--colour", "1,1,1", "--color", "1,1,1"}, 2, "--color is given twice"},
      {{"set", in, "--in-place", "--frobnicate"}, 2, "vela-settings: unknown option --frobnicate\nUsage:"},
      {{"set", in, "--in-place=yes", "--delay", "5"}, 2, "--in-place takes no value"},
      {{"show", (folder / "missing.exe").string()}, 3, "cannot open"},
      {{"show", folder.path().string()}, 3, "not a regular file"},
      {{"set", in, "--out", (folder / "no" / "such" / "x.exe").string(), "--delay", "5"}, 3, "cannot create a file in"},
  };
  for (const Case& c : cases) {
    const Result r = tool(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(r.status, c.status) << line << r.err;
    EXPECT_THAT(c.status == 0 ? r.out : r.err, HasSubstr(c.said)) << line;
    if (c.status == 2) {
      EXPECT_THAT(r.err, HasSubstr("Usage:")) << line;
    }
  }
  // Several cases above name the real file with --in-place, so this shows that none of them wrote
  // to it. It has to stand before the two runs below, which do change the file.
  EXPECT_EQ(readHostFile(installer), original);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Two at once on one file: each replaces it whole, so it ends as one of
  // the two and never a mixture.
  const std::string both = quote(VELA_SETTINGS_EXE) + " set " + quote(in) + " --in-place --group One & " +
                           quote(VELA_SETTINGS_EXE) + " set " + quote(in) + " --in-place --delay 77 & wait";
  // wait without operands ends with 0 whatever the two jobs returned, so the outcome is read from
  // the file.
  ASSERT_EQ(std::system(both.c_str()), 0);
  const std::string shown = tool({"show", in}).out;
  const bool one = shown.find("Group:                 One\n") != std::string::npos;
  const bool delay = shown.find("Screen-saver delay:    77\n") != std::string::npos;
  // Either value or both may be there. If one tool starts after the other has finished, it keeps
  // that one's change; if both read the file first, the later replacement drops the earlier
  // change.
  EXPECT_TRUE(one || delay) << shown;
  EXPECT_EQ(std::filesystem::file_size(installer), original.size());
}

}  // namespace

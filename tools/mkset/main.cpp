// mkset: makes one disk set of a saved project from the command line, by
// the builder's own rules, or checks images against it. See usage() for the
// command line and the exit statuses.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "diskpack/floppy_format.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_layout.h"
#include "platform/setup/standard_machine.h"
#include "tools/common/command_line.h"
#include "tools/common/tool_support.h"
#include "tools/mkset/compare_sets.h"
#include "tools/mkset/make_set.h"
#include "tools/mkset/packed_project.h"
#include "tools/mkset/test_install.h"
#include "tools/mkset/verify_set.h"

namespace {

const char* kTool = "mkset";

void usage(std::FILE* to) {
  std::fputs(
      "Usage: mkset [--profile FILE] [--no-installer] [--arrange=DOSPATH] [--compare OLDDIR]\n"
      "             [--format FORMAT] [--test-install [--keep]] [--quiet] PROJECT OUTDIR\n"
      "       mkset --verify [--test-install [--keep]] [--profile FILE] [--format FORMAT]\n"
      "             [--quiet] PROJECT IMAGE...\n"
      "Makes one disk set of a saved builder project, as the builder's MkBatch and\n"
      "its copy batch would, or checks disk images against it.\n"
      "\n"
      "PROJECT is the DOS path of the project file on the machine, e.g.\n"
      "'C:\\DIST\\SAMPLE.DPK'. The machine is the profile FILE, else $VELA_MACHINE,\n"
      "else ~/.local/share/vela/machine.ini. The project is loaded and re-packed as\n"
      "the builder loads it, checked as MkBatch checks it, and its copy batch is\n"
      "written beside it and run with drive A: a floppy drive over a hidden folder\n"
      "of mkset's own in OUTDIR (a host folder, created when missing, that must hold\n"
      "no images and no SHA256SUMS): DISK01.IMG ... one per disk. Each disk's image,\n"
      "label, files and SHA-256 are printed, and SHA256SUMS is written for\n"
      "`sha256sum -c`; the set is then moved into OUTDIR whole, never replacing a\n"
      "file there, or not at all (check it against the project with --verify).\n"
      "The images depend only on\n"
      "the project and its files' contents and times, each image only on its own\n"
      "files (and disk 1 on the set's totals, which its label carries), so that a\n"
      "changed source changes only the disks it changes; with SOURCE_DATE_EPOCH set,\n"
      "times are clamped to it and taken in UTC.\n"
      "\n"
      "  --profile FILE   use this machine profile\n"
      "  --format FORMAT  make the set for floppies of FORMAT (360K, 1.2M, 720K, 1.44M\n"
      "                   or 2.88M) in place of the project's own, the one chosen in\n"
      "                   the builder's \"Floppy format\" menu (1.44M when the project\n"
      "                   chose none); with --verify, the images must be of it\n"
      "  --no-installer   make the set although no install.exe row lies on disk 1\n"
      "                   (the builder asks \"Install.Exe is not on Disk 1, Continue?\")\n"
      "  --arrange=DOSPATH  first put the rows in the order that packs them onto the\n"
      "                   fewest disks (the builder's \"Arrange for fewest disks\"),\n"
      "                   the installer first, and save that project as DOSPATH\n"
      "                   (.DPK, .BL1, .BL2; not PROJECT itself), with the --format\n"
      "                   given; the set and its copy batch are made from it, and\n"
      "                   --verify DOSPATH checks it\n"
      "  --compare OLDDIR  then compare each disk with the image of its name in OLDDIR,\n"
      "                   an earlier set, one line each: \"DISKnn.IMG  same\", \"differs\",\n"
      "                   \"new\" (OLDDIR has none) or \"gone\" (OLDDIR's disk beyond this\n"
      "                   set), so that only the disks that differ are written again\n"
      "  --test-install   then install the set as its receiving user would: its own\n"
      "                   INSTALL.EXE from disk 1, run headless on a fresh scratch\n"
      "                   machine (C: with a Windows directory, A: the images), each\n"
      "                   disk prompt answered with the next image; every file must\n"
      "                   arrive byte for byte as its source is, with the attributes\n"
      "                   the installer leaves, and the Program Manager group, items,\n"
      "                   wallpaper and screen saver be those of the installer's\n"
      "                   settings block; a table (disk, files, result), then one\n"
      "                   line per difference. The scratch folder, under $TMPDIR, is\n"
      "                   removed afterwards\n"
      "  --keep           with --test-install: keep the scratch folder and name it\n"
      "  --quiet, -q      no progress on standard error and no summary line\n"
      "  --verify         check that the IMAGEs, in order, are the project's set: sound\n"
      "                   FAT12 disks of its format, each with the label of its\n"
      "                   place and exactly its files, byte for byte as the sources\n"
      "                   are, read-only where the row's flag is \"Y\"; one line per\n"
      "                   fault\n"
      "  --help, --version\n"
      "\n"
      "Exit status: 0 the set was made (--verify: the images are the set; with\n"
      "--test-install: and it installs as it should); 1 it was not made, the reason\n"
      "printed (--verify: faults were found; --test-install: it does not install as\n"
      "it should, the set made staying in OUTDIR); 2 usage error;\n"
      "3 the machine, the project or a file it needs cannot be used.\n",
      to);
}

// One line of progress on a terminal, replacing the one before.
void showProgress(const std::string& line) {
  // 79 characters stay on one row of an 80-column terminal. A line that wrapped could not be
  // replaced, since the carriage return and the erase sequence reach only the row the cursor is
  // on.
  std::string cut = line.substr(0, 79);
  std::fprintf(stderr, "\r\033[K%s", cut.c_str());
  std::fflush(stderr);
}

// Leaves the cursor at the start of an empty row, so that the next message does not run on from
// the last progress line.
void clearProgress() { std::fputs("\r\033[K", stderr); }

// Each word brings its own two leading spaces, so the result can be printed directly after
// "bytes": read-only and hidden together give "  read-only  hidden", and a file with none of the
// three gives nothing. Other bits, such as the archive attribute, are not shown.
std::string attributes(std::uint8_t attr) {
  std::string text;
  if (attr & dos::faReadOnly) text += "  read-only";
  if (attr & dos::faHidden) text += "  hidden";
  if (attr & dos::faSysFile) text += "  system";
  return text;
}

// Each disk of the set made against the image of its name in an earlier set.
void printComparison(const mkset::MadeSet& made, const std::string& oldDir) {
  std::vector<std::pair<std::string, std::string>> sums;
  // The order and number of the pairs matter: compareWithOldSet takes their count as the new set's
  // last disk number when it looks for further old disks. The sums are those makeSet delivered, so
  // the new images are not read again here.
  for (const mkset::DiskImage& disk : made.disks) sums.emplace_back(disk.image, disk.sha256);
  for (const mkset::DiskComparison& disk : mkset::compareWithOldSet(sums, oldDir))
    std::printf("%s  %s\n", disk.image.c_str(), mkset::verdictText(disk.verdict));
}

// Installs the images on a scratch machine and prints what was found; true
// when the set installs as it should.
bool checkInstall(dos::Machine& machine, const std::string& project, std::optional<int> format,
                  const std::vector<std::filesystem::path>& images, bool keep, bool quiet) {
  // The project is loaded anew from its DOS path, with the same format override the images were
  // made or verified with, since another format could spread the files over the disks differently.
  const mkset::TestInstall result =
      mkset::testInstall(machine, mkset::loadPackedProject(machine, project, format), images, keep);
  std::printf("disk  files  result       (test install)\n");
  for (std::size_t k = 0; k < result.disks.size(); ++k) {
    const mkset::InstalledDisk& disk = result.disks[k];
    // The inspected flag is asked first because a fault count of 0 means nothing when the result
    // was never looked at; such a disk must read "not installed" and not "installed". Otherwise 1
    // gives "1 difference" and 3 gives "3 differences".
    const std::string verdict = !result.inspected ? "not installed"
                                : disk.faults == 0 ? "installed"
                                                   : std::to_string(disk.faults) + (disk.faults == 1 ? " difference" : " differences");
    // The widths 4 and 5 match the headings "disk" and "files" above; the index counts from 0, the
    // disks from 1.
    std::printf("%4zu  %5zu  %s\n", k + 1, disk.files, verdict.c_str());
  }
  for (const std::string& fault : result.faults) std::printf("%s\n", fault.c_str());
  // Standard output is buffered when it goes to a pipe, so it is flushed before anything is
  // written to standard error; otherwise the table could appear after the closing message.
  std::fflush(stdout);
  // Printed even under --quiet, because the user who asked to keep the folder needs its name.
  if (!result.kept.empty()) std::fprintf(stderr, "%s: the test install is kept in %s\n", kTool, result.kept.c_str());
  if (!quiet && result.faults.empty()) std::fprintf(stderr, "%s: the set installs as it should\n", kTool);
  // The answer rests on the list of faults and not on the per-disk counts in the table.
  return result.faults.empty();
}

// Makes the set, lists it, and then does the optional comparison and test install, in that order.
// A refusal by the builder's rules comes back as a value and gives status 1; a machine or file
// that cannot be used is thrown and becomes status 3 in run().
int make(win::MachineSetup& setup, const std::string& project, const std::string& outDir, bool noInstaller,
         const std::optional<std::string>& arrangeTo, std::optional<int> format,
         const std::optional<std::string>& compareWith, bool testInstall, bool keep, bool quiet) {
  mkset::MakeOptions options;
  options.noInstaller = noInstaller;
  options.arrangeTo = arrangeTo;
  options.format = format;
  // Progress rewrites its row with control sequences, which would only clutter a log file or pipe,
  // so it needs a terminal on standard error as well as no --quiet.
  const bool terminal = !quiet && ::isatty(STDERR_FILENO);
  if (terminal) options.progress = showProgress;
  const mkset::MadeSet made = mkset::makeSet(setup, project, outDir, options);
  if (terminal) clearProgress();
  // fail() serves only to print here: its result is dropped, so warnings leave the exit status
  // alone.
  for (const std::string& warning : made.warnings) tools::fail(kTool, warning, 0);
  if (made.refusal) {
    tools::fail(kTool, *made.refusal, 0);
    // The batch's own output is shown when there is any, since it can tell more than the refusal's
    // one line. It goes to standard error, leaving standard output empty for a set that was not
    // made.
    if (!made.transcript.empty()) std::fprintf(stderr, "%s: the batch's output:\n%s", kTool, made.transcript.c_str());
    return tools::kExitNotDone;
  }
  for (const mkset::DiskImage& disk : made.disks) {
    std::printf("%s  label %s  sha256 %s\n", disk.image.c_str(), disk.label.c_str(), disk.sha256.c_str());
    // A DOS 8.3 name has at most 8 + 1 + 3 = 12 characters, so the column of 12 keeps the sizes
    // aligned.
    for (const dos::DirEntry& file : disk.files)
      std::printf("  %-12s %8u bytes%s\n", file.name.c_str(), file.size, attributes(file.attr).c_str());
  }
  if (compareWith) printComparison(made, *compareWith);
  // The result before the summary, in a pipe as on a terminal.
  std::fflush(stdout);
  // The name comes from the result and not from the --arrange argument, so it is the project the
  // set was really made from.
  if (!quiet && arrangeTo)
    std::fprintf(stderr, "%s: the arranged project is %s\n", kTool, made.projectFileName.c_str());
  if (!quiet)
    std::fprintf(stderr, "%s: %zu disk%s made in %s\n", kTool, made.disks.size(), made.disks.size() == 1 ? "" : "s",
                 outDir.c_str());
  if (testInstall) {
    std::vector<std::filesystem::path> images;
    // The image names are bare, such as DISK01.IMG, and need the output folder in front. Their
    // order is kept, since the test install starts from disk 1 and answers the prompts with the
    // images that follow.
    for (const mkset::DiskImage& disk : made.disks) images.push_back(std::filesystem::path(outDir) / disk.image);
    // made.projectFileName is passed instead of project: after --arrange the rows can lie on other
    // disks than in the original, and the install has to be judged by the arranged one. A failure
    // changes only the exit status; the set stays where it is.
    if (!checkInstall(*setup.machine, made.projectFileName, format, images, keep, quiet)) return tools::kExitNotDone;
  }
  return tools::kExitDone;
}

// Faults in the images are results and not errors: they are printed to standard output and lead to
// status 1.
int verify(win::MachineSetup& setup, const std::string& project, const std::vector<std::string>& imageArgs,
           std::optional<int> format, bool testInstall, bool keep, bool quiet) {
  // The position of an argument is its disk number: the first image is checked as disk 1, the
  // second as disk 2.
  const std::vector<std::filesystem::path> images(imageArgs.begin(), imageArgs.end());
  // An empty format means that the project's own one applies.
  const std::vector<std::string> faults = mkset::verifySet(*setup.machine, project, images, format);
  for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
  if (faults.empty() && !quiet)
    std::fprintf(stderr, "%s: the %zu image%s are the set\n", kTool, images.size(), images.size() == 1 ? "" : "s");
  // A set whose images are not right is installed all the same, so that
  // the user sees what a receiver would get of it.
  const bool installs = !testInstall || checkInstall(*setup.machine, project, format, images, keep, quiet);
  // Status 0 needs both: no fault in the images and, if it was asked for, a good test install.
  // Without --test-install the variable installs is true and the images alone decide.
  return faults.empty() && installs ? tools::kExitDone : tools::kExitNotDone;
}

// The command line is checked completely before the machine is opened, so a usage error touches
// neither machine nor project. The UsageErrors are thrown outside the try block below and leave
// this function for runTool to report.
int run(const tools::CommandLine& line) {
  const std::vector<std::string>& operands = line.operands();
  const std::optional<std::string> profile = line.value("--profile");
  const bool quiet = line.has("--quiet");
  const bool testInstall = line.has("--test-install");
  // Refused because --keep has no effect without a test install, and the user would look for a
  // folder that was never made.
  if (line.has("--keep") && !testInstall) throw tools::UsageError("--keep goes with --test-install");
  std::optional<int> format;
  if (const std::optional<std::string> name = line.value("--format")) {
    format = diskpack::formatIndexNamed(*name);
    // A negative index means that the name is unknown. It must not get past this point, because
    // the functions below take any value present as a real format and only an empty optional as
    // "the project's own".
    if (*format < 0)
      throw tools::UsageError("--format " + *name + ": no floppy format; one of " + dos::floppyLayoutNames());
  }
  // The two modes read their operands differently: --verify takes a project and one or more
  // images, making a set takes exactly a project and a folder. Options that only steer the making
  // are refused with --verify instead of being silently ignored.
  if (line.has("--verify")) {
    if (line.has("--no-installer")) throw tools::UsageError("--verify takes no --no-installer");
    if (line.has("--arrange")) throw tools::UsageError("--verify takes no --arrange");
    if (line.has("--compare")) throw tools::UsageError("--verify takes no --compare");
    if (operands.empty()) throw tools::UsageError("which project?");
    if (operands.size() < 2) throw tools::UsageError("which images?");
  } else {
    if (operands.empty()) throw tools::UsageError("which project?");
    if (operands.size() < 2) throw tools::UsageError("which output folder?");
    // operands[2] is the first one too many, so the message shows the user where the surplus
    // starts.
    if (operands.size() > 2) throw tools::UsageError("one project and one output folder: " + operands[2]);
  }
  const std::optional<std::string> compareWith = line.value("--compare");
  // Checked before the set is made, so that a mistyped folder costs no run.
  std::error_code ec;
  // With an error code passed, a folder that cannot be examined also counts as missing instead of
  // throwing, and this check stands outside the try block. The status is 3 and not 2, as the
  // command line itself is well formed.
  if (compareWith && !std::filesystem::is_directory(*compareWith, ec))
    return tools::fail(kTool, "--compare " + *compareWith + ": no such folder", tools::kExitCannotRun);
  // Covers opening the machine as well as the work on it, so both kinds of exception end as status
  // 3.
  try {
    win::MachineSetup setup = profile ? setup::openMachineProfile(*profile) : setup::openStandardMachine();
    // The braces build the image list from the operands after the project: for "P.DPK A.IMG B.IMG"
    // it holds A.IMG and B.IMG.
    if (line.has("--verify"))
      return verify(setup, operands[0], {operands.begin() + 1, operands.end()}, format, testInstall,
                    line.has("--keep"), quiet);
    return make(setup, operands[0], operands[1], line.has("--no-installer"), line.value("--arrange"), format,
                compareWith, testInstall, line.has("--keep"), quiet);
  } catch (const dos::Exception& e) {
    // The DOS error texts carry no full stop, so one is added; the text of a filesystem_error
    // below is printed as it comes.
    return tools::fail(kTool, std::string(e.what()) + ".", tools::kExitCannotRun);
  } catch (const std::filesystem::filesystem_error& e) {
    return tools::fail(kTool, e.what(), tools::kExitCannotRun);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Options marked "true" take a value, the rest are switches. The names must match those that
  // run() asks for; -q is looked up there as --quiet.
  return tools::runTool(kTool, usage,
                        {{{"--profile"}, true},
                         {{"--format"}, true},
                         {{"--no-installer"}},
                         {{"--arrange"}, true},
                         {{"--compare"}, true},
                         {{"--quiet", "-q"}},
                         {{"--verify"}},
                         {{"--test-install"}},
                         {{"--keep"}}},
                        argc, argv, run);
}

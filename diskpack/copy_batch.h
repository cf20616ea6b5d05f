#pragma once
// The copy batch: the MS-DOS batch file that asks for one blank floppy after
// another in drive A:, labels it, copies the files the project list gives
// that disk into its root and marks the installable ones read-only, then
// offers to start over with the next set.
//
// Also the checks that a project can be written onto floppies as the batch
// promises, since the batch sends COPY's output to Nul and a file that does
// not fit, or a path that changes a command, would go unnoticed until the
// product is installed without it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diskpack/refusal.h"
#include "diskset/set_layout.h"
#include "platform/dos/machine.h"

namespace diskpack {

// The project list as MkBatch reads it: the four columns (equal lengths),
// the texts of the disk-count and total-blocks boxes, and the floppy format
// the list was packed for.
struct BatchProject {
  std::vector<std::string> disks;   // DiskNoBox
  std::vector<std::string> paths;   // FileNameBox
  std::vector<std::string> sizes;   // FileSizeBox
  std::vector<std::string> flags;   // InstYNBox
  std::string diskCountText;        // NoDiskBox
  std::string totalBlocksText;      // TotFileBox
  const diskset::DiskFormat* format = &diskset::kFloppy144;
};

// What MkBatch computes before it writes anything. Numbers are read back
// from their texts here (EConvertError for one that is not a number).
struct BatchPlan {
  std::string label;          // the first-disk label
  std::int32_t diskCount = 0; // n
  int installerRow = -1;      // the last row named exactly "install.exe"
  std::int64_t byteTotal = 0; // what the label carries, without wrapping
};
BatchPlan planBatch(const BatchProject& project);

// The files of the rows as they are when MkBatch is pressed: each row's
// size in bytes (nothing when its file cannot be opened and sized), and
// whether the installer row's file reads labels longer than 10 characters
// (looked at only when the set needs it).
struct BatchFiles {
  std::vector<std::optional<std::int64_t>> bytes;
  bool installerReadsLongLabels = false;
};
BatchFiles examineFiles(dos::Machine& machine, const BatchProject& project, const BatchPlan& plan);

// True when an installer image carries diskset::kLongLabelMarker.
bool readsLongLabels(const std::string& installerImage);

// The set the batch writes: the rows of each disk, the labels and the
// read-only files, on floppies of the project's format. The plan's disk
// count as it stands (checkBatch refuses one outside 1..99).
diskset::SetLayout setLayout(const BatchProject& project, const BatchPlan& plan);


// Checks that the batch would write the set it promises:
// - at least one disk and at most 99, as the label's two-digit count holds;
// - every row's file is there and still has the blocks its size cell
//   shows, and the total counts every row: otherwise the disks and the
//   label were worked out for other files, and a re-pack comes first;
// - every path copied is one that DOS takes as one path: no character that
//   the command line reads as redirection, a pipe, a separator or a batch
//   variable, none that no DOS path may hold, and a file name after it;
// - every Copy line fits in the 127 characters DOS reads of a batch line;
// - the installer row's file fits a disk of the format, as it must fit
//   disk 1 to be run from there;
// - every disk's files, measured as they will lie on the floppy, fit it:
//   the data clusters and the root entries beside the label of its format;
// - the first-disk label fits its 11 characters unshortened;
// - a set whose byte total only the 64-bit label reading reads right goes
//   with an installer that reads it so.
// The first problem found, or nothing.
std::optional<Refusal> checkBatch(const BatchProject& project, const BatchPlan& plan, const BatchFiles& files);

// MkBatch's steps before its question, for the window and the command line
// alike: the project name (collidingNamesRefusal), the plan (EConvertError
// for a box that holds no number) and every check of checkBatch, in that
// order. installerAbsent: no installer row lies on disk 1, and MkBatch asks
// kInstallerQuestion before it writes; the installer runs from disk 1, so a
// set whose last install.exe row lies on a later disk is asked about as one
// without it.
struct MkBatchCheck {
  std::optional<Refusal> refusal;
  BatchPlan plan;
  bool installerAbsent = false;
};
MkBatchCheck checkMkBatch(dos::Machine& machine, const std::string& projectFileName, const BatchProject& project);

inline constexpr const char* kInstallerQuestion = "Install.Exe is not on Disk 1, Continue?";
inline constexpr const char* kInstallerQuestionCaption = "Install Absent";

// The copy batch's name: the project file name ending in "BAT".
std::string batchFileName(const std::string& projectFileName);

// Whether the batch ends with CHOICE: for a DOS of major version 6 or later
// in a GetVersion result (major in the high byte of its high word).
bool choiceEndingFor(std::uint32_t getVersion);

// Writes the copy batch beside the project file, replacing one there (the
// texts of the project's file errors: "File access denied", "Invalid
// filename", "Disk full"), and returns its text.
std::string writeBatchFile(dos::Machine& machine, const std::string& projectFileName, const BatchProject& project,
                    const BatchPlan& plan, std::uint32_t getVersion);

// The most characters COMMAND.COM reads of one batch line.
inline constexpr std::size_t kMaxBatchLine = 127;

// The batch line that copies a row's file into the floppy's root.
std::string copyLineText(const std::string& path);

// True when a path can stand unquoted in a COPY or ATTRIB line.
bool isBatchSafePath(const std::string& path);

// The batch text, every line ended by CR LF. choiceEnding: MS-DOS 6 or later
// ends with the CHOICE question, earlier versions loop straight back.
std::string batchText(const BatchProject& project, const BatchPlan& plan, bool choiceEnding);

}  // namespace diskpack

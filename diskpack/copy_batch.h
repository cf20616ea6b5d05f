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

namespace diskpack {

// The project list as MkBatch reads it: the four columns (equal lengths)
// and the texts of the disk-count and total-blocks boxes.
struct BatchProject {
  std::vector<std::string> disks;   // DiskNoBox
  std::vector<std::string> paths;   // FileNameBox
  std::vector<std::string> sizes;   // FileSizeBox
  std::vector<std::string> flags;   // InstYNBox
  std::string diskCountText;        // NoDiskBox
  std::string totalBlocksText;      // TotFileBox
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

// A reason not to write the batch, as a message box shows it.
struct Refusal {
  std::string text;
  std::string caption;
};

// Checks that the batch would write the set it promises:
// - the first-disk label reads back as written: at most 99 disks (and at
//   least one), a byte total from 0 to 21,474,816;
// - no disk is given more blocks than a 1.44M floppy holds (2847), nor more
//   files than its root directory holds beside the label (223);
// - every path copied is one that DOS takes as one path: no character that
//   the command line reads as redirection, a pipe, a separator or a batch
//   variable, none that no DOS path may hold, and a file name after it.
// The first problem found, or nothing.
std::optional<Refusal> checkBatch(const BatchProject& project, const BatchPlan& plan);

// True when a path can stand unquoted in a COPY or ATTRIB line.
bool isBatchSafePath(const std::string& path);

// The batch text, every line ended by CR LF. choiceEnding: MS-DOS 6 or later
// ends with the CHOICE question, earlier versions loop straight back.
std::string batchText(const BatchProject& project, const BatchPlan& plan, bool choiceEnding);

}  // namespace diskpack

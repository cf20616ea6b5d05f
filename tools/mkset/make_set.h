#pragma once
// Making one disk set of a saved project, unattended, by the builder's own
// rules: the project is loaded and re-packed as Load does, checked and
// written as MkBatch does (its refusals and its batch, beside the project),
// and the batch is run by the command interpreter with a blank image of the
// output folder put into drive A: at each of its pauses. Exactly one set is
// made: CHOICE is answered N, and a batch with the MS-DOS 5 ending ("Goto
// Start") is ended at the first pause of its second pass, as a user would
// end it with Ctrl-C there. The images made are then checked as verifySet
// checks them; a set that is not right is removed.
//
// The set is made in a private folder inside the output folder and moved in
// whole once checked (set_folder.h), so that nothing another program writes
// there meanwhile mixes with it and a killed run leaves none of it under its
// final names.
//
// The images depend only on the project and its source files' contents and
// DOS times, and each image only on its own files, but for disk 1's label
// (which carries the set's byte total and disk count): each copy keeps its
// source's time, what else a disk's writing stamps (its label) takes the
// newest time of that disk's own files, creation and access stamps are
// written as the profile's DOS writes them (none before DOS 7), and each
// disk's serial number is made from its own content. So touching a source
// changes the image of its own disk alone. With SOURCE_DATE_EPOCH set the
// times are clamped to it and taken in UTC (platform/dos/dos_time.h), so
// neither the clock nor the time zone changes a byte.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/win/machine_profile.h"

namespace mkset {

struct MakeOptions {
  // Make the set even when no installer row lies on disk 1 (where the
  // builder asks kInstallerQuestion).
  bool noInstaller = false;
  // Hears one line of progress at a time ("disk 2 of 4: Copying X").
  std::function<void(const std::string& line)> progress;
  // A DOS path: the project is first arranged for the fewest disks and
  // saved there (its DPK, BL1 and BL2, by the extension rule), and the set,
  // with its copy batch beside it, is made from that arranged project.
  std::optional<std::string> arrangeTo;
  // The format table entry (0..4) to make the set for, in place of the
  // project's own; an arranged project records it.
  std::optional<int> format;
};

struct DiskImage {
  std::string image;  // DISKnn.IMG in the output folder
  std::string label;
  std::vector<dos::DirEntry> files;  // the root's files, in directory order
  std::string sha256;
};

struct MadeSet {
  // Why no set was made: the builder's refusal, its question, an output
  // folder that holds images or SHA256SUMS (when the run begins, or when the
  // set is to be moved in), or a batch that stopped (its output is then
  // in transcript, and the images it wrote are removed). Nothing: made.
  std::optional<std::string> refusal;
  std::string transcript;
  // The builder's warnings of the re-pack (files it could not measure).
  std::vector<std::string> warnings;
  std::vector<DiskImage> disks;
  // The project the set was made from: the given one, or the arranged one.
  std::string projectFileName;
};

// Makes the set of the project named by a DOS path into outDir (created
// when missing), and writes outDir/SHA256SUMS. With arrangeTo, an arranged
// project whose files would be one of the project's own is refused. Drive A: of the machine is
// replaced by a floppy drive over the private folder. A project, a batch or
// an output folder that cannot be read or written (or whose lock stays
// taken) throws its dos error.
MadeSet makeSet(win::MachineSetup& setup, const std::string& project, const std::filesystem::path& outDir,
                const MakeOptions& options = {});

// The name sha256sum -c reads beside the images.
inline constexpr const char* kSumsFile = "SHA256SUMS";

}  // namespace mkset

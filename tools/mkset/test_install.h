#pragma once
// Installing a set as its receiving user would, to prove that it installs
// before it is sent out: the set's own installer (the INSTALL.EXE of its
// disk 1, run as it is) is started headless on a fresh scratch machine of
// its own (drive C: a new folder with a Windows directory holding the
// default WIN.INI and SYSTEM.INI, Program Manager, drive A: a floppy drive
// over copies of the images), Install is clicked and every disk prompt is
// answered with the next image (installer_run.h). Then what the user would find is checked
// against the project and the settings block of that installer:
//
//   - every file of the set in the destination, byte for byte as its source
//     is, with the attributes the installer leaves (archive only: a read-only
//     file's item has cleared it); a .BMP or .SCR file instead in the
//     Windows directory, and gone from the destination;
//   - nothing else in the destination;
//   - the Program Manager group the block names, with an item for each
//     read-only file (a .BMP or .SCR one too, though its file is deleted);
//   - the wallpaper in WIN.INI the last .BMP installed, SCRNSAVE.EXE in
//     SYSTEM.INI the last .SCR in the Windows directory, active, with the
//     block's delay; left as they were by a set without such files;
//   - the installer asked nothing but the disk prompts, in order, and ended
//     with its gauge at 100.
//
// Nothing outside the scratch folder (under the host's temporary folder) is
// written; it is removed afterwards unless kept.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/machine.h"
#include "tools/mkset/packed_project.h"

namespace mkset {

struct InstalledDisk {
  std::string image;       // as given
  std::size_t files = 0;   // the files of the set it brings (the installer not counted)
  std::size_t faults = 0;  // of them, those not installed as they should be
};

struct TestInstall {
  std::vector<InstalledDisk> disks;
  // One line per difference, naming the disk, file or entry; empty: the
  // set installs as it should.
  std::vector<std::string> faults;
  // Whether the installer ran to its end, so that what it installed was
  // looked at (the disks' fault counts mean something).
  bool inspected = false;
  // The scratch folder when kept, else empty.
  std::filesystem::path kept;
};

// Installs the images (the set of the project, in order) on a scratch
// machine and checks the result as told above. The installer gets
// `patienceSeconds` to finish before it is killed. Host failures of the
// scratch folder throw dos::EMachineError naming the file.
TestInstall testInstall(dos::Machine& machine, const PackedProject& project,
                        const std::vector<std::filesystem::path>& images, bool keep, int patienceSeconds = 600);

}  // namespace mkset

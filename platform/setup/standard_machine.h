#pragma once
// The one call both programs' mains (and the dosbatch tool) make to get
// their DOS machine: the machine profile (platform/win/machine_profile.h)
// read with the floppy drive kinds registered, so that "floppy" and "image"
// drives of a profile are real floppy images (a floppy folder's blanks of
// its Format=, drive_kinds.h), whose directory entries are written as the
// profile's DOS writes them (dosKeepsCreationStamps).

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/batch/command_interpreter.h"
#include "platform/win/machine_profile.h"

namespace setup {

// The profile at win::defaultProfilePath() (VELA_MACHINE, else the XDG data
// location), the default machine set up first when there is none.
// installerHostPath: the built installer, copied into the sample product as
// the profile says (see win::refreshSampleInstaller). Faults of the profile
// throw dos::EMachineError.
win::MachineSetup openStandardMachine();
// The same with the default machine set up by `make` when there is none.
win::MachineSetup openStandardMachine(win::MachineMaker make);
win::MachineSetup openStandardMachine(const std::filesystem::path& installerHostPath);

// The same for a named profile file.
win::MachineSetup openMachineProfile(const std::filesystem::path& profile);
win::MachineSetup openMachineProfile(const std::filesystem::path& profile,
                                     const std::filesystem::path& installerHostPath);

// Whether a DOS of this version (major in the high byte) writes creation
// and access stamps into directory entries: DOS 7 and later; DOS 5 and 6
// leave them zero.
bool dosKeepsCreationStamps(std::uint16_t dosVersion);

// The kinds the loader is given: the floppy image kinds.
win::DriveKinds standardDriveKinds();

// For a caller that writes one set and no more: the disks the set has. The
// PAUSE after the last of them is the batch asking for disk 1 of a next
// set; it gets no blank disk, the batch is stopped there and `ended` (when
// given) hears it.
struct OneSet {
  std::int32_t disks = 0;
  std::function<void()> ended;
};

// When drive `letter` is a floppy drive of images, makes every PAUSE of the
// interpreter's batches end with the next blank disk (DISKnn.IMG) in it, so
// that a copy batch writes one image per disk. Other drives: nothing.
// inserted, when given, hears the name of each image put in (so that the
// user is told which image is now in the drive).
void feedBlankDisks(batch::CommandInterpreter& interpreter, dos::Machine& machine, char letter = 'A',
                    std::function<void(const std::string& image)> inserted = nullptr,
                    std::optional<OneSet> oneSet = std::nullopt);

}  // namespace setup

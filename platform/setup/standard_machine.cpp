/*
 * Opens the DOS machine by handing the profile loader the floppy drive kinds, then passes the
 * loaded setup through one helper that sets the drives' creation stamps from the DOS version found
 * in it. Separately, a hook on a batch interpreter's pauses puts one blank image after another
 * into a drive.
 */
#include "platform/setup/standard_machine.h"

#include "platform/dos/fat12/drive_kinds.h"
#include "platform/dos/fat12/floppy_drive.h"

namespace setup {

namespace {

// The machine's floppy drives write directory entries as its DOS does.
win::MachineSetup stampedAsItsDos(win::MachineSetup setup) {
  for (char letter : setup.machine->driveLetters())
    setup.machine->drive(letter).setCreationStamps(dosKeepsCreationStamps(setup.dosVersion));
  return setup;
}

}  // namespace

// DOS 6 with any minor number is at most 0x06FF and fails; 7.0 is 0x0700 and passes.
bool dosKeepsCreationStamps(std::uint16_t dosVersion) { return dosVersion >= 0x0700; }

win::DriveKinds standardDriveKinds() { return dos::floppyDriveKinds(); }

win::MachineSetup openStandardMachine() { return stampedAsItsDos(win::loadMachine(standardDriveKinds())); }

win::MachineSetup openStandardMachine(win::MachineMaker make) {
  return stampedAsItsDos(win::loadMachine(standardDriveKinds(), make));
}

win::MachineSetup openStandardMachine(const std::filesystem::path& installerHostPath) {
  return stampedAsItsDos(win::loadMachine(standardDriveKinds(), installerHostPath));
}

win::MachineSetup openMachineProfile(const std::filesystem::path& profile) {
  return stampedAsItsDos(win::loadMachineProfile(profile, standardDriveKinds()));
}

win::MachineSetup openMachineProfile(const std::filesystem::path& profile,
                                     const std::filesystem::path& installerHostPath) {
  return stampedAsItsDos(win::loadMachineProfile(profile, standardDriveKinds(), installerHostPath));
}

void feedBlankDisks(batch::CommandInterpreter& interpreter, dos::Machine& machine, char letter,
                    std::function<void(const std::string& image)> inserted, std::optional<OneSet> oneSet) {
  if (!machine.hasDrive(letter)) return;
  dos::FloppyDrive* floppy = machine.drive(letter).asFloppy();
  // Null for a drive of one fixed image, which therefore keeps its disk.
  if (!floppy) return;
  // The hook holds a bare pointer to the drive, so the machine must outlive the batches run with
  // it.
  interpreter.setBeforePauseReturns(
      [&interpreter, floppy, inserted = std::move(inserted), oneSet = std::move(oneSet), given = std::int32_t{0}]() mutable {
        // With disks = 2 the third pause finds given == 2 and stops before another image is made.
        if (oneSet && given == oneSet->disks) {
          interpreter.requestStop();
          if (oneSet->ended) oneSet->ended();
          return;
        }
        std::string image = floppy->insertNextBlank();
        ++given;
        if (inserted) inserted(image);
      });
}

}  // namespace setup

// install ("Vela Install"): the installer on the desktop. Its windows are
// TForm1 and TAboutBox; its defaults come from the settings block stored in
// this executable. It takes no arguments beyond --help and --version.

#include <malloc.h>

#include <memory>

#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/progman/program_manager.h"
#include "platform/qt/desktop_program.h"
#include "programs/program_arguments.h"

int main(int argc, char** argv) {
  // The installer reads its disks one after another into memory of a
  // disk's size (1.44 MB of a 3.5" disk), each freed when the next goes in.
  // Kept by the C library rather than given back to the host and taken
  // anew, that memory is in place for the next disk: the host does not
  // hand out and clear its pages again for each disk read.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
  if (const auto answered = programs::answerArguments(
          argc, argv, "install",
          "Vela Install: the window that installs the product of the disk set in drive A:.", "diskpack(1)"))
    return *answered;
  vqt::DesktopProgram program("install", install::kApplicationTitle);
  std::unique_ptr<progman::ProgramManager> programManager;
  std::unique_ptr<install::InstallerContext> context;
  const int code = program.run([&](vqt::DesktopProgram& p) {
    const win::MachineSetup& setup = p.machineSetup();
    programManager =
        std::make_unique<progman::ProgramManager>(p.machine(), setup.windowsDir, setup.programManager);
    context = std::make_unique<install::InstallerContext>(
        install::InstallerContext{p.win(), programManager.get(), install::storedSettingsBlock()});
    install::startInstaller(p.app(), *context);
  });
  return code;
}

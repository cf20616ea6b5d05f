// install ("Vela Install"): the installer on the desktop. Its windows are
// TForm1 and TAboutBox; its defaults come from the settings block stored in
// this executable. It takes no arguments beyond --help and --version.

#include <memory>

#include "install/installer_start.h"
#include "install/settings_block.h"
#include "platform/progman/program_manager.h"
#include "platform/qt/desktop_program.h"
#include "programs/program_arguments.h"

int main(int argc, char** argv) {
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

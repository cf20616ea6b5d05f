#pragma once
// Program start of the installer, so that a desktop main only builds the
// machine, the application and the context, calls this and runs its loop:
// sets the title "Vela Install", creates the installer window (its
// FormCreate reads the settings block; it becomes the main window), then
// the About box, hidden, in the window colour now known.

#include "install/about_box.h"
#include "install/install_form.h"

namespace install {

inline const char* const kApplicationTitle = "Vela Install";

struct InstallerWindows {
  TForm1& form;
  TAboutBox& about;
};

InstallerWindows startInstaller(ui::TApplication& app, InstallerContext& context);

}  // namespace install

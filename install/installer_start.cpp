/*
 * Creates the installer's two windows and links them.
 */
#include "install/installer_start.h"

namespace install {

InstallerWindows startInstaller(ui::TApplication& app, InstallerContext& context) {
  app.setTitle(kApplicationTitle);
  auto& form = app.CreateForm<TForm1>(context);
  auto& about = app.CreateForm<TAboutBox>(form.windowColour());
  // The box needs the form's colour, so this link can only follow both creations.
  form.AboutBox = &about;
  return {form, about};
}

}  // namespace install

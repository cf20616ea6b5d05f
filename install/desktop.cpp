// Desktop integration, the last stretch of the "Install" button: the
// Program Manager group with an item for every installable file, the
// screen saver and the wallpaper of the set; then the window closes.
//
// Only the files this run installed are acted on: a file that was in the
// destination before (the user chose to install into an existing
// directory) gets no item, and a bitmap or screen saver of that kind is not
// deleted, since it has no copy in the Windows directory. Nor is a bitmap or
// screen saver deleted when the destination is the Windows directory.

#include "install/install_form.h"
#include "install/progman_commands.h"
#include "platform/dos/dos_path.h"
#include "platform/win/ini_file.h"

namespace install {

void TForm1::desktopIntegration(dos::HostLock& locks) {
  dos::Machine& machine = application().machine();
  win::WinSystem& win = context_.win;
  // Icons only for a finished run with Install Icons checked.
  if (GInstBox.Checked() && remainingDisks_ == 0) {
    // The destination and the Windows directory are compared in one
    // spelling: full, upper case, without a trailing "\" unless a root.
    auto spelled = [&](const std::string& dir) {
      std::string full = machine.expandFileName(dir);
      if (full.size() > 3 && full.back() == '\\') full.pop_back();
      return full;
    };
    const bool destinationIsWindows = spelled(destination_) == spelled(windowsDir_);
    // Every installer reads, changes and writes Program Manager's files and
    // the INI files of the Windows directory: one at a time, under the
    // folder's lock (held already when it is the destination). One that
    // another program keeps past the wait stops the install with the files
    // copied, as a failed step does, and says so.
    if (!destinationIsWindows)
      locks.take(machine, windowsDir_, "Icons not installed: another program is changing the program manager's files in ");
    // The conversation with Program Manager.
    DdeClientConv1.SetLink("Progman", "Progman");
    if (!DdeClientConv1.OpenLink()) {
      MessageBox("Cannot install icons, resort to manual.", "Group Install",
                 ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
      Close();
      return;
    }
    // The group, made and shown; its name is read from the combo for each
    // command.
    DdeClientConv1.ExecuteMacro(createGroupCommand(ComboBox1.Text()), false);
    DdeClientConv1.ExecuteMacro(showGroupCommand(ComboBox1.Text()), false);
    // The destination becomes the current directory.
    machine.chDir(destination_);
    // The set's bitmaps and screen savers are deleted from the destination
    // because their copies in the Windows directory are the ones used; when
    // the destination is the Windows directory itself, that copy stays.
    auto removeFromDestination = [&](const std::string& name) {
      if (destinationIsWindows) return;
      try {
        machine.deleteFile(name);
      } catch (const dos::Exception&) {
        // not reported
      }
    };
    // Each file this run installed, in the destination's order.
    dos::SearchRec rec;
    for (int found = machine.findFirst("*.*", dos::faReadOnly, rec); found == 0; found = machine.findNext(rec)) {
      const std::string name = rec.name;
      auto copied = installed_.find(name);
      if (copied == installed_.end()) continue;
      // Item step: installable files are read-only on the disk.
      if (!(rec.attr & dos::faVolumeID) && (copied->second & dos::faReadOnly)) {
        copied->second = dos::faArchive;
        try {
          machine.fileSetAttr(name, dos::faArchive);
        } catch (const dos::Exception&) {
          // not reported
        }
        std::string command = addItemCommand(destination_, name);
        if (command.size() <= kCommandBuffer) DdeClientConv1.ExecuteMacro(command, false);
      }
      const std::string ext = dos::extractFileExt(name);
      if (ext == ".SCR") {
        // Screen-saver step.
        win::TIniFile systemIni(machine, windowsDir_, "System.Ini");
        systemIni.WriteString("Boot", "SCRNSAVE.EXE", windowsDir_ + "\\" + name);
        win.SystemParametersInfo(win::SPI_SETSCREENSAVEACTIVE, 1, nullptr, win::SPIF_UPDATEINIFILE);
        win.SystemParametersInfo(win::SPI_SETSCREENSAVETIMEOUT, screenSaverDelay_, nullptr,
                                 win::SPIF_UPDATEINIFILE | win::SPIF_SENDWININICHANGE);
        removeFromDestination(name);
      } else if (ext == ".BMP") {
        // Wallpaper step.
        win.SystemParametersInfo(win::SPI_SETDESKWALLPAPER, 0, name.c_str(),
                                 win::SPIF_UPDATEINIFILE | win::SPIF_SENDWININICHANGE);
        removeFromDestination(name);
      }
    }
    machine.findClose(rec);
    // The conversation ends.
    DdeClientConv1.CloseLink();
  }
  // The window closes, with or without icons.
  Close();
}

}  // namespace install

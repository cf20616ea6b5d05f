#pragma once
// TForm1: the installer's main window. It offers the source drive, the
// destination directory and the Program Manager group, takes its defaults
// from the adjustable settings block when it is created, and runs the
// install (copy, then desktop integration) behind its "Install" button.
//
// Everything the window needs is passed in (InstallerContext): the Windows
// services, Program Manager (or none), the settings block's bytes. The DOS
// machine and the dialogs are the application's.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/write_locks.h"
#include "platform/progman/dde.h"
#include "platform/ui/ui.h"
#include "platform/win/win_system.h"

namespace install {

class TAboutBox;

struct InstallerContext {
  win::WinSystem& win;
  // Program Manager's DDE server; nullptr when the machine has none.
  progman::DdeServer* programManager = nullptr;
  // The 219 bytes of the adjustable settings block.
  std::vector<std::uint8_t> settingsBlock;
};

class TForm1 : public ui::TForm {
 public:
  TForm1(ui::TApplication& app, InstallerContext& context);

  // Controls, in creation order.
  ui::TBevel Bevel4{this, "Bevel4"};
  ui::TBevel Bevel1{this, "Bevel1"};
  ui::TLabel Label1{this, "Label1"};
  ui::TDriveComboBox DriveComboBox1{this, "DriveComboBox1"};
  ui::TBevel Bevel2{this, "Bevel2"};
  ui::TLabel Label2{this, "Label2"};
  ui::TEdit Edit1{this, "Edit1"};
  ui::TBevel Bevel3{this, "Bevel3"};
  ui::TDriveComboBox DriveComboBox2{this, "DriveComboBox2"};
  ui::TDirectoryListBox DirectoryListBox1{this, "DirectoryListBox1"};
  ui::TLabel Label3{this, "Label3"};
  ui::TComboBox ComboBox1{this, "ComboBox1"};
  ui::TGauge Gauge1{this, "Gauge1"};
  ui::TButton Button3{this, "Button3"};
  ui::TCheckBox GInstBox{this, "GInstBox"};
  ui::TButton Button1{this, "Button1"};
  ui::TButton Button2{this, "Button2"};
  // The Program Manager conversation (no window): service and topic
  // "PROGMAN", opened and closed only on demand.
  progman::TDdeClientConv DdeClientConv1;

  // The About box, shown by "About..." (set at program start).
  TAboutBox* AboutBox = nullptr;

  // Handlers.
  void FormCreate(ui::TComponent* Sender);
  void DriveComboBox2Change(ui::TComponent* Sender);
  void DirectoryListBox1MouseUp(ui::TComponent* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                                int X, int Y);
  void GInstBoxClick(ui::TComponent* Sender);
  void Button3Click(ui::TComponent* Sender);
  void Button2Click(ui::TComponent* Sender);
  void Button1Click(ui::TComponent* Sender);

  // Program-wide values. The window colour starts as the layout's aqua, so
  // that a settings block whose delay field fails leaves both windows in a
  // readable colour.
  const std::string& groupName() const { return groupName_; }
  std::uint16_t screenSaverDelay() const { return screenSaverDelay_; }
  ui::TColor windowColour() const { return windowColour_; }
  std::int32_t byteTotal() const { return byteTotal_; }
  std::int32_t remainingDisks() const { return remainingDisks_; }
  const std::string& windowsDirectory() const { return windowsDir_; }
  // Why the window's creation stopped before it took all of its settings
  // (the error box has been shown), or empty after a whole start.
  const std::string& startProblem() const { return startProblem_; }

 private:
  // The install run up to the gauge's 100, the destination's lock taken
  // into `locks` before anything is copied; false when the user declined
  // to install into an existing directory (the window is then closed).
  bool installRun(dos::HostLock& locks);
  void copyDiskFile(const std::string& name, std::uint32_t size);
  void diskPrompt();
  // Records why FormCreate stopped at `step` (with the drive letter it took,
  // or 0), from the error under way.
  void noteStartProblem(const char* step, char drive);
  // Desktop integration after the copy, with the Windows directory's lock
  // taken into `locks` beside the destination's; ends by closing the window.
  void desktopIntegration(dos::HostLock& locks);
  // Gives the copies that are to stay read-only their attribute word, in
  // one pass at the end of a run that was finished or aborted by the user.
  void finishAttributes();

  InstallerContext& context_;
  std::string groupName_;
  std::uint16_t screenSaverDelay_ = 0;
  ui::TColor windowColour_ = ui::clAqua;
  std::string startProblem_;

  // Values of the run that outlive it.
  std::int32_t byteTotal_ = 0;
  std::int32_t remainingDisks_ = 0;
  std::string windowsDir_;
  // The destination as the last run used it: the text typed when it was a
  // full path, else that text expanded when Install was clicked.
  std::string destination_;
  // The files the last run copied into the destination, each with the
  // attribute word it is to end with: its source's, until the item step
  // gives it an item and makes it an archive file. The copies stay
  // writable until finishAttributes, so that a run killed before then
  // leaves nothing that the next run's copies are refused over.
  std::map<std::string, std::uint8_t> installed_;
  // Values of one run.
  bool diskFound_ = true;
  bool aborted_ = false;  // the user aborted at a disk prompt
  std::int16_t completed_ = 0;
  std::string diskCountText_;
  std::string nextDiskText_;
};

}  // namespace install

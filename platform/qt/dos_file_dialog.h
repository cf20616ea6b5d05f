#pragma once
// The open and save dialogs of the desktop, over the DOS machine (never the
// host's file system): a file-name box, the file list of the current
// directory, the directory list, the "List Files of Type:" filter combo and
// the drive combo, as the Windows 3.1 common dialogs lay them out.
//
// The dialog works in the machine's current drive and directory and moves
// them as the user moves between directories and drives, as the old common
// dialogs did; the programs rely on that (Load's directory, Run's dialog
// opening where the user last was).

#include <QDialog>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/machine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace vqt {

struct FileDialogSetup {
  bool save = false;           // a save dialog: "Save As", asks before replacing
  std::string title;           // empty: "Open" or "Save As"
  std::string filter;          // the class library's "text|mask|text|mask" form
  int filterIndex = 1;         // 1-based, as TOpenDialog counts it
  std::string defaultExt;      // added when the chosen name has no extension ("DPK")
  std::string fileName;        // initial text of the file-name box
  bool overwritePrompt = false;
};

class DosFileDialog : public QDialog {
  Q_OBJECT
 public:
  DosFileDialog(dos::Machine& machine, FileDialogSetup setup, QWidget* parent = nullptr);

  // The full upper-case DOS name the user confirmed (at most 79 characters),
  // after exec() returned Accepted.
  const std::string& chosenName() const { return chosen_; }
  int chosenFilterIndex() const { return filterIndex_; }

  // Parts for tests and for the window's own hooks.
  QLineEdit* fileNameBox() const { return nameEdit_; }
  QListWidget* fileList() const { return fileList_; }
  QListWidget* directoryList() const { return dirList_; }
  QComboBox* driveCombo() const { return driveCombo_; }
  QComboBox* filterCombo() const { return filterCombo_; }

 public slots:
  void accept() override;

 private:
  void refresh();
  void fillDrives();
  void fillDirectories();
  void fillFiles();
  void openDirectory(const std::string& path);
  void driveChosen(int index);
  void filterChosen(int index);
  void directoryActivated(QListWidgetItem* item);
  bool confirmReplace(const std::string& fullName);
  void report(const std::string& text);

  dos::Machine& machine_;
  FileDialogSetup setup_;
  std::vector<std::pair<std::string, std::string>> filters_;
  std::string mask_;  // the masks in force, ";"-separated
  int filterIndex_ = 1;
  std::string chosen_;
  bool filling_ = false;

  QLineEdit* nameEdit_;
  QListWidget* fileList_;
  QLabel* dirLabel_;
  QListWidget* dirList_;
  QComboBox* filterCombo_;
  QComboBox* driveCombo_;
};

// Runs the dialog modally over a parent window; the chosen full name, or
// nothing when the user cancelled.
std::optional<std::string> runFileDialog(dos::Machine& machine, const FileDialogSetup& setup,
                                         QWidget* parent, int* filterIndex = nullptr);

}  // namespace vqt

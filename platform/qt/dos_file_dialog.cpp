/*
 * Shows a file dialog over the DOS machine's drives and hands back the full name chosen. The
 * machine's current drive and directory serve as the dialog's own position: browsing changes them
 * and refresh() reads the lists again from there, while mask_ decides which files are listed. OK
 * ends in accept(), which filters by a typed mask, enters a typed directory or closes with a file
 * name. showDosFileDialog() connects this to a TOpenDialog and puts the machine back where it was
 * if the options ask for it.
 */
#include "platform/qt/dos_file_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <set>

#include "platform/dos/dos_path.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_look.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/filter_combo_box.h"

namespace vqt {

namespace {

// Latin-1 in both directions keeps one byte for one character, so names pass through the widgets
// unchanged.
QString q(const std::string& text) { return QString::fromLatin1(text.c_str()); }
std::string s(const QString& text) { return text.toLatin1().toStdString(); }

// Splits at semicolons and trims blanks: "*.bat; *.cmd" gives "*.bat" and "*.cmd". Empty pieces
// are dropped.
std::vector<std::string> splitMasks(const std::string& masks) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // After a trailing semicolon start equals the size, where substr() is still valid and gives an
  // empty piece. The last piece sets start to size + 1, which ends the loop.
  while (start <= masks.size()) {
    std::size_t end = masks.find(';', start);
    if (end == std::string::npos) end = masks.size();
    std::string one = masks.substr(start, end - start);
    one.erase(0, one.find_first_not_of(' '));
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty()) out.push_back(one);
    start = end + 1;
  }
  return out;
}

// A name inside a directory, with one "\" between ("C:\" + "DIST", "C:\DIST" + "SUB").
std::string joinDir(const std::string& dir, const std::string& name) {
  // dir must not be empty, as back() reads its last character.
  return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

}  // namespace

DosFileDialog::DosFileDialog(dos::Machine& machine, FileDialogSetup setup, QWidget* parent)
    : QDialog(parent), machine_(machine), setup_(std::move(setup)) {
  setWindowTitle(q(setup_.title.empty() ? (setup_.save ? "Save As" : "Open") : setup_.title));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(windowsFont("MS Sans Serif", 13));
  setObjectName(setup_.save ? "SaveDialog" : "OpenDialog");

  filters_ = ui::parseFilter(setup_.filter);
  // At least one filter must exist, or the clamp below would have an upper bound under its lower
  // one and the index would miss the list.
  if (filters_.empty()) filters_.emplace_back("All files (*.*)", "*.*");
  // The filter index counts from 1: with three filters 0 becomes 1 and 9 becomes 3. The vector and
  // the combo box count from 0, hence the - 1 where they are used.
  filterIndex_ = std::clamp(setup_.filterIndex, 1, static_cast<int>(filters_.size()));
  mask_ = filters_[filterIndex_ - 1].second;

  auto* grid = new QGridLayout(this);
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName("FileName");
  // The same length to which accept() cuts the finished name.
  nameEdit_->setMaxLength(79);
  fileList_ = new QListWidget(this);
  fileList_->setObjectName("Files");
  dirLabel_ = new QLabel(this);
  dirList_ = new QListWidget(this);
  dirList_->setObjectName("Directories");
  filterCombo_ = new QComboBox(this);
  filterCombo_->setObjectName("FileType");
  driveCombo_ = new QComboBox(this);
  driveCombo_->setObjectName("Drives");
  auto* okButton = new QPushButton("OK", this);
  okButton->setObjectName("OK");
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton("Cancel", this);
  cancelButton->setObjectName("Cancel");

  auto* nameLabel = new QLabel("File &Name:", this);
  nameLabel->setBuddy(nameEdit_);
  auto* dirCaption = new QLabel("&Directories:", this);
  dirCaption->setBuddy(dirList_);
  auto* typeLabel = new QLabel(setup_.save ? "Save File as &Type:" : "List Files of &Type:", this);
  typeLabel->setBuddy(filterCombo_);
  auto* driveLabel = new QLabel("Dri&ves:", this);
  driveLabel->setBuddy(driveCombo_);

  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(dirCaption, 0, 1);
  grid->addWidget(nameEdit_, 1, 0);
  grid->addWidget(dirLabel_, 1, 1);
  grid->addWidget(fileList_, 2, 0);
  grid->addWidget(dirList_, 2, 1);
  grid->addWidget(typeLabel, 3, 0);
  grid->addWidget(driveLabel, 3, 1);
  grid->addWidget(filterCombo_, 4, 0);
  grid->addWidget(driveCombo_, 4, 1);
  grid->addWidget(okButton, 1, 2);
  grid->addWidget(cancelButton, 2, 2, Qt::AlignTop);
  fileList_->setFixedSize(150, 130);
  dirList_->setFixedSize(150, 130);

  for (const auto& [text, mask] : filters_) filterCombo_->addItem(q(text));
  filterCombo_->setCurrentIndex(filterIndex_ - 1);

  connect(okButton, &QPushButton::clicked, this, &DosFileDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &DosFileDialog::reject);
  // Refilling the list can change its current row too; filling_ keeps that from overwriting what
  // stands in the name box.
  connect(fileList_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    if (!filling_ && !text.isEmpty()) nameEdit_->setText(text);
  });
  connect(fileList_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    nameEdit_->setText(item->text());
    accept();
  });
  connect(dirList_, &QListWidget::itemActivated, this, &DosFileDialog::directoryActivated);
  connect(driveCombo_, &QComboBox::activated, this, &DosFileDialog::driveChosen);
  connect(filterCombo_, &QComboBox::activated, this, &DosFileDialog::filterChosen);

  // Without a proposed name the box shows the mask, so pressing OK at once only filters the list
  // again.
  nameEdit_->setText(q(setup_.fileName.empty() ? mask_ : setup_.fileName));
  refresh();
  nameEdit_->selectAll();
  nameEdit_->setFocus();
}

void DosFileDialog::refresh() {
  filling_ = true;
  fillDrives();
  fillDirectories();
  fillFiles();
  filling_ = false;
}

void DosFileDialog::fillDrives() {
  driveCombo_->clear();
  for (char letter : machine_.driveLetters()) {
    std::string text{static_cast<char>(letter - 'A' + 'a'), ':'};
    // The row shows "c:" but carries the capital letter as data, which driveChosen() reads back.
    driveCombo_->addItem(q(text), QChar(letter));
    if (letter == machine_.currentDrive()) driveCombo_->setCurrentIndex(driveCombo_->count() - 1);
  }
}

// For C:\DIST\SUB the rows are c:\, dist and sub, indented by 0, 2 and 4 blanks, then the
// subdirectories of SUB by 6. Each row carries its full path as data, since the shown text is only
// an indented, lower-case name.
void DosFileDialog::fillDirectories() {
  dirList_->clear();
  const std::string current = machine_.currentDir();
  dirLabel_->setText(q(dos::lowerCase(current)));
  // The open path from the root down, then the subdirectories of the open one.
  std::string path = current.substr(0, 3);
  int level = 0;
  auto addRow = [this](const std::string& text, const std::string& full, int indent) {
    auto* item = new QListWidgetItem(QString(indent * 2, ' ') + q(dos::lowerCase(text)), dirList_);
    item->setData(Qt::UserRole, q(full));
  };
  addRow(path, path, level++);
  // Starts behind "C:\"; in the root the path is three characters long and the loop does not run.
  std::size_t pos = 3;
  while (pos < current.size()) {
    std::size_t end = current.find('\\', pos);
    if (end == std::string::npos) end = current.size();
    std::string name = current.substr(pos, end - pos);
    path = joinDir(path, name);
    addRow(name, path, level++);
    pos = end + 1;
  }
  // Done before the subdirectories are added, while the last row is still the open directory.
  dirList_->setCurrentRow(dirList_->count() - 1);
  std::vector<std::string> subdirs;
  dos::SearchRec rec;
  for (int rc = machine_.findFirst(joinDir(current, "*.*"), dos::faDirectory, rec); rc == 0;
       rc = machine_.findNext(rec)) {
    // The attribute is tested for each entry found, and "." and ".." are left out because the path
    // rows above already lead upwards.
    if ((rec.attr & dos::faDirectory) && rec.name != "." && rec.name != "..") subdirs.push_back(rec.name);
  }
  machine_.findClose(rec);
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& name : subdirs) addRow(name, joinDir(current, name), level);
}

void DosFileDialog::fillFiles() {
  fileList_->clear();
  const std::string current = machine_.currentDir();
  // The set sorts the names and lists a file once even if several masks match it.
  std::set<std::string> names;
  for (const auto& mask : splitMasks(mask_)) {
    dos::SearchRec rec;
    for (int rc = machine_.findFirst(joinDir(current, mask), 0, rec); rc == 0; rc = machine_.findNext(rec)) {
      if (!(rec.attr & (dos::faDirectory | dos::faVolumeID))) names.insert(dos::lowerCase(rec.name));
    }
    machine_.findClose(rec);
  }
  for (const auto& name : names) fileList_->addItem(q(name));
}

void DosFileDialog::openDirectory(const std::string& path) {
  try {
    machine_.chDir(path);
  } catch (const dos::Exception& e) {
    report(e.what());
  }
  // Also after a failure, so that the lists show where the machine really is.
  refresh();
}

void DosFileDialog::directoryActivated(QListWidgetItem* item) {
  // The path is copied out of the item first, because refresh() clears the list and deletes the
  // item with it.
  openDirectory(s(item->data(Qt::UserRole).toString()));
}

void DosFileDialog::driveChosen(int index) {
  const char letter = driveCombo_->itemData(index).toChar().toLatin1();
  try {
    // A drive that is not ready takes the same way out as one that throws: a message, no change of
    // drive, and a refresh() that sets the combo box back to the current drive.
    if (!machine_.drive(letter).ready()) throw dos::EInOutError(dos::kNotReady);
    machine_.setCurrentDrive(letter);
  } catch (const dos::Exception&) {
    report(std::string("Cannot read from drive ") + letter + ":");
  }
  refresh();
}

void DosFileDialog::filterChosen(int index) {
  if (index < 0 || index >= static_cast<int>(filters_.size())) return;
  filterIndex_ = index + 1;
  mask_ = filters_[index].second;
  // The mask replaces the name in the box. Only the file list is filled again, as the directory
  // has not changed.
  nameEdit_->setText(q(mask_));
  filling_ = true;
  fillFiles();
  filling_ = false;
}

void DosFileDialog::report(const std::string& text) {
  QMessageBox::warning(this, windowTitle(), q(text));
}

bool DosFileDialog::confirmReplace(const std::string& fullName) {
  // No is the default button, so a hasty Enter does not replace the file; an answer other than Yes
  // counts as a refusal.
  return QMessageBox::warning(this, windowTitle(),
                              q(fullName + " already exists.\nDo you want to replace it?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Each early return leaves the dialog open; only a name that passes every step reaches
// QDialog::accept().
void DosFileDialog::accept() {
  std::string text = s(nameEdit_->text().trimmed());
  if (text.empty()) return;
  if (text.find_first_of("*?") != std::string::npos) {
    // A mask typed into the name box filters the file list.
    mask_ = text;
    filling_ = true;
    fillFiles();
    filling_ = false;
    return;
  }
  std::string full;
  try {
    full = machine_.expandFileName(text);
    // Tested before an extension is added, so typing the name of a subdirectory opens it instead
    // of choosing a file.
    if (machine_.directoryExists(full)) {
      machine_.chDir(full);
      nameEdit_->setText(q(mask_));
      refresh();
      return;
    }
  } catch (const dos::Exception&) {
    report(text + "\nThe above file name is invalid.");
    return;
  }
  // With the extension "dpk", "proj" typed in C:\DIST becomes C:\DIST\PROJ.DPK; a name with an
  // extension of its own keeps it. This comes before the replace question, which must ask about
  // the completed name.
  if (dos::extractFileExt(full).empty() && !setup_.defaultExt.empty()) {
    full += "." + dos::upperCase(setup_.defaultExt);
  }
  if (setup_.save && setup_.overwritePrompt) {
    bool exists = false;
    try {
      // If the lookup throws, exists stays false and the name is taken without a question.
      exists = machine_.fileExists(full);
    } catch (const dos::Exception&) {
    }
    if (exists && !confirmReplace(full)) return;
  }
  chosen_ = full.substr(0, 79);
  // Named with its class, since a plain accept() would call this method again.
  QDialog::accept();
}

// Gives no value on Cancel and then leaves filterIndex untouched; filterIndex may be null.
std::optional<std::string> runFileDialog(dos::Machine& machine, const FileDialogSetup& setup,
                                         QWidget* parent, int* filterIndex) {
  DosFileDialog dialog(machine, setup, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (filterIndex) *filterIndex = dialog.chosenFilterIndex();
  return dialog.chosenName();
}

namespace {

bool showDosFileDialog(dos::Machine& machine, ui::TOpenDialog& dialog, bool save, QWidget* parent) {
  // Remembered before InitialDir is entered, so that a later return undoes that change as well as
  // the user's browsing.
  const char drive = machine.currentDrive();
  const std::string dir = machine.currentDir(drive);
  if (!dialog.InitialDir.empty()) {
    try {
      machine.chDir(dialog.InitialDir);
    } catch (const dos::Exception&) {
      // An initial directory that cannot be entered: the dialog opens where
      // the machine is.
    }
  }
  FileDialogSetup setup;
  setup.save = save;
  setup.title = dialog.Title;
  setup.filter = dialog.Filter;
  setup.filterIndex = dialog.FilterIndex;
  setup.defaultExt = dialog.DefaultExt;
  setup.fileName = dialog.FileName;
  setup.overwritePrompt = dialog.Options & ui::ofOverwritePrompt;
  int filterIndex = dialog.FilterIndex;
  auto chosen = runFileDialog(machine, setup, parent, &filterIndex);
  // Comes before the test for Cancel, so the directory and drive are put back whichever way the
  // dialog ended.
  if (dialog.Options & ui::ofNoChangeDir) {
    machine.chDir(dir);
    machine.setCurrentDrive(drive);
  }
  // After Cancel the caller's FilterIndex and file name stay as they were.
  if (!chosen) return false;
  dialog.FilterIndex = filterIndex;
  dialog.setResult(*chosen);
  return true;
}

}  // namespace

QtDialogs::FileDialogs dosFileDialogs() { return showDosFileDialog; }

}  // namespace vqt

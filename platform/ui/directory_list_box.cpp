/*
 * Lists the folders of the open path with its subdirectories below them, and opens the row the
 * user activates. setDirectory() and setDrive() first change the machine's directory, then take
 * the path it reports, rebuild the rows and run OnChange. paths_ holds each row's full path in
 * step with the lower-case texts in Items(), and openRows_ is the row where the subdirectories
 * begin.
 */
#include "platform/ui/directory_list_box.h"

#include <algorithm>

#include "platform/dos/dos_path.h"
#include "platform/ui/browser_support.h"

namespace ui {

TDirectoryListBox::TDirectoryListBox(TForm* owner, std::string_view name)
    : TListBox(owner, std::move(name), ComponentKind::DirectoryListBox) {
  try {
    directory_ = machine().currentDir();
    build();
  } catch (const std::exception&) {
    // A current drive that cannot be read shows an empty list until the
    // program opens a directory.
  }
}

void TDirectoryListBox::build() {
  // The open path: "C:\DIST\SAMPLE" -> "C:\", "C:\DIST", "C:\DIST\SAMPLE".
  std::vector<std::string> paths;
  std::vector<std::string> texts;
  std::string root = directory_.substr(0, 3);
  paths.push_back(root);
  texts.push_back(dos::lowerCase(root));
  std::size_t pos = 3;
  // For "C:\DIST\SAMPLE" the first pass finds the backslash at 7 and adds "C:\DIST" shown as
  // "dist"; the second runs to the end. For "C:\" the loop does not run.
  while (pos < directory_.size()) {
    std::size_t next = directory_.find('\\', pos);
    if (next == std::string::npos) next = directory_.size();
    paths.push_back(directory_.substr(0, next));
    texts.push_back(dos::lowerCase(directory_.substr(pos, next - pos)));
    pos = next + 1;
  }
  openRows_ = static_cast<int>(paths.size());

  std::vector<std::string> subdirs;  // in name order
  for (const dos::SearchRec& rec : detail::searchAll(machine(), directory_, dos::faDirectory)) {
    // A search for directories also returns plain files, which are skipped here.
    if (rec.attr & dos::faDirectory) {
      subdirs.insert(std::upper_bound(subdirs.begin(), subdirs.end(), rec.name), rec.name);
    }
  }
  for (const std::string& sub : subdirs) {
    paths.push_back(detail::joinPath(directory_, sub));
    texts.push_back(dos::lowerCase(sub));
  }

  // Replaced before the items, so that observers told by Assign already find the matching paths.
  paths_ = std::move(paths);
  TStrings rows;
  for (const std::string& t : texts) rows.Add(t);
  Items().Assign(rows);
  setItemIndex(openRows_ - 1);
}

void TDirectoryListBox::setDirectory(const std::string& path) {
  if (path.empty()) return;
  std::string opened = detail::enterDirectory(machine(), path);
  // Compares the path reported by the machine, so another spelling of the open directory neither
  // rebuilds nor runs OnChange.
  if (opened == directory_) return;
  directory_ = opened;
  build();
  if (OnChange) OnChange(this);
}

void TDirectoryListBox::setDrive(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter == Drive()) return;
  std::string drive{letter, ':'};
  machine().chDir(drive);
  // Opens the directory current on that drive, which need not be its root.
  std::string opened = machine().currentDir(letter);
  if (opened == directory_) return;
  directory_ = opened;
  build();
  if (OnChange) OnChange(this);
}

std::string TDirectoryListBox::DirectoryAt(int index) const {
  if (index < 0 || index >= static_cast<int>(paths_.size())) return {};
  return paths_[static_cast<std::size_t>(index)];
}

int TDirectoryListBox::ItemLevel(int index) const {
  // The open path's folders are indented one level each; its
  // subdirectories all one level deeper than the last of them.
  if (index < 0 || index >= static_cast<int>(paths_.size())) return 0;
  // With three open rows, rows 0 to 2 get levels 0 to 2 and every later row gets 3.
  return std::min(index, openRows_);
}

bool TDirectoryListBox::ItemIsOpen(int index) const { return index >= 0 && index < openRows_; }

void TDirectoryListBox::refresh() {
  if (!directory_.empty()) build();
}

void TDirectoryListBox::activateRow(int index) {
  // A row out of range gives an empty path and is ignored.
  std::string path = DirectoryAt(index);
  if (!path.empty()) setDirectory(path);
}

}  // namespace ui

#pragma once
// TDirectoryListBox: the directory browser. It shows the open directory as
// a path of open folders from the drive's root ("c:\", "dist", "sample"),
// followed by the open directory's subdirectories as closed folders, in
// name order, all in lower case. The open directory's row is selected.
//
// Like the platform's browser it works on the machine's current directory:
// opening a directory changes the machine's current drive and directory.
// - setDirectory(path): opens a directory ("\" is the root of the current
//   drive; relative names count from the current directory). The same
//   directory changes nothing; another raises OnChange. A directory that
//   cannot be entered raises the machine's error and leaves the list as it
//   was.
// - setDrive(letter): opens that drive's current directory; the drive it is
//   already on changes nothing.
// - Directory(): the open directory's full path ("C:\DIST", "C:\").
// - The user opens a row by a double click or Enter; a single click only
//   moves the highlight, so Directory() stays the open one.

#include <string>
#include <vector>

#include "platform/ui/list_box.h"

namespace ui {

class TDirectoryListBox : public TListBox {
 public:
  TDirectoryListBox(TForm* owner, std::string_view name);

  const std::string& Directory() const { return directory_; }
  void setDirectory(const std::string& path);
  char Drive() const { return directory_.empty() ? 0 : directory_[0]; }
  void setDrive(char letter);

  // The full path of the directory a row stands for.
  std::string DirectoryAt(int index) const;
  // Indentation level of a row (0 for the root) and whether it is an open
  // folder (the path to the open directory) or a closed one (a subdirectory).
  int ItemLevel(int index) const;
  bool ItemIsOpen(int index) const;
  // Reads the open directory again.
  void refresh();

  TNotifyEvent OnChange;

 protected:
  void activateRow(int index) override;

 private:
  void build();
  std::string directory_;
  std::vector<std::string> paths_;  // full path per row
  int openRows_ = 0;
};

}  // namespace ui

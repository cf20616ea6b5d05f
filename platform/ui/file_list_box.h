#pragma once
// TFileListBox: the files of one directory that match a mask ("*.*" or
// several masks separated by ";": "*.Bat;*.Com;*.Exe"), each shown in lower
// case, in directory order, with a glyph for its type. Ordinary files only
// (read-only and archive included; hidden, system, directories and the
// volume label not).
//
// - setDirectory(path): changes the machine's current directory to it (as
//   the platform's browser does) and lists it; the same directory changes
//   nothing. A directory that cannot be entered or read raises the
//   machine's error.
// - setMask(mask): lists the directory again through the new mask.
// - Listing again leaves no row selected.
// - OnClick runs on EVERY change of the selection by the user, by mouse or
//   by keyboard, so moving through the list with the arrow keys offers every
//   file passed over.
// - A linked file-name edit box (setFileEdit) shows the selected name, or
//   the mask while no row is selected.

#include <string>

#include "platform/ui/list_box.h"

namespace ui {

class TEdit;

enum class FileGlyph { Document, Program };

class TFileListBox : public TListBox {
 public:
  TFileListBox(TForm* owner, std::string_view name);

  const std::string& Directory() const { return directory_; }
  void setDirectory(const std::string& path);
  const std::string& Mask() const { return mask_; }
  void setMask(const std::string& mask);
  // The selected file's full path: the directory, "\" unless it ends in one,
  // and the name as listed; empty when no row is selected.
  std::string FileName() const;
  // The edit box that shows the selected name or the mask; nullptr unlinks.
  void setFileEdit(TEdit* edit);
  TEdit* FileEdit() const { return fileEdit_; }
  bool ShowGlyphs() const { return showGlyphs_; }
  void setShowGlyphs(bool show);
  // Program for .EXE, .COM, .BAT and .PIF files, Document for the others.
  FileGlyph GlyphAt(int index) const;
  // Lists the directory again.
  void refresh();

  // Runs after every listing and after every change of the selection by the
  // user (a selection set by program runs nothing).
  TNotifyEvent OnChange;

 protected:
  void selectionChangedByUser() override;

 private:
  void build();
  void showInEdit();
  std::string directory_;
  std::string mask_ = "*.*";
  TEdit* fileEdit_ = nullptr;
  bool showGlyphs_ = false;
};

}  // namespace ui

/*
 * Lists the files of a directory that match a mask and keeps a linked edit box in step. Changes of
 * directory or mask and refresh() lead to build(), which searches, filters, replaces the rows,
 * updates the edit box and then raises OnChange. An empty directory_ means that none was opened,
 * and setMask() and refresh() then do no search.
 */
#include "platform/ui/file_list_box.h"

#include "platform/dos/dos_path.h"
#include "platform/ui/browser_support.h"
#include "platform/ui/edit.h"

namespace ui {

namespace {

// "*.Bat;*.Com;*.Exe" -> its masks, blanks around each dropped.
std::vector<std::string> splitMask(const std::string& mask) {
  std::vector<std::string> masks;
  std::size_t start = 0;
  // For "*.Bat; *.Com" (12 characters) the first part ends at 5 and the second starts at 6, losing
  // its blank; start then becomes 13 and the loop ends. An empty or blank part adds no mask.
  while (start <= mask.size()) {
    std::size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    std::string part = mask.substr(start, end - start);
    std::size_t a = part.find_first_not_of(' ');
    std::size_t b = part.find_last_not_of(' ');
    if (a != std::string::npos) masks.push_back(part.substr(a, b - a + 1));
    start = end + 1;
  }
  return masks;
}

}  // namespace

TFileListBox::TFileListBox(TForm* owner, std::string_view name)
    : TListBox(owner, std::move(name), ComponentKind::FileListBox) {
  // An error from the machine does not stop the form from being built. If currentDir() throws,
  // directory_ stays empty until setDirectory() succeeds.
  try {
    directory_ = machine().currentDir();
    build();
  } catch (const std::exception&) {
  }
}

void TFileListBox::build() {
  std::vector<std::string> masks = splitMask(mask_);
  TStrings rows;
  // Ordinary files only: read-only and archive files come with every
  // search; hidden, system and directories are not asked for.
  for (const dos::SearchRec& rec : detail::searchAll(machine(), directory_, 0)) {
    if (rec.attr & (dos::faDirectory | dos::faVolumeID | dos::faHidden | dos::faSysFile)) continue;
    for (const std::string& m : masks) {
      if (dos::matchesPattern(rec.name, m)) {
        rows.Add(dos::lowerCase(rec.name));
        // A file that fits several masks is listed once.
        break;
      }
    }
  }
  Items().Assign(rows);
  showInEdit();
  if (OnChange) OnChange(this);
}

void TFileListBox::setDirectory(const std::string& path) {
  if (path.empty()) return;
  std::string opened = detail::enterDirectory(machine(), path);
  // Compares the path that enterDirectory() returned, not the one passed in. If that call throws,
  // directory_ and the rows stay as they were.
  if (opened == directory_) return;
  directory_ = opened;
  build();
}

void TFileListBox::setMask(const std::string& mask) {
  if (mask == mask_) return;
  mask_ = mask.empty() ? "*.*" : mask;
  changed(Aspect::Look);
  if (!directory_.empty()) build();
  else showInEdit();
}

std::string TFileListBox::FileName() const {
  if (ItemIndex() < 0) return {};
  return detail::joinPath(directory_, Items()[ItemIndex()]);
}

void TFileListBox::setFileEdit(TEdit* edit) {
  fileEdit_ = edit;
  showInEdit();
}

void TFileListBox::showInEdit() {
  if (!fileEdit_) return;
  fileEdit_->setText(ItemIndex() >= 0 ? Items()[ItemIndex()] : mask_);
}

void TFileListBox::setShowGlyphs(bool show) {
  if (show == showGlyphs_) return;
  showGlyphs_ = show;
  changed(Aspect::Look);
}

FileGlyph TFileListBox::GlyphAt(int index) const {
  if (index < 0 || index >= Items().Count()) return FileGlyph::Document;
  // Rows are in lower case, so the extension is raised before comparing.
  std::string ext = dos::upperCase(dos::extractFileExt(Items()[index]));
  if (ext == ".EXE" || ext == ".COM" || ext == ".BAT" || ext == ".PIF") return FileGlyph::Program;
  return FileGlyph::Document;
}

void TFileListBox::refresh() {
  if (!directory_.empty()) build();
}

void TFileListBox::selectionChangedByUser() {
  // The edit box is updated first, so both handlers find the new name in it.
  showInEdit();
  if (OnChange) OnChange(this);
  if (OnClick) OnClick(this);
}

}  // namespace ui

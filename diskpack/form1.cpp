/*
 * Runs the builder's main window: four list boxes side by side hold the project, one row per file
 * with its disk number, path, size in blocks and install flag, and two more lists show used and
 * free space per disk. Picking a file appends a row and books it at once; deleting, dragging,
 * arranging, loading or choosing a format in the menu packs the whole list again through
 * packAndShow. The four columns are tied together by row index alone, so a change to the order or
 * number of rows must reach all of them. The path column leads: name index, measurements,
 * selection and scroll position are taken from it after a re-pack. Save and Load set the project
 * file name, which the batch step needs.
 */
#include "diskpack/form1.h"

#include <exception>
#include <optional>
#include <vector>

#include "diskpack/allocation.h"
#include "diskpack/arranged_list.h"
#include "diskpack/copy_batch.h"
#include "diskpack/extension_rule.h"
#include "diskpack/floppy_format.h"
#include "diskpack/form1_layout.h"
#include "diskpack/name_part_index.h"
#include "diskpack/project_files.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/text_file.h"
#include "platform/win/ini_file.h"

namespace diskpack {

namespace {

// The remembered directories are cut to this length, both when read from the settings and when
// taken from a chosen project file.
constexpr std::size_t kMaxDirectory = 79;
constexpr const char* kProjectFilter = "Diskpack Files (*.Dpk)|*.Dpk";
constexpr const char* kBatchFilter = "Batch Files (*.Bat)|*.Bat";

}  // namespace

// Builds the window and connects its events, but fills no project data; FormCreate does that when
// OnCreate fires. The order of the table entries matters in two places here, the format box and
// the format menu, because the position of an entry is later used as the format index.
TForm1::TForm1(ui::TApplication& app, win::WinSystem& system) : ui::TForm(app, "Form1"), system_(system) {
  setCaption("Diskpack");
  // The exception message box carries the builder's name.
  if (app.Title().empty()) app.setTitle("Diskpack");
  // A fixed frame: the layout does not grow or shrink with the window.
  setBorderStyle(ui::bsSingle);
  setBorderIcons(ui::biSystemMenu | ui::biMinimize);
  setBounds(0, 0, kForm1Width, kForm1Height);
  setPosition(ui::poScreenCenter);
  setColor(ui::clBtnFace);
  setFont(ui::TFont{});  // the system font at 13 pixels
  // The drive and filter selectors are combo boxes of the component layer;
  // their rows take the kind the components report.
  std::vector<ui::LayoutRow> layout(form1Layout().begin(), form1Layout().end());
  for (ui::LayoutRow& row : layout) {
    if (row.kind == ui::ComponentKind::DriveComboBox) row.kind = DriveComboBox1.kind();
    if (row.kind == ui::ComponentKind::FilterComboBox) row.kind = FilterComboBox1.kind();
  }
  applyLayout(layout);

  TitleBox.setMaxLength(static_cast<int>(kMaxTitle));
  // The entry texts are padded with blanks to 13 characters, so a font of equal character widths
  // lines up their dashes and sizes.
  ui::TFont fixed;
  fixed.Pitch = ui::fpFixed;
  FlopFmtComb.setFont(fixed);
  for (const FloppyFormat& f : kFloppyFormats) FlopFmtComb.Items().Add(f.text);
  FileListBox1.setShowGlyphs(true);
  FilterComboBox1.setFilter("All files (*.*)|*.*|Executables (*.Bat;*.Com;*.Exe)|*.Bat;*.Com;*.Exe");
  Timer1.setInterval(1000);
  Timer1.setEnabled(true);
  SaveDialog1.Filter = "DiskPack Files (*.Dpk)|*.Dpk";
  SaveDialog1.DefaultExt = "DPK";
  SaveDialog1.Options = ui::ofOverwritePrompt;
  OpenDialog1.Filter = kProjectFilter;

  OnCreate = [this](ui::TComponent* s) { FormCreate(s); };
  FileListBox1.OnClick = [this](ui::TComponent* s) { FileListBox1Click(s); };
  DeletBtn.OnClick = [this](ui::TComponent* s) { DeletBtnClick(s); };
  InstBtn.OnClick = [this](ui::TComponent* s) { InstBtnClick(s); };
  UsedBox.OnClick = [this](ui::TComponent* s) { UsedBoxClick(s); };
  FreeBox.OnClick = [this](ui::TComponent* s) { FreeBoxClick(s); };
  Timer1.OnTimer = [this](ui::TComponent* s) { Timer1Timer(s); };
  DriveComboBox1.OnChange = [this](ui::TComponent* s) { DriveComboBox1Change(s); };
  DirectoryListBox1.OnChange = [this](ui::TComponent* s) { DirectoryListBox1Change(s); };
  ExitBtn.OnClick = [this](ui::TComponent* s) { ExitBtnClick(s); };
  FlopFmtComb.OnClick = [this](ui::TComponent* s) { FlopFmtCombClick(s); };
  ListMenu.Items().Add(&ArrangeItem);
  ArrangeItem.setCaption("Arrange for fewest disks");
  ArrangeItem.OnClick = [this](ui::TComponent* s) { ArrangeItemClick(s); };
  ListMenu.Items().Add(&N1);
  N1.setCaption("-");
  ListMenu.Items().Add(&FormatItem);
  FormatItem.setCaption("Floppy format");
  for (ui::TMenuItem* entry : {&Format360Item, &Format12Item, &Format720Item, &Format144Item, &Format288Item}) {
    // Count() is read before the entry is added, so it is the index the entry is about to get: 0
    // for the first, which takes the 360K text, up to 4 for 2.88M. FormatEntryClick relies on this
    // match between menu position and table index.
    entry->setCaption(kFloppyFormats[static_cast<std::size_t>(FormatItem.Count())].text);
    FormatItem.Add(entry);
    entry->OnClick = [this](ui::TComponent* s) { FormatEntryClick(s); };
  }
  ListMenu.OnPopup = [this](ui::TComponent* s) { ListMenuPopup(s); };
  // The four columns share one set of handlers; Sender tells which list was used, and the handlers
  // carry its selection over to the others.
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) {
    list->setPopupMenu(&ListMenu);
    list->OnMouseDown = [this](ui::TComponent* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      DiskNoBoxMouseDown(s, b, sh, x, y);
    };
    list->OnMouseMove = [this](ui::TComponent* s, ui::TShiftState sh, int x, int y) {
      DiskNoBoxMouseMove(s, sh, x, y);
    };
    list->OnMouseUp = [this](ui::TComponent* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
      DiskNoBoxMouseUp(s, b, sh, x, y);
    };
    list->OnClick = [this](ui::TComponent* s) { DiskNoBoxClick(s); };
  }
  MyScroll.OnScroll = [this](ui::TComponent* s, ui::TScrollCode c, int& p) { MyScrollScroll(s, c, p); };
  SaveBtn.OnClick = [this](ui::TComponent* s) { SaveBtnClick(s); };
  LoadBtn.OnClick = [this](ui::TComponent* s) { LoadBtnClick(s); };
  MakeBtn.OnClick = [this](ui::TComponent* s) { MakeBtnClick(s); };
  RunBatBtn.OnClick = [this](ui::TComponent* s) { RunBatBtnClick(s); };
}

// --- start and end ---

void TForm1::FormCreate(ui::TComponent*) {
  dragging_ = false;
  projectFileName_.clear();
  fileCount_ = 0;
  totalBlocks_ = 0;
  lastFileBlocks_ = 0;
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) list->Items().Clear();

  FilterComboBox1.setFileList(&FileListBox1);
  FileListBox1.setFileEdit(&Edit1);

  win::TIniFile ini(machine(), system_.GetWindowsDirectory(), kSettingsFile);
  loadSaveDir_ = ini.ReadString(kSettingsSection, kLoadSaveKey, "").substr(0, kMaxDirectory);
  batchFileDir_ = ini.ReadString(kSettingsSection, kBatchDirKey, "").substr(0, kMaxDirectory);

  // The box shows 1.44M while the index stays -1, meaning that nothing was chosen. Packing still
  // works, because floppyFormat(-1) falls back to 1.44M.
  FlopFmtComb.setText(kFloppyFormats[kDefaultFormat].text);
  formatIndex_ = -1;
}

// The directories are written to the settings here, before the window closes; Load changes them in
// memory only.
void TForm1::ExitBtnClick(ui::TComponent*) {
  win::TIniFile ini(machine(), system_.GetWindowsDirectory(), kSettingsFile);
  ini.WriteString(kSettingsSection, kLoadSaveKey, loadSaveDir_);
  ini.WriteString(kSettingsSection, kBatchDirKey, batchFileDir_);
  Close();
}

// --- browsers ---

void TForm1::DriveComboBox1Change(ui::TComponent*) { DirectoryListBox1.setDrive(DriveComboBox1.Drive()); }

// Second link of a chain: a new drive changes the directory list, and a new directory changes the
// file list.
void TForm1::DirectoryListBox1Change(ui::TComponent*) { FileListBox1.setDirectory(DirectoryListBox1.Directory()); }

// --- the project list row by row ---

void TForm1::FileListBox1Click(ui::TComponent*) {
  int picked = FileListBox1.ItemIndex();
  if (picked < 0) return;
  std::string dir = DirectoryListBox1.Directory();
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  pickedPath_ = (dir + FileListBox1.Items()[picked]).substr(0, kMaxProjectName);

  // The comparison uses the name part, not the whole path, so a file is refused even when its
  // namesake in the list comes from another directory.
  if (nameParts_.contains(FileNameBox.Items(), namePart(pickedPath_))) {
    warn("A file with that name is already selected", "Same File");
    return;
  }

  // Measured before the row is made, so that a file that cannot be measured
  // leaves the four columns as they were; its error is then shown.
  Measurement m = measureFile(machine(), pickedPath_);
  if (m.tooLarge) {
    warn(tooLargeText(pickedPath_, *m.tooLarge) + " It is not added.", kTooLargeCaption);
    return;
  }
  // Past this line m.blocks holds a value, which the dereference below depends on.
  if (!m.blocks) std::rethrow_exception(m.error);

  // The row index given by the path column is used for the other columns too. This method adds
  // cells for path, flag and size itself; the disk column is left to allocateRow, so its row is
  // selected only after that call.
  int row = FileNameBox.Items().Add(pickedPath_);
  nameParts_.appended(FileNameBox.Items(), row);
  FileNameBox.setItemIndex(row);
  InstYNBox.Items().Add("N");
  InstYNBox.setItemIndex(row);

  // Set before allocateRow, which is handed this count through columns() together with the running
  // total; the total is therefore shown only after the call.
  lastFileBlocks_ = *m.blocks;
  fileCount_ = static_cast<std::int16_t>(fileCount_ + 1);
  FileSizeBox.Items().Add(std::to_string(lastFileBlocks_));
  FileSizeBox.setItemIndex(row);
  allocateRow(row, m.bytes);
  NoFileBox.setText(std::to_string(fileCount_));
  TotFileBox.setText(std::to_string(totalBlocks_));
  DiskNoBox.setItemIndex(row);

  scrollAfterAdding();
}

// With no row selected nothing is removed, but the list is still measured and packed again. The
// selection is read first because the deletions and the re-pack change it. With five rows,
// deleting row 2 selects row 2 again, now the former row 3; deleting row 4 leaves four rows, so
// row 3 is selected. An emptied list gets no selection.
void TForm1::DeletBtnClick(ui::TComponent*) {
  const int remembered = DiskNoBox.ItemIndex();
  const int row = FileSizeBox.ItemIndex();
  if (row >= 0) {
    DiskNoBox.Items().Delete(row);
    FileNameBox.Items().Delete(row);
    InstYNBox.Items().Delete(row);
    FileSizeBox.Items().Delete(row);
  }
  AllocateFileToDisk();
  scrollAfterDeleting();
  if (remembered < rowCount()) {
    selectInAll(remembered);
  } else if (rowCount() > 0) {
    selectInAll(remembered - 1);
  }
}

// A flag of "N" becomes "Y" and anything else becomes "N". The flag plays no part in packing, so
// no re-pack follows.
void TForm1::InstBtnClick(ui::TComponent*) {
  int row = InstYNBox.ItemIndex();
  if (row < 0) return;
  InstYNBox.Items().setStrings(row, InstYNBox.Items()[row] == "N" ? "Y" : "N");
  InstYNBox.setItemIndex(FileNameBox.ItemIndex());
}

// Used and free space of a disk stand at the same index in the two lists, so selecting one selects
// its partner.
void TForm1::UsedBoxClick(ui::TComponent*) { FreeBox.setItemIndex(UsedBox.ItemIndex()); }

void TForm1::FreeBoxClick(ui::TComponent*) { UsedBox.setItemIndex(FreeBox.ItemIndex()); }

// The first tick comes after a second, later ones every 100 ms. The free list leads the scrolling:
// a used list scrolled by itself is set back at the next tick. The batch button is polled here
// too, so Save and Load need only set the project file name.
void TForm1::Timer1Timer(ui::TComponent*) {
  Timer1.setInterval(100);
  if (FreeBox.TopIndex() != UsedBox.TopIndex()) UsedBox.setTopIndex(FreeBox.TopIndex());
  MakeBtn.setEnabled(!projectFileName_.empty());
}

// --- allocation ---

void TForm1::allocateRow(int row, std::int64_t bytes) {
  std::string diskCount = NoDiskBox.Text();
  // The qualifier is needed: without it the name would find this member function, which hides the
  // free function of the same name.
  diskpack::allocateRow(columns(diskCount), floppyFormat(formatIndex_), row, bytes);
  NoDiskBox.setText(diskCount);
}

// The caller owns the disk count text: it copies the text out of NoDiskBox, passes it in, and
// writes it back after packing. The string must outlive the returned columns.
ProjectColumns TForm1::columns(std::string& diskCountText) {
  return ProjectColumns{.paths = FileNameBox.Items(),
                        .sizes = FileSizeBox.Items(),
                        .disks = DiskNoBox.Items(),
                        .used = UsedBox.Items(),
                        .free = FreeBox.Items(),
                        .totalBlocks = totalBlocks_,
                        .lastFileBlocks = lastFileBlocks_,
                        .diskCountText = diskCountText,
                        .diskFiles = diskFiles_};
}

// Measures the files again on each call, so sizes that changed on disk since they were picked are
// taken up.
void TForm1::AllocateFileToDisk() { packAndShow(measureRows(machine(), FileNameBox.Items())); }

void TForm1::ArrangeItemClick(ui::TComponent*) {
  ArrangedList arranged = arrangeList(machine(), FileNameBox.Items(), floppyFormat(formatIndex_));
  if (arranged.changed) {
    // The selection follows the file, not the row number, so its new index is worked out from the
    // order before the columns are rearranged.
    const int selected = newIndexOf(arranged.order, FileNameBox.ItemIndex());
    {
      ui::UpdateHold hold{&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox};
      for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) {
        const int top = list->TopIndex();
        reorderColumn(list->Items(), arranged.order);
        list->setTopIndex(top);
      }
      selectInAll(selected);
    }
    if (MyScroll.Visible()) MyScroll.setPosition(DiskNoBox.TopIndex());
  }
  // Runs even when the order did not change. The measurements already made are passed on, where
  // AllocateFileToDisk would read every file a second time.
  packAndShow(arranged.measured);
}

// Packs the rows with the measurements given, then brings selection, scroll position and counters
// into line with the path column. Messages come last, after the hold on redrawing has ended, so
// the user sees the finished list behind them.
void TForm1::packAndShow(const std::vector<Measurement>& measured) {
  // Every change of the paths other than one picked file (Load, delete,
  // drag, arrange) ends in a re-pack, just after a pass over the rows: the
  // name index is built while they are at hand, not at the next file picked.
  nameParts_.rebuild(FileNameBox.Items());
  std::string diskCount = NoDiskBox.Text();
  ui::TStrings& disks = DiskNoBox.Items();
  RepackOutcome outcome;
  {
    // Each row changes cells of the columns and of the per-disk rows; the
    // window shows them once, packed (a re-pack of 10,000 rows would
    // otherwise redraw the lists some 40,000 times).
    ui::UpdateHold hold{&DiskNoBox, &FileSizeBox, &UsedBox, &FreeBox, &NoDiskBox};
    outcome = packMeasured(floppyFormat(formatIndex_), columns(diskCount), measured);
    NoDiskBox.setText(diskCount);

    // The path column is not touched by packing, so its selection and top row can be copied to the
    // columns that were.
    const int selected = FileNameBox.ItemIndex();
    if (selected >= 0) {
      DiskNoBox.setItemIndex(selected);
      FileSizeBox.setItemIndex(selected);
    }
    DiskNoBox.setTopIndex(FileNameBox.TopIndex());
    FileSizeBox.setTopIndex(FileNameBox.TopIndex());
    FileSizeBox.setItemIndex(FileNameBox.ItemIndex());
  }

  fileCount_ = static_cast<std::int16_t>(disks.Count());
  NoFileBox.setText(std::to_string(fileCount_));
  TotFileBox.setText(std::to_string(totalBlocks_));

  if (outcome.unmeasured) {
    // The list of invalid files is not announced when the selected row itself has a blank disk
    // cell. With no selection, or with a selected row that has a disk number, the message appears.
    const int mark = DiskNoBox.ItemIndex();
    const bool markedBlank = mark >= 0 && disks[mark].empty();
    if (!markedBlank) warn(invalidFilesText(outcome), kInvalidFilesCaption);
  }
  // The platform's text for a file that opened but could not be measured,
  // shown once the list is whole again so that the caller's steps still run.
  if (outcome.failure) application().ShowException(outcome.failure);
}

// Only records the choice; unlike the menu entry it does not re-pack, so the rows keep their disks
// until the next packing. An index outside the table leaves the previous format in force.
void TForm1::FlopFmtCombClick(ui::TComponent*) {
  int entry = FlopFmtComb.ItemIndex();
  if (entry >= 0 && entry < static_cast<int>(kFloppyFormats.size())) formatIndex_ = entry;
}

// In blocks of 512 bytes; with no format chosen this is the 2847 of a 1.44M disk.
std::int32_t TForm1::diskCapacity() const { return capacityOf(floppyFormat(formatIndex_)); }

// The check mark is worked out each time the menu opens. An index of -1 marks 1.44M, the same
// fallback that packing uses.
void TForm1::ListMenuPopup(ui::TComponent*) {
  const int packed = formatIndex_ >= 0 ? formatIndex_ : kDefaultFormat;
  for (int k = 0; k < FormatItem.Count(); ++k) FormatItem.Items(k)->setChecked(k == packed);
}

void TForm1::FormatEntryClick(ui::TComponent* Sender) {
  const int entry = FormatItem.IndexOf(static_cast<ui::TMenuItem*>(Sender));
  if (entry < 0) return;
  formatIndex_ = entry;
  AllocateFileToDisk();
}

// --- rows with the mouse, and the shared scroll bar ---

void TForm1::selectInAll(int row) {
  // An index of -1 clears the selection in all four lists.
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) list->setItemIndex(row);
}

void TForm1::topInAll(int row) {
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) list->setTopIndex(row);
}

void TForm1::DiskNoBoxClick(ui::TComponent* Sender) {
  selectInAll(static_cast<ui::TListBox*>(Sender)->ItemIndex());
}

// Remembers the row a drag starts from. Other buttons are ignored, so opening the popup menu
// starts no drag.
void TForm1::DiskNoBoxMouseDown(ui::TComponent* Sender, ui::TMouseButton Button, ui::TShiftState, int, int) {
  if (Button != ui::mbLeft) return;
  int row = static_cast<ui::TListBox*>(Sender)->ItemIndex();
  selectInAll(row);
  dragging_ = true;
  dragRow_ = static_cast<std::int16_t>(row);
}

// While the left button is held, the list under the mouse moves its selection, which is copied to
// all columns; the path column's index is then the target row. The dragged row moves along step by
// step: from row 2 over row 3 to row 4 it is Move(2, 3), then Move(3, 4), which is why dragRow_ is
// updated after each move. Disk numbers travel with their rows until the button is released.
void TForm1::DiskNoBoxMouseMove(ui::TComponent* Sender, ui::TShiftState Shift, int, int) {
  if (Shift & ui::ssLeft) selectInAll(static_cast<ui::TListBox*>(Sender)->ItemIndex());
  if (!dragging_) return;
  const int to = FileNameBox.ItemIndex();
  if (to == dragRow_) return;
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) list->Items().Move(dragRow_, to);
  dragRow_ = static_cast<std::int16_t>(to);
  selectInAll(to);
}

// The order of the rows decides which disk a file goes to, so the list is packed again here. This
// also happens after a plain click that moved nothing.
void TForm1::DiskNoBoxMouseUp(ui::TComponent*, ui::TMouseButton Button, ui::TShiftState, int, int) {
  if (Button != ui::mbLeft) return;
  dragging_ = false;
  AllocateFileToDisk();
}

// The bar's position is the index of the top row, which is why its maximum is set to the row count
// less the visible rows.
void TForm1::MyScrollScroll(ui::TComponent*, ui::TScrollCode, int& ScrollPos) { topInAll(ScrollPos); }

// Counts whole rows only: a height of 100 with rows of 16 gives 6.
int TForm1::visibleRows() const {
  return static_cast<std::int16_t>(DiskNoBox.Height()) / static_cast<std::int16_t>(DiskNoBox.ItemHeight());
}

// Leaves the bar alone while all rows fit. With 25 rows and 10 visible the maximum becomes 15, and
// the bar goes there because the new row is the last one.
void TForm1::scrollAfterAdding() {
  const int v = visibleRows();
  if (rowCount() <= v) return;
  MyScroll.Show();
  MyScroll.setLargeChange(v);
  MyScroll.setMax(rowCount() - v);
  MyScroll.setPosition(MyScroll.Max());
}

// Call this after setMax. If the lists start below the last allowed top row, they are moved to the
// bar's position; otherwise the bar takes theirs. With 10 visible rows and the top at 20, going
// from 30 rows to 29 lowers the maximum to 19, so the lists move.
void TForm1::followScrollBarOrTop() {
  if (DiskNoBox.TopIndex() > MyScroll.Max()) {
    topInAll(MyScroll.Position());
  } else {
    MyScroll.setPosition(DiskNoBox.TopIndex());
  }
}

// Rows only become fewer here, so a bar that is still needed is already showing and keeps its page
// size; only its maximum changes.
void TForm1::scrollAfterDeleting() {
  const int v = visibleRows();
  if (rowCount() > v) {
    MyScroll.setMax(rowCount() - v);
    followScrollBarOrTop();
  } else {
    topInAll(0);
    MyScroll.Hide();
  }
}

// A loaded project can be longer or shorter than the one before, so the bar may have to appear or
// disappear.
void TForm1::scrollAfterLoading() {
  const int v = visibleRows();
  if (rowCount() > v) {
    MyScroll.Show();
    MyScroll.setLargeChange(v);
    MyScroll.setMax(rowCount() - v);
    followScrollBarOrTop();
  } else {
    topInAll(0);
    MyScroll.Hide();
  }
}

// --- project files ---

void TForm1::SaveBtnClick(ui::TComponent*) {
  if (!SaveDialog1.Execute()) return;
  // Set before the check, because refuseCollidingNames judges the member and not an argument.
  projectFileName_ = diskpack::projectFileName(SaveDialog1.Files[0]);
  if (refuseCollidingNames()) return;
  ProjectHeader header{TitleBox.Text(), FlopFmtComb.Text(), formatIndex_};
  // Paths and flags are saved as two texts matched line by line. Disk numbers and sizes are not
  // passed on, since Load works them out again.
  saveProjectFiles(machine(), projectNames(projectFileName_), projectFileText(header), FileNameBox.Items().Text(),
                   InstYNBox.Items().Text());
}

void TForm1::LoadBtnClick(ui::TComponent*) {
  OpenDialog1.Filter = kProjectFilter;
  // The remembered directory comes from extractFilePath and ends in a backslash, which is taken
  // off before the change of directory: "C:\WORK\" becomes "C:\WORK".
  if (!loadSaveDir_.empty() && loadSaveDir_.back() == '\\') loadSaveDir_.pop_back();
  machine().chDir(loadSaveDir_);
  if (!OpenDialog1.Execute()) return;
  const std::string chosen = OpenDialog1.FileName;
  loadSaveDir_ = dos::extractFilePath(chosen).substr(0, kMaxDirectory);
  projectFileName_ = diskpack::projectFileName(chosen);
  const ProjectNames names = projectNames(projectFileName_);

  // Everything is read before the window changes, so that a Load that
  // fails part way leaves the previous project on screen as it was.
  const LoadedProject loaded = readProject(machine(), names);

  TitleBox.setText(loaded.header.title);
  FlopFmtComb.setText(loaded.header.formatText);
  FlopFmtComb.setItemIndex(loaded.header.formatIndex);
  // Must be set before the re-pack below, which packs for this format.
  formatIndex_ = chosenFormatOf(loaded.header);
  FileNameBox.Items().Assign(loaded.paths);
  InstYNBox.Items().Assign(loaded.flags);
  // Room for files picked after the Load: the first of them then moves none
  // of the rows already there.
  const int room = loaded.paths.Count() + loaded.paths.Count() / 2;
  // For 100 loaded rows this reserves 150.
  for (ui::TListBox* list : {&DiskNoBox, &FileNameBox, &FileSizeBox, &InstYNBox}) list->Items().setCapacity(room);
  // Load fills only the path and flag columns; sizes, disk numbers, totals and the per-disk lists
  // come from this re-pack. The scroll bar is adjusted afterwards, once the rows are complete.
  AllocateFileToDisk();
  scrollAfterLoading();
}

// --- the copy batch ---

void TForm1::MakeBtnClick(ui::TComponent*) {
  BatchProject project{DiskNoBox.Items().items(), FileNameBox.Items().items(), FileSizeBox.Items().items(),
                       InstYNBox.Items().items(), NoDiskBox.Text(), TotFileBox.Text(), &floppyFormat(formatIndex_)};
  // All checks come before anything is written. The plan they produce is handed to writeBatchFile,
  // so the batch follows the same plan that was checked.
  const MkBatchCheck check = checkMkBatch(machine(), projectFileName_, project);
  if (check.refusal) {
    warn(check.refusal->text, check.refusal->caption);
    return;
  }
  if (check.installerAbsent) {
    MessageBeep(ui::MB_ICONEXCLAMATION);
    int answer = MessageBox(kInstallerQuestion, kInstallerQuestionCaption, ui::MB_OKCANCEL | ui::MB_ICONQUESTION);
    // Any answer but OK, including closing the box, ends here without a batch file.
    if (answer != ui::IDOK) {
      warn("Diskpack Aborted", "Abort");
      return;
    }
  }
  writeBatchFile(machine(), projectFileName_, project, check.plan, system_.GetVersion());
}

void TForm1::RunBatBtnClick(ui::TComponent*) {
  // The open dialog is shared with Load, so each of the two sets its own filter before showing it.
  OpenDialog1.Filter = kBatchFilter;
  if (!OpenDialog1.Execute()) return;
  system_.WinExec(OpenDialog1.FileName, win::SW_SHOWMAXIMIZED);
}

// Returns true when the caller must stop; the user has then already seen the reason.
bool TForm1::refuseCollidingNames() {
  const std::optional<Refusal> refusal = collidingNamesRefusal(machine(), projectFileName_);
  if (refusal) warn(refusal->text, refusal->caption);
  return refusal.has_value();
}

void TForm1::warn(const std::string& text, const std::string& caption) {
  MessageBeep(ui::MB_ICONEXCLAMATION);
  MessageBox(text, caption, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

}  // namespace diskpack

#pragma once
// TForm1: the builder's one window. The distributor picks files with the
// drive, directory and file browsers; every picked file becomes a row of the
// project list, shown as four parallel columns (disk, path, size in blocks,
// installable flag) that always have equal lengths. The rows are packed in
// list order onto disks; the window shows the totals and every disk's used
// and free blocks, lets rows be deleted, flagged and dragged to another
// place, saves and loads projects and writes and starts the copy batch.
//
// The window owns all of its data: the project list lives in the four list
// controls, the totals in three boxes, the per-disk figures in two lists,
// every number as decimal text read back when it is needed.
//
// Everything the form touches comes in through its constructor: the
// application (the DOS machine, the dialogs, the clock) and the Windows
// services (Windows directory, version, program start).

#include <cstdint>
#include <string>
#include <vector>

#include "diskpack/allocation.h"
#include "diskpack/name_part_index.h"
#include "platform/ui/ui.h"
#include "platform/win/win_system.h"

namespace diskpack {

class TForm1 : public ui::TForm {
 public:
  TForm1(ui::TApplication& app, win::WinSystem& system);

  // --- controls, in the order they are created (later ones lie on top) ---
  ui::TLabel Label8{this, "Label8"};
  ui::TEdit TitleBox{this, "TitleBox"};
  ui::TLabel Label5{this, "Label5"};
  ui::TLabel Label1{this, "Label1"};
  ui::TLabel Label6{this, "Label6"};
  ui::TLabel Label9{this, "Label9"};
  ui::TLabel Label10{this, "Label10"};
  ui::TLabel Label11{this, "Label11"};
  ui::TListBox DiskNoBox{this, "DiskNoBox"};
  ui::TListBox FileNameBox{this, "FileNameBox"};
  ui::TListBox FileSizeBox{this, "FileSizeBox"};
  ui::TListBox InstYNBox{this, "InstYNBox"};
  ui::TScrollBar MyScroll{this, "MyScroll"};
  ui::TListBox UsedBox{this, "UsedBox"};
  ui::TListBox FreeBox{this, "FreeBox"};
  ui::TBevel Bevel1{this, "Bevel1"};
  ui::TEdit Edit1{this, "Edit1"};
  ui::TFileListBox FileListBox1{this, "FileListBox1"};
  ui::TDirectoryListBox DirectoryListBox1{this, "DirectoryListBox1"};
  ui::TFilterComboBox FilterComboBox1{this, "FilterComboBox1"};
  ui::TDriveComboBox DriveComboBox1{this, "DriveComboBox1"};
  ui::TLabel Label2{this, "Label2"};
  ui::TEdit NoFileBox{this, "NoFileBox"};
  ui::TLabel Label3{this, "Label3"};
  ui::TEdit TotFileBox{this, "TotFileBox"};
  ui::TLabel Label4{this, "Label4"};
  ui::TEdit NoDiskBox{this, "NoDiskBox"};
  ui::TLabel Label7{this, "Label7"};
  ui::TComboBox FlopFmtComb{this, "FlopFmtComb"};
  ui::TButton LoadBtn{this, "LoadBtn"};
  ui::TButton SaveBtn{this, "SaveBtn"};
  ui::TButton DeletBtn{this, "DeletBtn"};
  ui::TButton InstBtn{this, "InstBtn"};
  ui::TButton MakeBtn{this, "MakeBtn"};
  ui::TButton RunBatBtn{this, "RunBatBtn"};
  ui::TButton ExitBtn{this, "ExitBtn"};
  ui::TTimer Timer1{this, "Timer1"};
  ui::TSaveDialog SaveDialog1{this, "SaveDialog1"};
  ui::TOpenDialog OpenDialog1{this, "OpenDialog1"};
  // The project list's context menu (a right click or the menu key over
  // any of its four columns); it is no control of the window's layout.
  ui::TPopupMenu ListMenu{this, "ListMenu"};
  ui::TMenuItem ArrangeItem{this, "ArrangeItem"};
  ui::TMenuItem N1{this, "N1"};
  // "Floppy format", a submenu of the format table's entries in its order.
  ui::TMenuItem FormatItem{this, "FormatItem"};
  ui::TMenuItem Format360Item{this, "Format360Item"};
  ui::TMenuItem Format12Item{this, "Format12Item"};
  ui::TMenuItem Format720Item{this, "Format720Item"};
  ui::TMenuItem Format144Item{this, "Format144Item"};
  ui::TMenuItem Format288Item{this, "Format288Item"};

  // --- event handlers ---
  void FormCreate(ui::TComponent* Sender);
  void FileListBox1Click(ui::TComponent* Sender);
  void DeletBtnClick(ui::TComponent* Sender);
  void InstBtnClick(ui::TComponent* Sender);
  void UsedBoxClick(ui::TComponent* Sender);
  void FreeBoxClick(ui::TComponent* Sender);
  void Timer1Timer(ui::TComponent* Sender);
  void DriveComboBox1Change(ui::TComponent* Sender);
  void DirectoryListBox1Change(ui::TComponent* Sender);
  void ExitBtnClick(ui::TComponent* Sender);
  void FlopFmtCombClick(ui::TComponent* Sender);
  void DiskNoBoxMouseDown(ui::TComponent* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void DiskNoBoxMouseMove(ui::TComponent* Sender, ui::TShiftState Shift, int X, int Y);
  void DiskNoBoxMouseUp(ui::TComponent* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  // A selection change by the user in one of the four columns (keys as well
  // as the mouse) is copied to the other three, so that Delete and Install
  // act on the row the user sees selected.
  void DiskNoBoxClick(ui::TComponent* Sender);
  void MyScrollScroll(ui::TComponent* Sender, ui::TScrollCode ScrollCode, int& ScrollPos);
  void SaveBtnClick(ui::TComponent* Sender);
  void LoadBtnClick(ui::TComponent* Sender);
  void MakeBtnClick(ui::TComponent* Sender);
  void RunBatBtnClick(ui::TComponent* Sender);
  // "Arrange for fewest disks", from the project list's context menu: puts
  // the rows in the order that packs them onto the fewest disks (the
  // installer row first, on disk 1), measuring each file once, then packs
  // that order as a re-pack does. Leaves the list as it is when its own
  // order needs no more disks and has the installer on disk 1. The selected
  // row stays selected where it moved to. A Load of the saved project
  // brings the old order back.
  void ArrangeItemClick(ui::TComponent* Sender);
  // The project list's menu opens: the entry of the format the packing
  // uses is checked.
  void ListMenuPopup(ui::TComponent* Sender);
  // A format entry of "Floppy format": the list is packed for that format
  // from now on, and re-packed at once; Save records it. No control of the
  // window changes (the hidden format box keeps its text and entry).
  void FormatEntryClick(ui::TComponent* Sender);

  // The re-pack: measures every file of the list again and rebuilds the
  // disk and size columns, the per-disk Used and Free rows and the totals.
  // Rows whose file cannot be opened keep their cells (blank where a cell
  // had to be made) and are warned about.
  void AllocateFileToDisk();

  // --- program state besides the controls (read by tests and the front end) ---
  std::int16_t fileCount() const { return fileCount_; }
  std::int32_t totalBlocks() const { return totalBlocks_; }
  std::int32_t lastFileBlocks() const { return lastFileBlocks_; }
  const std::string& pickedPath() const { return pickedPath_; }
  std::int32_t diskCapacity() const;
  // The format table entry the list is packed for, -1 while none has been
  // chosen (in the menu, or by Load from an index of 0..4): then 1.44M.
  int formatIndex() const { return formatIndex_; }
  const std::string& projectFileName() const { return projectFileName_; }
  const std::string& loadSaveDirectory() const { return loadSaveDir_; }
  const std::string& batchFileDirectory() const { return batchFileDir_; }
  bool dragging() const { return dragging_; }
  std::int16_t dragRow() const { return dragRow_; }

  static constexpr const char* kSettingsFile = "Diskpack.Ini";
  static constexpr const char* kSettingsSection = "Directories";
  static constexpr const char* kLoadSaveKey = "Load Save Directory";
  static constexpr const char* kBatchDirKey = "Batch File Directory";

 private:
  // The allocation step for row r, a file of `bytes` bytes, on disks of the
  // format packed for: NoDiskBox, the per-disk rows, and the row's disk
  // cell (appended when the column has no row r).
  void allocateRow(int row, std::int64_t bytes);
  // The re-pack's steps after measuring: packs the list from one
  // measurement per row, shows the totals and warns as a re-pack does.
  void packAndShow(const std::vector<Measurement>& measured);
  // The project list's columns and totals, with the disk count as text.
  ProjectColumns columns(std::string& diskCountText);
  // The scroll bar after adding, deleting and loading.
  void scrollAfterAdding();
  void scrollAfterDeleting();
  void scrollAfterLoading();
  void followScrollBarOrTop();
  int visibleRows() const;
  int rowCount() const { return FileNameBox.Items().Count(); }
  void selectInAll(int row);
  void topInAll(int row);
  // The builder's message: the exclamation sound, then an OK box.
  void warn(const std::string& text, const std::string& caption);
  // Refuses (with the builder's box) a project name whose files would be one
  // file on the drive (collidingNamesRefusal); true when it refused.
  bool refuseCollidingNames();

  win::WinSystem& system_;
  std::int16_t fileCount_ = 0;
  std::int32_t totalBlocks_ = 0;
  std::int32_t lastFileBlocks_ = 0;
  std::string pickedPath_;
  int formatIndex_ = -1;
  std::vector<int> diskFiles_;  // measured rows booked on each disk, beside UsedBox and FreeBox
  std::string projectFileName_;
  std::string loadSaveDir_;
  std::string batchFileDir_;
  bool dragging_ = false;
  std::int16_t dragRow_ = 0;
  NamePartIndex nameParts_;  // the name parts of FileNameBox's rows, for the same-name check
};

}  // namespace diskpack

#pragma once
// Test support for the builder window: a fresh DOS machine over a temporary
// host folder (drive C: with C:\WINDOWS and C:\DIST), scripted dialogs, a
// test clock, a recording program starter, and helpers that act as the user
// does: open a directory in the browser, pick a file, click and drag rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diskpack/form1.h"
#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/win/win_system.h"

namespace diskpack::testing {

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() {
    std::filesystem::create_directories(temp / "c" / "WINDOWS");
    std::filesystem::create_directories(temp / "c" / "DIST");
    machine.mount('C', std::make_shared<dos::HostDrive>(temp / "c", "SYSTEM"));
    machine.setCurrentDrive('C');
  }

  // Makes the window as the program does at start.
  TForm1& start(std::uint16_t dosVersion = 0x0616) {
    win = std::make_unique<win::WinSystem>(machine, "C:\\WINDOWS", dosVersion, starter);
    form = &app.CreateForm<TForm1>(*win);
    return *form;
  }

  // The host path of a DOS path on drive C: ("C:\DIST\A.EXE").
  std::filesystem::path host(const std::string& dosPath) const {
    std::filesystem::path p = temp / "c";
    std::string rest = dosPath.substr(3);
    std::size_t from = 0;
    while (from <= rest.size()) {
      std::size_t cut = rest.find('\\', from);
      std::string part = rest.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
      if (!part.empty()) p /= part;
      if (cut == std::string::npos) break;
      from = cut + 1;
    }
    return p;
  }
  // A file that takes `blocks` blocks (blocks * 512 - 1 bytes; sparse on the host).
  void makeFile(const std::string& dosPath, std::int64_t blocks) {
    auto p = host(dosPath);
    std::filesystem::create_directories(p.parent_path());
    { std::ofstream(p, std::ios::binary); }
    std::filesystem::resize_file(p, static_cast<std::uintmax_t>(blocks * 512 - 1));
  }
  void writeFile(const std::string& dosPath, const std::string& bytes) {
    auto p = host(dosPath);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string readFile(const std::string& dosPath) const {
    std::ifstream in(host(dosPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& dosPath) const { return std::filesystem::exists(host(dosPath)); }

  // The user opens a directory in the directory browser.
  void openDir(const std::string& dir) {
    form->DirectoryListBox1.setDirectory(dir);
    form->FileListBox1.refresh();
  }
  // The user picks a file (lower-case name as listed) in the file browser.
  void pick(const std::string& name) {
    int index = form->FileListBox1.Items().IndexOf(name);
    ASSERT_GE(index, 0) << name;
    if (form->FileListBox1.ItemIndex() == index) form->FileListBox1.refresh();
    form->FileListBox1.userSelect(index);
  }
  // Makes files F0.DAT, F1.DAT ... of the given blocks in dir and picks them in order.
  void addFiles(const std::vector<std::int64_t>& blocks, const std::string& dir = "C:\\DIST") {
    for (std::size_t i = 0; i < blocks.size(); ++i) makeFile(dir + "\\F" + std::to_string(i) + ".DAT", blocks[i]);
    openDir(dir);
    for (std::size_t i = 0; i < blocks.size(); ++i) pick("f" + std::to_string(i) + ".dat");
  }

  // The client y of a visible row of a list.
  static int rowY(const ui::TListBox& list, int row) { return (row - list.TopIndex()) * list.ItemHeight() + 4; }
  void press(ui::TListBox& list, int row, ui::TMouseButton button = ui::mbLeft) {
    list.userMouseDown(button, button == ui::mbLeft ? ui::ssLeft : ui::ssRight, 5, rowY(list, row));
  }
  void moveTo(ui::TListBox& list, int row) { list.userMouseMove(ui::ssLeft, 5, rowY(list, row)); }
  void release(ui::TListBox& list, int row, ui::TMouseButton button = ui::mbLeft) {
    list.userMouseUp(button, 0, 5, rowY(list, row));
  }
  void clickRow(ui::TListBox& list, int row) {
    press(list, row);
    release(list, row);
  }

  // The viewer set of the worked batch: install.exe, viewer.exe, viewer.hlp
  // and manual.wri of 150, 1200, 1400 and 150 blocks picked from C:\\DIST,
  // viewer.exe and manual.wri marked installable.
  void addViewerProject() {
    makeFile("C:\\DIST\\INSTALL.EXE", 150);
    makeFile("C:\\DIST\\VIEWER.EXE", 1200);
    makeFile("C:\\DIST\\VIEWER.HLP", 1400);
    makeFile("C:\\DIST\\MANUAL.WRI", 150);
    openDir("C:\\DIST");
    for (auto name : {"install.exe", "viewer.exe", "viewer.hlp", "manual.wri"}) pick(name);
    for (int row : {1, 3}) {
      clickRow(form->FileNameBox, row);
      form->InstBtn.userClick();
    }
  }

  // The user saves or loads through the dialogs.
  void save(const std::string& chosen, int boxes = 0) {
    dialogs.answerSave(chosen);
    for (int i = 0; i < boxes; ++i) dialogs.answerMessageBox(ui::IDOK);
    form->SaveBtn.userClick();
  }
  // boxes: how many message boxes the load is expected to show (answered OK).
  void load(const std::string& chosen, int boxes = 0) {
    dialogs.answerOpen(chosen);
    for (int i = 0; i < boxes; ++i) dialogs.answerMessageBox(ui::IDOK);
    form->LoadBtn.userClick();
  }
  // Expects the builder's exclamation box: sound, then the box, answered OK.
  void expectBox() { dialogs.answerMessageBox(ui::IDOK); }

  std::vector<std::string> col(const ui::TListBox& list) const { return list.Items().items(); }
  std::vector<int> selections() const {
    return {form->DiskNoBox.ItemIndex(), form->FileNameBox.ItemIndex(), form->FileSizeBox.ItemIndex(),
            form->InstYNBox.ItemIndex()};
  }
  std::vector<int> tops() const {
    return {form->DiskNoBox.TopIndex(), form->FileNameBox.TopIndex(), form->FileSizeBox.TopIndex(),
            form->InstYNBox.TopIndex()};
  }
  void expectEqualColumns() const {
    int n = form->FileNameBox.Items().Count();
    EXPECT_EQ(form->DiskNoBox.Items().Count(), n);
    EXPECT_EQ(form->FileSizeBox.Items().Count(), n);
    EXPECT_EQ(form->InstYNBox.Items().Count(), n);
  }
  // The message boxes asked so far (text, caption, icon).
  std::vector<ui::ScriptedDialogs::Asked> boxes() const {
    std::vector<ui::ScriptedDialogs::Asked> out;
    for (const auto& a : dialogs.asked()) {
      if (a.kind == ui::ScriptedDialogs::Kind::MessageBox) out.push_back(a);
    }
    return out;
  }

  dos::TempFolder temp;
  dos::Machine machine;
  ui::ScriptedDialogs dialogs;
  ui::TestClock clock;
  ui::TApplication app{machine, dialogs, clock};
  win::RecordingStarter starter;
  std::unique_ptr<win::WinSystem> win;
  TForm1* form = nullptr;
};

}  // namespace diskpack::testing

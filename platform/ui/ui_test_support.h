#pragma once
// Test support: a fresh machine over a temporary folder (drive C:, and D:),
// scripted dialogs, a test clock and an application over them, a small
// form to place components on, and the user's ways with popup menus. Test
// support only.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/testing/temp_folder.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/ui.h"

namespace ui::testing {

// A host drive whose directory listing comes in reverse name order, so that
// a test can tell directory order from sorting.
class ReversedDrive : public dos::HostDrive {
 public:
  using HostDrive::HostDrive;
  std::vector<dos::DirEntry> list(const dos::DrivePath& dir) override {
    auto entries = HostDrive::list(dir);
    std::reverse(entries.begin(), entries.end());
    return entries;
  }
};

// A host drive that is full: every write to a file moves no byte.
class FullDrive : public dos::HostDrive {
 public:
  using HostDrive::HostDrive;
  std::unique_ptr<dos::DriveFile> create(const dos::DrivePath& path) override {
    struct Full : dos::DriveFile {
      std::unique_ptr<dos::DriveFile> inner;
      std::size_t read(void* b, std::size_t n) override { return inner->read(b, n); }
      std::size_t write(const void*, std::size_t) override { return 0; }
      std::uint32_t size() override { return inner->size(); }
      std::uint32_t position() override { return inner->position(); }
      void seek(std::uint32_t p) override { inner->seek(p); }
      void close() override { inner->close(); }
    };
    auto file = std::make_unique<Full>();
    file->inner = HostDrive::create(path);
    return file;
  }
  // Every new file goes through create(), which fills up.
  std::filesystem::path hostFolderForNewFiles(const dos::DrivePath&) override { return {}; }
};

// An empty form that tests put components on.
class TestForm : public TForm {
 public:
  explicit TestForm(TApplication& app) : TForm(app, "TestForm") {}
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    std::filesystem::create_directories(c());
    std::filesystem::create_directories(d());
    machine.mount('C', std::make_shared<dos::HostDrive>(c(), "SYSTEM"));
    machine.mount('D', std::make_shared<dos::HostDrive>(d(), ""));
    machine.setCurrentDrive('C');
    app.setTitle("Diskpack");
  }

  std::filesystem::path c() const { return temp / "c"; }
  std::filesystem::path d() const { return temp / "d"; }
  static void hostWrite(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string hostRead(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  dos::TempFolder temp;
  dos::Machine machine;
  ScriptedDialogs dialogs;
  TestClock clock;
  TApplication app{machine, dialogs, clock};
  TestForm& form = app.CreateForm<TestForm>();
};

// --- popup menus, as the user pops them up and chooses from them ---

// The control's popup menu when it is open over the control, else nullptr.
inline TPopupMenu* openMenuOf(TControl& control) {
  TPopupMenu* menu = control.PopupMenu();
  return menu && menu->isOpen() && menu->PopupComponent() == &control ? menu : nullptr;
}

// A right click at x, y (client pixels) over the control: the press and
// the release of the right button, each as the user's. The control's popup
// menu if that opened it, else nullptr.
inline TPopupMenu* rightClick(TControl& control, int x, int y, TShiftState shift = 0) {
  control.userMouseDown(mbRight, shift | ssRight, x, y);
  control.userMouseUp(mbRight, shift, x, y);
  return openMenuOf(control);
}

// The menu key pressed while the control has the focus (shiftF10: the
// Shift+F10 stand-in instead). The popup menu that opened, else nullptr.
inline TPopupMenu* pressMenuKey(TControl& control, bool shiftF10 = false) {
  if (shiftF10) {
    control.userKeyDown(VK_F10, ssShift);
  } else {
    control.userKeyDown(VK_APPS, 0);
  }
  return openMenuOf(control);
}

// The entry at a path of captions, from the menu's first level down
// ({"Floppy format", "3.5\"  -  720K"}); hot-key marks do not count.
// nullptr when there is none.
inline TMenuItem* menuEntry(TPopupMenu& menu, const std::vector<std::string>& path) {
  TMenuItem* item = &menu.Items();
  for (const std::string& caption : path) {
    item = item->Find(caption);
    if (!item) return nullptr;
  }
  return item == &menu.Items() ? nullptr : item;
}

// Chooses the entry at the path from the open menu, as the user does (the
// menu closes, then the entry's OnClick runs through the dispatch). Fails
// the running test when the menu is not open or the entry is not there to
// choose (missing, hidden, grey, a submenu); true when it was chosen.
inline bool chooseEntry(TPopupMenu& menu, const std::vector<std::string>& path) {
  std::string named;
  for (const std::string& caption : path) named += (named.empty() ? "" : " > ") + caption;
  if (!menu.isOpen()) {
    ADD_FAILURE() << "the menu " << menu.Name() << " is not open to choose " << named;
    return false;
  }
  TMenuItem* item = menuEntry(menu, path);
  if (!item) {
    ADD_FAILURE() << "the menu " << menu.Name() << " has no entry " << named;
    return false;
  }
  if (!menu.userChoose(*item)) {
    ADD_FAILURE() << "the entry " << named << " of " << menu.Name() << " cannot be chosen";
    return false;
  }
  return true;
}

// What the open menu shows, a line per entry, each submenu's entries
// after it and indented by two blanks a level: "[x] " before a checked
// entry's caption, " >" after a submenu's, " (grey)" after a disabled
// one's; "-" for a separator line; hidden entries left out. Nothing for a
// closed menu.
inline std::vector<std::string> shownMenu(const TPopupMenu& menu) {
  std::vector<std::string> lines;
  if (!menu.isOpen()) return lines;
  auto add = [&lines](auto& self, const TMenuItem& parent, const std::string& indent) -> void {
    for (int i = 0; i < parent.Count(); ++i) {
      const TMenuItem& item = *parent.Items(i);
      if (!item.Visible()) continue;
      if (item.IsLine()) {
        lines.push_back(indent + "-");
        continue;
      }
      lines.push_back(indent + (item.Checked() ? "[x] " : "") + item.Caption() +
                      (item.hasVisibleItems() ? " >" : "") + (item.Enabled() ? "" : " (grey)"));
      if (item.hasVisibleItems()) self(self, item, indent + "  ");
    }
  };
  add(add, menu.Items(), "");
  return lines;
}

}  // namespace ui::testing

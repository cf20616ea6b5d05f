#pragma once
// Test support: a fresh machine over a temporary folder (drive C:, and D:),
// scripted dialogs, a test clock and an application over them, and a small
// form to place components on. Test support only.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/dos/host_drive.h"
#include "platform/dos/machine.h"
#include "platform/dos/temp_folder.h"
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

}  // namespace ui::testing

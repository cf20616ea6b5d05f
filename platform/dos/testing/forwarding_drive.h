#pragma once
// A drive that passes every call to another drive: the base of drives that
// stand between a machine and its real drive (a slot whose drive can be
// swapped, a drive that injects faults in tests). With no inner drive it
// is an empty drive: not ready, and every call throws EInOutError(kNotReady).

#include <memory>

#include "platform/dos/dos_error.h"
#include "platform/dos/drive.h"

namespace dos {

class ForwardingDrive : public Drive {
 public:
  explicit ForwardingDrive(std::shared_ptr<Drive> inner) : inner_(std::move(inner)) {}
  bool ready() override { return inner_ && inner_->ready(); }
  std::vector<DirEntry> list(const DrivePath& d) override { return get().list(d); }
  std::optional<DirEntry> stat(const DrivePath& p) override { return get().stat(p); }
  void makeDir(const DrivePath& p) override { get().makeDir(p); }
  void removeFile(const DrivePath& p) override { get().removeFile(p); }
  void setAttr(const DrivePath& p, std::uint8_t a) override { get().setAttr(p, a); }
  std::unique_ptr<DriveFile> open(const DrivePath& p, OpenAccess a) override { return get().open(p, a); }
  std::unique_ptr<DriveFile> create(const DrivePath& p) override { return get().create(p); }
  std::string label() override { return get().label(); }
  void setLabel(const std::string& l) override { get().setLabel(l); }
  std::filesystem::path hostPathOf(const DrivePath& p) override { return get().hostPathOf(p); }

 protected:
  Drive& get() {
    if (!inner_) throw EInOutError(kNotReady);
    return *inner_;
  }
  std::shared_ptr<Drive> inner_;
};

}  // namespace dos

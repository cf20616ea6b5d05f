#pragma once
// Test code: a drive that forwards to a real one and injects the faults a
// test needs to pin down what a command leaves behind: a quota of bytes
// written in all (then writes move fewer bytes, as on a full disk), files
// that stop delivering bytes halfway while reporting their whole size, and
// a write fault thrown by the n-th write call.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/dos/testing/forwarding_drive.h"

namespace dos::testing {

class FaultyDrive : public ForwardingDrive {
 public:
  struct Faults {
    std::uint64_t quota = std::numeric_limits<std::uint64_t>::max();
    bool shortReads = false;
    // Write calls are counted from 1 over all files; this one and every
    // later one throws EInOutError(kWriteFault). 0: never.
    std::uint64_t throwingWrite = 0;
  };
  FaultyDrive(std::shared_ptr<Drive> inner, Faults faults) : ForwardingDrive(std::move(inner)), faults_(faults) {}

  std::unique_ptr<DriveFile> open(const DrivePath& p, OpenAccess a) override {
    return std::make_unique<File>(*this, get().open(p, a));
  }
  std::unique_ptr<DriveFile> create(const DrivePath& p) override {
    return std::make_unique<File>(*this, get().create(p));
  }
  std::uint64_t writeCalls() const { return writes_; }

 private:
  class File : public DriveFile {
   public:
    File(FaultyDrive& drive, std::unique_ptr<DriveFile> inner) : drive_(drive), inner_(std::move(inner)) {}
    std::size_t read(void* b, std::size_t n) override {
      if (drive_.faults_.shortReads) {
        std::uint32_t half = inner_->size() / 2;
        std::uint32_t pos = inner_->position();
        n = pos >= half ? 0 : std::min<std::size_t>(n, half - pos);
      }
      return inner_->read(b, n);
    }
    std::size_t write(const void* b, std::size_t n) override {
      ++drive_.writes_;
      if (drive_.faults_.throwingWrite != 0 && drive_.writes_ >= drive_.faults_.throwingWrite)
        throw EInOutError(kWriteFault);
      std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(n, drive_.faults_.quota));
      std::size_t moved = inner_->write(b, allowed);
      drive_.faults_.quota -= moved;
      return moved;
    }
    std::uint32_t size() override { return inner_->size(); }
    std::uint64_t size64() override { return inner_->size64(); }
    std::uint32_t position() override { return inner_->position(); }
    void seek(std::uint32_t p) override { inner_->seek(p); }
    void close() override { inner_->close(); }
    bool abandon() override { return inner_->abandon(); }
    std::optional<std::uint32_t> time() override { return inner_->time(); }
    void setTime(std::uint32_t t) override { inner_->setTime(t); }

   private:
    FaultyDrive& drive_;
    std::unique_ptr<DriveFile> inner_;
  };
  Faults faults_;
  std::uint64_t writes_ = 0;
};

}  // namespace dos::testing

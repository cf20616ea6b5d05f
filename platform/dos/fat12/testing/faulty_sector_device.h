#pragma once
// Test code: a sector device that passes everything to another one and
// counts the sectors written, and from the k-th sector write on either
// fails (throws a write fault) or "crashes": drops that write and every
// later one silently, as a killed writer stores nothing more. A failure may
// be one-off, so that the next write succeeds again.

#include <cstdint>
#include <memory>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/sector_device.h"

namespace dos::testing {

class FaultySectorDevice : public SectorDevice {
 public:
  enum class Fault { None, FailOnce, FailFromThen, CrashFromThen };

  explicit FaultySectorDevice(std::unique_ptr<SectorDevice> inner) : inner_(std::move(inner)) {}

  // Sector writes are counted from 1; write number k and (but for
  // FailOnce) every later one get the fault.
  void injectAt(std::uint64_t k, Fault fault) {
    at_ = k;
    fault_ = fault;
  }
  void heal() { fault_ = Fault::None; }
  // Sector writes attempted so far, dropped and failed ones included.
  std::uint64_t sectorWrites() const { return writes_; }
  bool crashed() const { return crashed_; }

  const std::filesystem::path& path() const override { return inner_->path(); }
  bool readOnly() const override { return inner_->readOnly(); }
  Stamp stamp() override { return inner_->stamp(); }
  void read(std::uint32_t first, std::uint32_t count, void* out) override { inner_->read(first, count, out); }
  void write(std::uint32_t first, std::uint32_t count, const void* data) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < count; ++i) {
      ++writes_;
      if (crashed_) continue;
      if (fault_ != Fault::None && writes_ >= at_) {
        if (fault_ == Fault::CrashFromThen) {
          crashed_ = true;
          continue;
        }
        if (fault_ == Fault::FailOnce) fault_ = Fault::None;
        throw EInOutError(kWriteFault);
      }
      inner_->write(first + i, 1, p + static_cast<std::size_t>(i) * kSectorBytes);
    }
  }
  void flush() override {
    if (!crashed_) inner_->flush();
  }

 private:
  std::unique_ptr<SectorDevice> inner_;
  Fault fault_ = Fault::None;
  std::uint64_t at_ = 0, writes_ = 0;
  bool crashed_ = false;
};

}  // namespace dos::testing

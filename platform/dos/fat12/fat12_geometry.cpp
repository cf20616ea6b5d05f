#include "platform/dos/fat12/fat12_geometry.h"

#include <string>

#include "platform/dos/dos_error.h"
#include "platform/dos/fat12/fat12_on_disk.h"
#include "platform/dos/fat12/fat12_volume.h"

namespace dos::fat12 {

const Fat12Layout* layoutOfBpb(const std::uint8_t* b) {
  const std::uint32_t total = get16(&b[19]) ? get16(&b[19]) : get32(&b[32]);
  for (const Fat12Layout* l : kFloppyLayouts)
    if (get16(&b[11]) == kSector && b[13] == l->sectorsPerCluster && get16(&b[14]) == 1 && b[16] == 2 &&
        get16(&b[17]) == l->rootEntries && total == l->totalSectors && b[21] == l->media &&
        get16(&b[22]) == l->fatSectors && get16(&b[24]) == l->sectorsPerTrack && get16(&b[26]) == l->heads)
      return l;
  return nullptr;
}

const Fat12Layout& layoutOfImage(SectorDevice& device, const SectorDevice::Stamp& st) {
  const std::filesystem::path& host = device.path();
  if (!st.regular) damaged(host, "not a regular file");
  const auto size = static_cast<std::uint64_t>(st.size);
  bool floppySize = false;
  for (const Fat12Layout* l : kFloppyLayouts) floppySize |= size == l->imageBytes();
  if (!floppySize) damaged(host, "its size is " + std::to_string(st.size) + " bytes, not the size of a floppy image");
  std::uint8_t b[kSector];
  try {
    device.read(0, 1, b);
  } catch (const EInOutError&) {
    damaged(host, "it cannot be read");
  }
  if (b[510] != 0x55 || b[511] != 0xAA) damaged(host, "its boot sector has no 55AAh signature");
  if (b[0] != 0xEB && b[0] != 0xE9) damaged(host, "its boot sector does not start with a jump");
  const Fat12Layout* layout = layoutOfBpb(b);
  if (!layout) damaged(host, "its boot sector describes none of the disks " + floppyLayoutNames());
  if (size != layout->imageBytes())
    damaged(host, "its size is " + std::to_string(st.size) + " bytes, a " + layout->name + " image has " +
                      std::to_string(layout->imageBytes()));
  return *layout;
}

}  // namespace dos::fat12

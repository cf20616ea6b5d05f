#pragma once
// Which floppy format an image holds, told by its size and its boot
// sector's BPB as DOS reads them. An image is taken only when its BPB
// gives every number of exactly one format of kFloppyLayouts (sector size,
// sectors per cluster, reserved sectors, FAT count and length, root
// entries, total sectors, media byte, sectors per track, heads) and the
// file is that format's size: the file system above trusts those numbers
// for every sector it reaches.

#include <cstdint>
#include <filesystem>

#include "platform/dos/fat12/fat12_layout.h"
#include "platform/dos/fat12/sector_device.h"

namespace dos::fat12 {

// The format whose numbers the BPB of boot (512 bytes) gives, or null.
const Fat12Layout* layoutOfBpb(const std::uint8_t* boot);

// The format of the image on device, whose stamp was just taken: its size
// one of a format's, a boot sector with a jump and 55AAh, the BPB of that
// format. Refuses anything else with damaged() (fat12_volume.h), naming
// the image and the fault; a boot sector that cannot be read is "it cannot
// be read".
const Fat12Layout& layoutOfImage(SectorDevice& device, const SectorDevice::Stamp& stamp);

}  // namespace dos::fat12

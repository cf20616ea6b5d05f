#pragma once
// The desktop's stand-in for the floppy slot: a floppy drive of the DOS
// machine is a folder of disk images, and this small dialog lists them and
// puts the chosen one into the drive. The installer's disk prompt offers it
// as its "Disk image..." button.

#include "platform/dos/fat12/floppy_drive.h"

class QWidget;

namespace vqt {

// Shows the chooser modally over parent, in the dialogs' font: the
// folder's images in a list named "Images", each with its volume label
// ("DISK02.IMG — 2") or why it cannot be read, the inserted one current,
// else the first; under the list, while a damaged image is current, its row
// whole and word-wrapped in a label named "Damage" (also the row's tool
// tip), as a long reason is wider than the list; OK and Cancel. OK or a double click inserts the current
// image, a damaged one too (as a damaged floppy goes into a drive); an image
// gone meanwhile is reported and the dialog stays open. letter names
// the drive in the caption ("Drive A:"). True when an image was inserted.
bool chooseDiskImage(dos::FloppyDrive& drive, char letter, QWidget* parent);

}  // namespace vqt

#pragma once
// The desktop's stand-in for the floppy slot: a floppy drive of the DOS
// machine is a folder of disk images, and this small dialog lists them and
// puts the chosen one into the drive. The installer's disk prompt offers it
// as its "Disk image..." button.

#include <QDialog>
#include <string>

#include "platform/dos/fat12/floppy_drive.h"

class QListWidget;

namespace vqt {

class DiskImageChooser : public QDialog {
  Q_OBJECT
 public:
  // letter: the drive's letter, for the caption ("Drive A:").
  DiskImageChooser(dos::FloppyDrive& drive, char letter, QWidget* parent = nullptr);
  QListWidget* imageList() const { return list_; }

 public slots:
  // Inserts the selected image; a damaged image is reported and the dialog
  // stays open.
  void accept() override;

 private:
  dos::FloppyDrive& drive_;
  QListWidget* list_;
};

// Shows the chooser modally; true when an image was inserted.
bool chooseDiskImage(dos::FloppyDrive& drive, char letter, QWidget* parent);

}  // namespace vqt

#include "platform/qt/disk_image_chooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "platform/dos/dos_error.h"
#include "platform/qt/qt_look.h"

namespace vqt {

DiskImageChooser::DiskImageChooser(dos::FloppyDrive& drive, char letter, QWidget* parent)
    : QDialog(parent), drive_(drive) {
  setObjectName("DiskImageChooser");
  setWindowTitle(QString("Drive %1:").arg(QChar(letter)));
  setFont(windowsFont("MS Sans Serif", 13));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString("Disk images in %1:").arg(QString::fromStdString(drive.folder().string())), this));
  list_ = new QListWidget(this);
  list_->setObjectName("Images");
  // The images added at once; the inserted one (the last of that name) is
  // the current row, else the first.
  QStringList names;
  int current = -1;
  for (const auto& name : drive.images()) {
    if (name == drive.inserted()) current = static_cast<int>(names.size());
    names.append(QString::fromStdString(name));
  }
  list_->addItems(names);
  if (current < 0 && !names.isEmpty()) current = 0;
  if (current >= 0) list_->setCurrentRow(current);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &DiskImageChooser::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DiskImageChooser::reject);
  connect(list_, &QListWidget::itemActivated, this, &DiskImageChooser::accept);
}

void DiskImageChooser::accept() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  try {
    drive_.insert(item->text().toStdString());
  } catch (const dos::Exception& e) {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
    return;
  }
  QDialog::accept();
}

bool chooseDiskImage(dos::FloppyDrive& drive, char letter, QWidget* parent) {
  DiskImageChooser chooser(drive, letter, parent);
  return chooser.exec() == QDialog::Accepted;
}

}  // namespace vqt

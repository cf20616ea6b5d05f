#include "platform/qt/disk_image_chooser.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "platform/dos/dos_error.h"
#include "platform/qt/qt_look.h"

namespace vqt {

bool chooseDiskImage(dos::FloppyDrive& drive, char letter, QWidget* parent) {
  // A plain dialog with its parts connected, not a dialog class of its own.
  QDialog dialog(parent);
  dialog.setObjectName("DiskImageChooser");
  dialog.setWindowTitle(QString("Drive %1:").arg(QChar(letter)));
  dialog.setFont(windowsFont("MS Sans Serif", 13));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(
      new QLabel(QString("Disk images in %1:").arg(QString::fromStdString(drive.folder().string())), &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName("Images");
  // The images added at once; the inserted one (the last of that name) is
  // the current row, else the first.
  QStringList names;
  int current = -1;
  for (const auto& name : drive.images()) {
    if (name == drive.inserted()) current = static_cast<int>(names.size());
    names.append(QString::fromStdString(name));
  }
  list->addItems(names);
  if (current < 0 && !names.isEmpty()) current = 0;
  if (current >= 0) list->setCurrentRow(current);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  auto insert = [&dialog, &drive, list] {
    QListWidgetItem* item = list->currentItem();
    if (!item) return;
    try {
      drive.insert(item->text().toStdString());
    } catch (const dos::Exception& e) {
      QMessageBox::warning(&dialog, dialog.windowTitle(), QString::fromStdString(e.what()));
      return;
    }
    dialog.accept();
  };
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, insert);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemActivated, &dialog, insert);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vqt

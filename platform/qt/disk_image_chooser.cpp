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
  layout->addWidget(new QLabel("Disk images:", &dialog));
  auto* list = new QListWidget(&dialog);
  list->setObjectName("Images");
  // Each image with its volume label, or why it cannot be read; the
  // inserted one (the last of that name) is the current row, else the first.
  const std::vector<std::string> names = drive.images();
  int current = names.empty() ? -1 : 0;
  for (const auto& name : names) {
    if (name == drive.inserted()) current = list->count();
    dos::FloppyDrive::ImageInfo info = drive.info(name);
    std::string row = name;
    if (!info.damage.empty())
      row.append(" \u2014 damaged: ").append(info.damage);
    else if (!info.label.empty())
      row.append(" \u2014 ").append(info.label);
    auto* item = new QListWidgetItem(QString::fromStdString(row), list);
    // A reason is often wider than the list: the pointer and the line
    // under the list show it whole.
    if (!info.damage.empty()) item->setToolTip(item->text());
  }
  layout->addWidget(list);
  auto* damage = new QLabel(&dialog);
  damage->setObjectName("Damage");
  damage->setWordWrap(true);
  layout->addWidget(damage);
  auto showDamage = [list, damage](int row) {
    const QListWidgetItem* item = list->item(row);
    const QString text = item ? item->toolTip() : QString();
    damage->setText(text);
    damage->setVisible(!text.isEmpty());
  };
  if (current >= 0) list->setCurrentRow(current);
  showDamage(current);
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, showDamage);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  auto insert = [&] {
    int row = list->currentRow();
    if (row < 0) return;
    try {
      drive.insert(names[static_cast<std::size_t>(row)]);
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

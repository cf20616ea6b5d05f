#include "platform/qt/qt_look.h"

namespace vqt {

QColor toQColor(std::uint32_t tcolor) {
  if (tcolor & 0x80000000u) {
    switch (tcolor & 0xFF) {
      case 5:   // clWindow
        return QColor(255, 255, 255);
      case 8:   // clWindowText
      case 18:  // clBtnText
        return QColor(0, 0, 0);
      default:  // button face and the other greys
        return QColor(192, 192, 192);
    }
  }
  return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF);
}

QFont windowsFont(const QString& name, int pixelHeight, bool bold, bool italic) {
  const QString lower = name.toLower();
  QFont font;
  font.setStyleStrategy(QFont::PreferAntialias);
  // (Latin-1 views: no QString is made for each name compared.)
  if (lower.contains(QLatin1String("fixed")) || lower.contains(QLatin1String("courier")) ||
      lower.contains(QLatin1String("terminal"))) {
    font.setFamily(kFixedFamily);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(qMax(6, pixelHeight - 2));
    font.setBold(bold);
  } else if ((lower.size() == 6 && lower.contains(QLatin1String("system"))) || lower.isEmpty()) {
    // (Six letters that contain "system" are "system": the one Latin-1
    // search the names use, no comparison of its own.)
    // The system font of Windows 3.1 is a bold face at 13 pixels (cell height).
    font.setFamily(kSystemFamily);
    font.setPixelSize(qMax(6, pixelHeight - 2));
    font.setBold(true);
  } else {
    font.setFamily(kSansSerifFamily);
    font.setPixelSize(qMax(6, pixelHeight - 1));
    font.setBold(bold);
  }
  font.setItalic(italic);
  return font;
}

}  // namespace vqt

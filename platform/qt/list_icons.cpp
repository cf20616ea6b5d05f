/*
 * Builds a list icon from the Windows style's PNG pictures in Qt's resources when the style and
 * the icon are in the table, and otherwise asks the style itself.
 */
#include "platform/qt/list_icons.h"

#include <QImageReader>
#include <QPixmap>
#include <initializer_list>

namespace vqt {

namespace {

// The Windows style's pictures of an icon, one per size it has.
struct Pictures {
  QStyle::StandardPixmap which;
  const char* name;
  // Each size names one file: "file" with 32 reads file-32.png.
  std::initializer_list<int> sizes;
};

const Pictures kPictures[] = {
    {QStyle::SP_DirOpenIcon, "diropen", {16}},
    {QStyle::SP_DirClosedIcon, "dirclosed", {16}},
    {QStyle::SP_FileIcon, "file", {16, 32, 128}},
    {QStyle::SP_DesktopIcon, "desktop", {16}},
};

}  // namespace

QIcon listIcon(const QStyle& style, QStyle::StandardPixmap which) {
  if (style.name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0) {
    for (const Pictures& p : kPictures) {
      if (p.which != which) continue;
      QIcon icon;
      for (int size : p.sizes) {
        QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                .arg(QLatin1String(p.name))
                                .arg(size),
                            "png");
        // With detection off, only the handler for the given "png" format is tried.
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        // One unreadable picture drops the whole icon, so the caller gets the style's full set and
        // not one with a size missing.
        if (picture.isNull()) return style.standardIcon(which);
        icon.addPixmap(QPixmap::fromImage(picture));
      }
      return icon;
    }
  }
  return style.standardIcon(which);
}

}  // namespace vqt

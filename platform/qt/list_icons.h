#pragma once
// The icons the directory and file lists show beside their rows: the
// style's standard icons. Under the Windows style, which the programs use,
// they are read here from the style's own pictures in Qt's resources, as
// PNG at once: the style's own lookup asks every image-format plugin
// installed (loading each) before it reads a PNG, which took a start of
// either program most of a millisecond. The icons are the style's, pixel
// for pixel, at each of its sizes; under another style, or where a picture
// cannot be read, the style's own lookup gives them.

#include <QIcon>
#include <QStyle>

namespace vqt {

// The standard icon `which` of `style` (SP_DirOpenIcon, SP_DirClosedIcon,
// SP_FileIcon and SP_DesktopIcon read directly; any other from the style).
QIcon listIcon(const QStyle& style, QStyle::StandardPixmap which);

}  // namespace vqt

#pragma once
// The look of the old platform on the Qt desktop: its colours and its fonts.
// The programs name colours as TColor values (red + 256 x green + 65536 x
// blue, or a system colour) and fonts by their Windows 3.1 names; this maps
// both onto what a Debian desktop offers.

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

namespace vqt {

// The colour a TColor value stands for. System colours map to the grey
// (button face) and white (window) of the old desktop.
QColor toQColor(std::uint32_t tcolor);

// Font families of the Debian fonts that stand in for the old ones.
inline const char* kSystemFamily = "DejaVu Sans";      // "System": bold
inline const char* kSansSerifFamily = "DejaVu Sans";   // "MS Sans Serif"
inline const char* kFixedFamily = "DejaVu Sans Mono";  // fixed-pitch system font

// The font for a Windows font name and a pixel height ("System" 13 px is the
// bold proportional system font; "MS Sans Serif" 11 px the dialog font;
// anything with "Fixed", "Courier" or "Terminal" in its name fixed pitch).
// The old heights are cell heights (the line, leading included); DejaVu's
// line is about 1.16 em, so the em size Qt is given is the cell height less
// two pixels for the system font (13 -> 11) and less one for the smaller
// dialog font (11 -> 10), which keeps captions inside their designed places.
QFont windowsFont(const QString& name, int pixelHeight, bool bold = false, bool italic = false);

}  // namespace vqt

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

// TColor values of the named colours the layouts use.
constexpr std::uint32_t kClAqua = 0x00FFFF00;
constexpr std::uint32_t kClNavy = 0x00800000;
constexpr std::uint32_t kClYellow = 0x0000FFFF;
constexpr std::uint32_t kClBlack = 0x00000000;
constexpr std::uint32_t kClWhite = 0x00FFFFFF;
constexpr std::uint32_t kClSilver = 0x00C0C0C0;  // the grey of a Windows 3.1 window
// System colours carry 0x80000000 with the index of the colour in the low byte.
constexpr std::uint32_t kClBtnFace = 0x8000000F;
constexpr std::uint32_t kClWindow = 0x80000005;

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
// The old platform's fonts are a little narrower than DejaVu Sans, so the
// pixel size is reduced by one where that keeps captions inside their
// designed places.
QFont windowsFont(const QString& name, int pixelHeight, bool bold = false, bool italic = false);

}  // namespace vqt

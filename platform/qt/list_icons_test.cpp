#include "platform/qt/list_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <memory>

#include "platform/qt/qt_test_support.h"

namespace vqt {
namespace {

// The list icons are the Windows style's own, at each of its sizes, in
// every mode and state a row paints them in; an icon read no other way
// comes from the style as before.
TEST(ListIconsTest, AreTheStylesOwnPixelForPixel) {
  testApp();
  const std::unique_ptr<QStyle> style(QStyleFactory::create("Windows"));
  ASSERT_NE(style, nullptr);
  for (QStyle::StandardPixmap which : {QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon, QStyle::SP_FileIcon,
                                       QStyle::SP_DesktopIcon, QStyle::SP_DriveFDIcon}) {
    const QIcon ours = listIcon(*style, which);
    const QIcon theirs = style->standardIcon(which);
    ASSERT_FALSE(ours.isNull()) << which;
    EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << which;
    for (const QSize& size : theirs.availableSizes()) {
      for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (QIcon::State state : {QIcon::Off, QIcon::On}) {
          const QImage a = ours.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
          const QImage b = theirs.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
          EXPECT_EQ(a, b) << which << " at " << size.width() << " mode " << mode << " state " << state;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vqt

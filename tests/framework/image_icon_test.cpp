// Icons drawn from pictures: they share the picture's pixels and offer only small sizes.
#include "framework/detail/core/image_icon.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

using namespace orvane::framework;
using namespace orvane::framework::detail;

// Pixmaps need a GUI application; no display is used.
void ensure_application() {
    // Static because the application keeps using argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "image_icon_test";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        // The platform is set before the application is built, which is created only on the first
        // call and kept for the process.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A 3000 by 2000 picture backs the icon and its copy without a pixel copy while they live. Asked
// for 32 by 32, the icon draws 32 by 21, since 32 × 2000 / 3000 is 21.3. Once both icons are gone,
// the picture owns its pixels alone.
TEST(ImageIcon, SharesThePicturesPixelsAndOffersOnlySmallSizes) {
    ensure_application();
    QImage picture(3000, 2000, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 10, 20));
    {
        const QIcon icon = icon_from(picture);
        const QIcon copy = icon;
        EXPECT_FALSE(picture.isDetached()) << "the icon holds the same pixels";
        for (const QSize& size : icon.availableSizes()) {
            EXPECT_LE(std::max(size.width(), size.height()), 256) << "a window manager would get a full-size copy";
        }
        const QImage drawn = copy.pixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(drawn.size(), QSize(32, 21)) << "the picture's shape kept";
        EXPECT_EQ(drawn.pixelColor(16, 10), QColor(200, 10, 20));
    }
    EXPECT_TRUE(picture.isDetached()) << "the icon let go of the pixels";

    std::vector<HeldBlock> blocks;
    // A null image adds no block, and the one block spans 3000 × 2000 pixels of 4 bytes:
    // 24,000,000 bytes.
    hold_pixels(picture, blocks);
    hold_pixels(QImage(), blocks);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].at, picture.constBits());
    EXPECT_EQ(blocks[0].bytes, 3000u * 2000u * 4u);
    EXPECT_TRUE(icon_from(QImage()).isNull());
}

TEST(ImageIcon, ProgramImagesBecomeOwnedPictures) {
    // Four bytes per pixel in order, so the second pixel of the 2 by 1 image is bytes 5 to 8.
    const Image image{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    const QImage picture = to_qimage(image);
    ASSERT_EQ(picture.size(), QSize(2, 1));
    EXPECT_EQ(picture.pixelColor(1, 0), QColor(5, 6, 7, 8));
    // A 2 by 2 image needs 16 bytes and gets 4, so no picture is made.
    EXPECT_TRUE(to_qimage(Image{2, 2, {1, 2, 3, 4}}).isNull()) << "too few bytes for the size";
    EXPECT_TRUE(to_qimage(Image{}).isNull());
}

} // namespace

/*
 * Turns the program's RGBA pictures into QImages and QIcons without a second full-size copy.
 * SharedImageEngine keeps the QImage and answers Qt's icon queries from it. actualSize fits a
 * request inside the picture without enlarging it, and pixmap scales to that size and caches small
 * results per size and mode. paint centres the result at the device's pixel ratio, and
 * availableSizes offers the usual icon sides the picture can fill.
 */
#include "framework/detail/core/image_icon.hpp"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <cstring>
#include <map>
#include <tuple>

namespace orvane::framework::detail {

namespace {

// Sizes drawn once are kept; larger requests are drawn each time so no full-size copy is ever kept.
constexpr int kLargestKeptSide = 256;

// What a window manager, a tray host or a menu asks an icon for; a title bar icon is sent in each of these sizes.
constexpr int kOfferedSides[] = {16, 22, 24, 32, 48, 64, 128, 256};

class SharedImageEngine final : public QIconEngine {
public:
    explicit SharedImageEngine(QImage image) : image_(std::move(image)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (image_.isNull() || size.isEmpty()) {
            return {};
        }
        // Example: a 512x256 picture asked for 32x32 fits to 32x16; a 10x10 picture asked for
        // 32x32 would grow, so its own 10x10 is given; a 1000x1 picture fits to 16x0, which is
        // raised to 16x1.
        const QSize fitted = image_.size().scaled(size, Qt::KeepAspectRatio);
        return fitted.width() > image_.width() ? image_.size() : fitted.expandedTo(QSize(1, 1));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize drawn = actualSize(size, mode, state);
        if (drawn.isEmpty()) {
            return {};
        }
        // Cached per drawn size and mode, since the disabled, active or selected looks differ from
        // the normal one.
        const auto key = std::make_tuple(drawn.width(), drawn.height(), static_cast<int>(mode));
        if (const auto kept = drawn_.find(key); kept != drawn_.end()) {
            return kept->second;
        }
        QPixmap made = QPixmap::fromImage(
            drawn == image_.size() ? image_ : image_.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Only a widgets application has a QStyle to make the disabled, active or selected look;
        // otherwise the plain scaled pixmap is used.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            made = QApplication::style()->generatedIconPixmap(mode, made, &option);
        }
        if (drawn.width() <= kLargestKeptSide && drawn.height() <= kLargestKeptSide) {
            drawn_.emplace(key, made);
        }
        return made;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // Example: a 32x32 rect at ratio 2 asks for 64x64; a 100x50 picture gives 64x32 pixels,
        // 32x16 logical, drawn 8 logical pixels down.
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        if (drawn.isNull()) {
            return;
        }
        drawn.setDevicePixelRatio(ratio);
        const QSize logical = drawn.deviceIndependentSize().toSize();
        const QRect target(rect.topLeft() +
                               QPoint((rect.width() - logical.width()) / 2, (rect.height() - logical.height()) / 2),
                           logical);
        painter->drawPixmap(target, drawn);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        const int longest = std::max(image_.width(), image_.height());
        for (const int side : kOfferedSides) {
            // A 40x20 picture offers 16, 22, 24 and 32; one smaller than 16 on both sides offers
            // none of these, so its own size is offered instead.
            if (side <= longest) {
                sizes.push_back(QSize(side, side));
            }
        }
        if (sizes.isEmpty() && !image_.isNull()) {
            sizes.push_back(image_.size());
        }
        return sizes;
    }

    // The clone shares the picture but starts with no cached pixmaps.
    QIconEngine* clone() const override { return new SharedImageEngine(image_); }
    QString key() const override { return QStringLiteral("orvane-shared-image"); }
    bool isNull() override { return image_.isNull(); }

private:
    QImage image_;
    std::map<std::tuple<int, int, int>, QPixmap> drawn_;
};

} // namespace

QImage to_qimage(const Image& image) {
    // Rejects an empty picture, or one whose byte count is not width*height*4; that product is
    // computed in std::size_t rather than int.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return {};
    }
    QImage picture(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (picture.isNull()) {
        return {};
    }
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(picture.scanLine(y), image.rgba.data() + static_cast<std::size_t>(y) * row, row);
    }
    return picture;
}

QIcon icon_from(QImage image) {
    if (image.isNull()) {
        return {};
    }
    return QIcon(new SharedImageEngine(std::move(image)));
}

void hold_pixels(const QImage& image, std::vector<HeldBlock>& blocks) {
    if (!image.isNull()) {
        blocks.push_back({image.constBits(), static_cast<std::size_t>(image.sizeInBytes())});
    }
}

} // namespace orvane::framework::detail

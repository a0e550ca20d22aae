/*
 * Builds a style for each mode, paints style elements into transparent ARGB32 premultiplied images
 * and reads the pixels back as colour names that compare as strings. The three drawn functions go
 * through imageFor, which sizes the image from the option's rectangle so that the element lands at
 * the same coordinates it would have on a widget.
 */
#include "kqStyleTesting.h"

#include <QApplication>
#include <QPainter>

std::unique_ptr<kqStyle> makeStyle(StyleMode mode) {
    // At most one flag is true; Default passes all three as false.
    return std::make_unique<kqStyle>(mode == StyleMode::Dark, mode == StyleMode::Easter, mode == StyleMode::Viola);
}

QPalette modePalette(StyleMode mode) { return makeStyle(mode)->standardPalette(); }

QImage paintImage(int width, int height, const std::function<void(QPainter*)>& paint) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter);
    return image;
}

std::string colourName(const QColor& colour) {
    if (colour.alpha() == 0) return "transparent";
    // Alpha 255 gives HexRgb, anything else HexArgb, then upper case, so QColor(255, 0, 0, 128)
    // prints as "#80FF0000"; any alpha 0 prints "transparent" whatever its RGB.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper().toStdString();
}

std::string pixelAt(const QImage& image, int x, int y) { return colourName(image.pixelColor(x, y)); }

namespace {
QImage imageFor(const QStyleOption& option, const std::function<void(QPainter*)>& paint) {
    // QRect::right() is x + width - 1, so adding 1 gives x + width: a rectangle at (5, 5) of 10 by
    // 10 gets a 15 by 15 image with a transparent margin above and left.
    return paintImage(option.rect.right() + 1, option.rect.bottom() + 1, paint);
}
}  // namespace

QImage drawnPrimitive(const QStyle& style, QStyle::PrimitiveElement element, const QStyleOption& option,
                      const QWidget* widget) {
    // The lambda captures by reference, which holds because paintImage calls it before returning.
    return imageFor(option, [&](QPainter* painter) { style.drawPrimitive(element, &option, painter, widget); });
}

QImage drawnControl(const QStyle& style, QStyle::ControlElement element, const QStyleOption& option,
                    const QWidget* widget) {
    return imageFor(option, [&](QPainter* painter) { style.drawControl(element, &option, painter, widget); });
}

QImage drawnComplexControl(const QStyle& style, QStyle::ComplexControl control, const QStyleOptionComplex& option,
                           const QWidget* widget) {
    return imageFor(option, [&](QPainter* painter) { style.drawComplexControl(control, &option, painter, widget); });
}

bool isBlank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return false;
    return true;
}

/*
 * Holds the brush and colour helpers the style's drawing code shares. changedBrush is the common
 * recolouring path: gradient brushes get new stops through withStopColors and withStops, texture
 * brushes get a recoloured pixmap from changedTexture, and plain brushes get a new colour.
 * kqBrushDark, kqBrushLight and brushWithAlpha each hand it one change to apply to every colour.
 * cacheKeyFor, painterOnlyTranslates and drawCached let a caller paint a look once into
 * QPixmapCache and blit it afterwards. The kqStyleColors functions derive their shades from the
 * palette's Window, Button and Text colours.
 */
#include "kqStyleShared.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>

namespace {

// The same kind of gradient with new stops; kinds it does not know become linear.
QBrush withStops(const QGradient& gradient, const QGradientStops& stops, const char* caller) {
    // Copying keeps the gradient's type, geometry and spread; only the stops change.
    switch (gradient.type()) {
    case QGradient::LinearGradient:
    case QGradient::RadialGradient:
    case QGradient::ConicalGradient: {
        QGradient copy = gradient;
        copy.setStops(stops);
        return QBrush(copy);
    }
    default: {
        qWarning("QPlastiqueStyle::%s() - unknown gradient type - falling back to QLinearGradient", caller);
        // The fallback gets the new stops but default geometry, since nothing of the unknown
        // gradient's shape carries over.
        QLinearGradient linear;
        linear.setStops(stops);
        return QBrush(linear);
    }
    }
}

QBrush withStopColors(const QBrush& brush, const std::function<QColor(const QColor&)>& change,
                      const char* caller) {
    // The brush must be a gradient brush; changedBrush checks gradient() before calling.
    QGradientStops stops = brush.gradient()->stops();
    for (QGradientStop& stop : stops) stop.second = change(stop.second);
    return withStops(*brush.gradient(), stops, caller);
}

// The texture with every pixel changed, cached under the key prefix, the factor and the
// texture's own key.
QPixmap changedTexture(const QBrush& brush, const char* keyPrefix, double factor,
                       const std::function<QColor(const QColor&)>& change) {
    // The texture's own cache key ties the entry to that pixmap, so each pair of texture and
    // factor gets its own entry under each prefix.
    const QString key =
        QStringLiteral("%1-%2-%3").arg(QLatin1String(keyPrefix)).arg(factor).arg(brush.texture().cacheKey());
    QPixmap texture;
    if (QPixmapCache::find(key, &texture)) return texture;
    // The image is converted to ARGB32, which is not premultiplied, so pixelColor hands the change
    // the true colour and alpha.
    QImage image = brush.textureImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixelColor(x, y, change(image.pixelColor(x, y)));
    texture = QPixmap::fromImage(image);
    QPixmapCache::insert(key, texture);
    return texture;
}

// A colour, gradient or texture brush with every colour changed; caller names the
// function in the warning about an unknown gradient.
QBrush changedBrush(QBrush brush, const char* caller, const char* textureKey, double factor,
                    const std::function<QColor(const QColor&)>& change) {
    // Gradients are checked first, then textures. Any other brush style only has its single colour
    // changed.
    if (brush.gradient()) return withStopColors(brush, change, caller);
    if (brush.style() == Qt::TexturePattern) {
        brush.setTexture(changedTexture(brush, textureKey, factor, change));
        return brush;
    }
    brush.setColor(change(brush.color()));
    return brush;
}

// The product is truncated and capped at 255: 200 × 1.9 = 380 becomes 255.
int cappedProduct(int value, double factor) {
    return std::min(static_cast<int>(value * factor), 255);
}

}  // namespace

QColor blendColors(const QColor& a, const QColor& b, int factor) {
    // Each channel is factor percent of a plus the rest of b, with integer division for each term.
    // Factor 50, a red 200 and b red 101 give 100 + 50 = 150. Alpha comes from a alone.
    const auto mix = [factor](int x, int y) { return x * factor / 100 + y * (100 - factor) / 100; };
    QColor blended = a;
    blended.setRgb(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), a.alpha());
    return blended;
}

void brushWithAlpha(QBrush& brush, double factor) {
    // The existing alpha is multiplied, so fading twice compounds: 0.7 and then 0.5 leave 0.35 of
    // the original.
    brush = changedBrush(brush, "kqBrushLight", "qbrushtexture-alpha", factor, [factor](const QColor& colour) {
        QColor faded = colour;
        faded.setAlphaF(colour.alphaF() * factor);
        return faded;
    });
}

QBrush kqBrushDark(QBrush brush, int factor) {
    return changedBrush(brush, "kqBrushDark", "qbrushtexture-dark", factor,
                        [factor](const QColor& colour) { return colour.darker(factor); });
}

QBrush kqBrushLight(QBrush brush, int factor) {
    return changedBrush(brush, "kqBrushLight", "qbrushtexture-light", factor,
                        [factor](const QColor& colour) { return colour.lighter(factor); });
}

QBrush brushToRect(const QBrush& brush, const QRectF& rect) {
    if (!brush.gradient()) return brush;
    // The new gradient runs straight down through the middle of the rect, from its top edge to its
    // bottom edge, and keeps only the old stops. For (0, 0, 100, 20) it goes from (50, 0) to (50,
    // 20); any radial or conical shape is dropped.
    const double middleX = rect.x() + rect.width() * 0.5;
    QLinearGradient vertical(middleX, rect.y(), middleX, rect.y() + rect.height());
    vertical.setStops(brush.gradient()->stops());
    return QBrush(vertical);
}

QString cacheKeyFor(const QString& name, const QStyleOption* option, const QSize& size) {
    const auto* complex = qstyleoption_cast<const QStyleOptionComplex*>(option);
    // The key covers the state flags, the active sub-controls of complex options, the palette's
    // cache key and the size, so a change in any of them renders a fresh pixmap.
    QString key = QString::asprintf("%s-%d-%d-%lld-%dx%d", name.toLatin1().constData(), int(option->state),
                                    complex ? int(complex->activeSubControls) : 0,
                                    static_cast<long long>(option->palette.cacheKey()), size.width(), size.height());
    // Spin boxes add their button symbols, enabled step directions and frame flag, which change
    // their look without touching the state.
    if (const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option))
        key += QString::asprintf("-%d-%d-%d", int(spinBox->buttonSymbols), int(spinBox->stepEnabled),
                                 spinBox->frame ? 1 : 0);
    return key;
}

bool painterOnlyTranslates(const QPainter* painter) {
    const qreal ratio = painter->device()->devicePixelRatio();
    // The device pixel ratio's scale is removed first, so a high-DPI device alone does not rule
    // out caching; any other scale, rotation or shear does.
    const QTransform logical = painter->deviceTransform() * QTransform::fromScale(1 / ratio, 1 / ratio);
    return painter->worldTransform().type() <= QTransform::TxTranslate && logical.type() <= QTransform::TxTranslate;
}

void drawCached(QPainter* painter, const QString& key, const QRect& rect,
                const std::function<void(QPainter*, const QRect&)>& paint) {
    if (rect.isEmpty()) return;
    const qreal ratio = painter->device()->devicePixelRatio();
    // The ratio is part of the key because the pixmap is rendered at device resolution: a 20 × 10
    // rect at ratio 2 gives a 40 × 20 pixmap.
    const QString ratioKey = key + QStringLiteral("@%1").arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(ratioKey, &pixmap)) {
        pixmap = QPixmap(rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter pixmapPainter(&pixmap);
        // The callback paints in logical coordinates from (0, 0), so it works the same whatever
        // the device ratio or the final position.
        paint(&pixmapPainter, QRect(QPoint(0, 0), rect.size()));
        pixmapPainter.end();
        QPixmapCache::insert(ratioKey, pixmap);
    }
    painter->drawPixmap(rect.topLeft(), pixmap);
}

bool carriesSearchColor(const QWidget* widget) {
    // Any valid value of the property counts, whatever it holds.
    return widget && widget->property("_SEARCH_COLOR_").isValid();
}

bool isRoundedTab(QTabBar::Shape shape) {
    return shape == QTabBar::RoundedNorth || shape == QTabBar::RoundedSouth || shape == QTabBar::RoundedWest ||
           shape == QTabBar::RoundedEast;
}

namespace kqStyleColors {

// Keeps the Button hue, scales saturation and value with a cap at 255, and makes the result
// opaque.
QColor buttonHsv(const QPalette& palette, double saturationFactor, double valueFactor) {
    const QColor button = palette.button().color();
    return QColor::fromHsv(button.hue(), cappedProduct(button.saturation(), saturationFactor),
                           cappedProduct(button.value(), valueFactor), 255);
}

// Example: Button 0x999999 has saturation 0 and value 153, so the deep colour keeps saturation 0
// and gets value 153 × 0.7 = 107.
QColor deepColor(const QPalette& palette) { return buttonHsv(palette, 1.9, 0.7); }

// The edge contrasts with the window in either mode: darker(178) divides the value by 1.78 and
// lighter(178) multiplies it by 1.78.
QColor edgeColor(const QPalette& palette, bool dark) {
    const QColor background = palette.window().color();
    return dark ? background.lighter(178) : background.darker(178);
}

QColor cornerColor(const QPalette& palette, bool dark, const QWidget* widget) {
    // The widget's own background role is used when there is a widget, so the corner pixels are
    // blended toward the surface behind them rather than the palette's window.
    const QColor widgetBackground =
        widget ? widget->palette().color(widget->backgroundRole()) : palette.window().color();
    return blendColors(widgetBackground, edgeColor(palette, dark), 50);
}

QColor signColor(const QPalette& palette) {
    return blendColors(palette.window().color(), palette.text().color(), 50);
}

QColor brightButton(const QPalette& palette) { return palette.button().color().lighter(200); }

QColor lineShadow(const QPalette& palette) {
    return blendColors(palette.window().color().darker(120), deepColor(palette).lighter(130), 60);
}

QColor hoverFill(const QPalette& palette) { return palette.window().color().lighter(104); }
QColor grooveFill(const QPalette& palette) { return buttonHsv(palette, 2.6, 0.9); }
QColor grooveEdge(const QPalette& palette) { return buttonHsv(palette, 3.0, 0.9); }
QColor gripDark(const QPalette& palette) { return grooveFill(palette).darker(110); }
QColor buttonShade(const QPalette& palette) { return palette.button().color().darker(110); }
QColor sliderLight(const QPalette& palette) { return palette.button().color().lighter(108); }

QColor sliderDark(const QPalette& palette) {
    return blendColors(palette.button().color().darker(108), deepColor(palette).lighter(150), 70);
}

}  // namespace kqStyleColors

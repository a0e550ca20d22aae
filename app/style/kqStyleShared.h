#pragma once
// What all of the style's drawing shares: colour and brush helpers, the colours it
// derives from a palette, and the pixmap cache it draws its costlier elements from.

#include <QBrush>
#include <QColor>
#include <QString>
#include <QTabBar>
#include <functional>

class QPainter;
class QPalette;
class QRect;
class QRectF;
class QSize;
class QStyleOption;
class QWidget;

// a × f/100 + b × (100 − f)/100 per channel, each term with integer division; a's alpha.
QColor blendColors(const QColor& a, const QColor& b, int factor);

// Multiplies the alpha of a colour, gradient or texture brush in place.
void brushWithAlpha(QBrush& brush, double factor);
// Darkened or lightened copies (QColor::darker / lighter) of a colour, gradient or texture brush.
QBrush kqBrushDark(QBrush brush, int factor);
QBrush kqBrushLight(QBrush brush, int factor);
// A gradient brush becomes a vertical linear gradient over the rectangle, top to bottom,
// with the same stops; other brushes are returned as they are.
QBrush brushToRect(const QBrush& brush, const QRectF& rect);

// Cache key of an element: name, state, active sub-controls, palette, size, and for a
// spin box its button symbols, enabled steps and frame flag.
QString cacheKeyFor(const QString& name, const QStyleOption* option, const QSize& size);

// Paints an element once per key into the pixmap cache, at the painter's device pixel
// ratio, and draws it from there at the rectangle's top-left corner. paint gets the
// pixmap's painter and the rectangle moved to (0, 0).
void drawCached(QPainter* painter, const QString& key, const QRect& rect,
                const std::function<void(QPainter*, const QRect&)>& paint);

// True when the painter maps logical pixels to device pixels without rotating or
// scaling them (beyond the device pixel ratio), so that a cached pixmap fits.
bool painterOnlyTranslates(const QPainter* painter);

// A widget is marked for the search highlight when it has the dynamic property
// "_SEARCH_COLOR_" at all, whatever its value.
bool carriesSearchColor(const QWidget* widget);

// The four rounded tab shapes (the others are triangular).
bool isRoundedTab(QTabBar::Shape shape);

// Colours the drawing derives from a palette (background = Window, button = Button).
namespace kqStyleColors {
// The button's hue with its saturation and value multiplied, each truncated and capped at 255.
QColor buttonHsv(const QPalette& palette, double saturationFactor, double valueFactor);
QColor deepColor(const QPalette& palette);
QColor edgeColor(const QPalette& palette, bool dark);
QColor cornerColor(const QPalette& palette, bool dark, const QWidget* widget);
QColor signColor(const QPalette& palette);
QColor brightButton(const QPalette& palette);
QColor lineShadow(const QPalette& palette);
QColor hoverFill(const QPalette& palette);
QColor grooveFill(const QPalette& palette);
QColor grooveEdge(const QPalette& palette);
QColor gripDark(const QPalette& palette);
// The button a shade darker: a pressed radio button, the combo box's arrow separator.
QColor buttonShade(const QPalette& palette);
QColor sliderLight(const QPalette& palette);
QColor sliderDark(const QPalette& palette);
}  // namespace kqStyleColors

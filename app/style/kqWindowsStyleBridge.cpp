/*
 * Implements the bridge by overriding the QStyle entry points that QProxyStyle lets a subclass
 * replace and sending each straight to the owning style with its arguments unchanged. QProxyStyle
 * makes itself the proxy of the Windows style it wraps, so the Windows code's own calls through
 * proxy() land in these overrides and reach the owner. Nothing here draws or measures; the Windows
 * behaviour itself is reached only through windows(), which goes past these overrides to the base
 * style.
 */
#include "kqWindowsStyleBridge.h"

#include <QStyleFactory>

// The factory's Windows style becomes the base style, which QProxyStyle owns and deletes with the
// bridge; owner is held only by reference, so the owning style has to outlive the bridge.
kqWindowsStyleBridge::kqWindowsStyleBridge(const QStyle& owner)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))), owner(owner) {}

// Every override follows this pattern: the call goes to owner, never to the base style. An owner
// whose method sends the same element back to the bridge would loop forever, so it has to call
// windows() for the Windows version.
void kqWindowsStyleBridge::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const {
    owner.drawPrimitive(element, option, painter, widget);
}

void kqWindowsStyleBridge::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    owner.drawControl(element, option, painter, widget);
}

void kqWindowsStyleBridge::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const {
    owner.drawComplexControl(control, option, painter, widget);
}

// Text and pixmaps the Windows code places are drawn as the owner draws them, with the owner's
// handling of flags, palette and role.
void kqWindowsStyleBridge::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                        bool enabled, const QString& text, QPalette::ColorRole textRole) const {
    owner.drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

void kqWindowsStyleBridge::drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                                          const QPixmap& pixmap) const {
    owner.drawItemPixmap(painter, rect, alignment, pixmap);
}

// Sizes and rectangles come from the owner as well, so when the Windows code lays out a control
// through proxy(), the parts it asks about are where the owner draws them.
QSize kqWindowsStyleBridge::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                             const QWidget* widget) const {
    return owner.sizeFromContents(type, option, size, widget);
}

QRect kqWindowsStyleBridge::subElementRect(SubElement element, const QStyleOption* option,
                                           const QWidget* widget) const {
    return owner.subElementRect(element, option, widget);
}

QRect kqWindowsStyleBridge::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                           SubControl subControl, const QWidget* widget) const {
    return owner.subControlRect(control, option, subControl, widget);
}

QRect kqWindowsStyleBridge::itemTextRect(const QFontMetrics& metrics, const QRect& rect, int flags, bool enabled,
                                         const QString& text) const {
    return owner.itemTextRect(metrics, rect, flags, enabled, text);
}

QRect kqWindowsStyleBridge::itemPixmapRect(const QRect& rect, int flags, const QPixmap& pixmap) const {
    return owner.itemPixmapRect(rect, flags, pixmap);
}

// Hit tests use the owner's sub-control rectangles, so a click lands on the part the owner shows
// there.
QStyle::SubControl kqWindowsStyleBridge::hitTestComplexControl(ComplexControl control,
                                                               const QStyleOptionComplex* option, const QPoint& pos,
                                                               const QWidget* widget) const {
    return owner.hitTestComplexControl(control, option, pos, widget);
}

// Hints and metrics are what the Windows code consults most while drawing; a frame width the owner
// returns, for example, is the room the Windows code leaves.
int kqWindowsStyleBridge::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                    QStyleHintReturn* returnData) const {
    return owner.styleHint(hint, option, widget, returnData);
}

int kqWindowsStyleBridge::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    return owner.pixelMetric(metric, option, widget);
}

int kqWindowsStyleBridge::layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                                        Qt::Orientation orientation, const QStyleOption* option,
                                        const QWidget* widget) const {
    return owner.layoutSpacing(control1, control2, orientation, option, widget);
}

// Standard icons and pixmaps are the owner's, so Windows dialogs and buttons show the owner's
// artwork.
QIcon kqWindowsStyleBridge::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                         const QWidget* widget) const {
    return owner.standardIcon(standardIcon, option, widget);
}

QPixmap kqWindowsStyleBridge::standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option,
                                             const QWidget* widget) const {
    return owner.standardPixmap(standardPixmap, option, widget);
}

// Icon modes such as disabled or selected are rendered by the owner's generatedIconPixmap, not the
// Windows one.
QPixmap kqWindowsStyleBridge::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                                  const QStyleOption* option) const {
    return owner.generatedIconPixmap(mode, pixmap, option);
}

// The primitives the style draws itself: no frames, the shaded button panel, line-edit
// panels, check-box and radio-button indicators, tree branches, group-box frames,
// dock-widget resize handles and header sort arrows.

#include "kqStyle.h"

#include "kqStyleShared.h"
#include "kqStyleImages.h"

#include <QAbstractSpinBox>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>

using namespace kqStyleColors;

namespace {

QLinearGradient verticalGradient(const QRect& r, const QColor& top, const QColor& bottom) {
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void drawLineWith(QPainter* painter, const QBrush& brush, qreal width, int x1, int y1, int x2, int y2) {
    painter->setPen(QPen(brush, width));
    painter->drawLine(x1, y1, x2, y2);
}

}  // namespace

// Handles the primitives the style draws itself and passes every other element to QProxyStyle;
// each case returns straight after drawing. hover also requires State_Enabled, so a disabled
// widget under the mouse never gets the highlight.
void kqStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const State state = option->state;
    const bool hover = (state & State_Enabled) && (state & State_MouseOver);
    switch (element) {
    case PE_Frame:
        return;
    case PE_FrameGroupBox:
        drawGroupBoxFrame(option, painter);
        return;
    case PE_PanelButtonCommand:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // Default and auto-default buttons get a separate cache key, 'pushbutton-1' against
            // 'pushbutton-0', although paintButtonPanel is not told the difference. Checked
            // buttons are passed as sunken and look pressed.
            const bool isDefault = button->features & (QStyleOptionButton::DefaultButton |
                                                       QStyleOptionButton::AutoDefaultButton);
            drawButtonPanel(QStringLiteral("pushbutton-%1").arg(isDefault ? 1 : 0),
                            (state & State_Sunken) || (state & State_On), hover, option, painter);
        }
        return;
    // The test is true for every tool button that is not auto-raise, and for an auto-raise one
    // that is enabled or on. A disabled auto-raise button that is off gets no panel.
    case PE_PanelButtonTool:
        // An auto-raise tool button shows a panel only when enabled or on.
        if ((state & State_Enabled) || (state & State_On) || !(state & State_AutoRaise))
            drawButtonPanel(QStringLiteral("toolbutton-"), state & State_Sunken, hover, option, painter);
        return;
    case PE_PanelLineEdit:
        drawLineEditPanel(option, painter, widget);
        return;
    case PE_IndicatorCheckBox:
        drawCheckBoxIndicator(option, painter);
        return;
    case PE_IndicatorRadioButton:
        drawRadioButtonIndicator(option, painter);
        return;
    case PE_IndicatorBranch:
        drawBranchIndicator(option, painter, widget);
        return;
    case PE_IndicatorDockWidgetResizeHandle: {
        // The code works on a copy, so the caller's option is untouched. Toggling State_Horizontal
        // makes the dock handle draw as a splitter of the other orientation.
        QStyleOption handle = *option;
        handle.state ^= State_Horizontal;
        drawControl(CE_Splitter, &handle, painter, widget);
        return;
    }
    case PE_IndicatorHeaderArrow:
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            if (header->sortIndicator != QStyleOptionHeader::SortUp &&
                header->sortIndicator != QStyleOptionHeader::SortDown)
                return;
            const QImage& arrow = header->sortIndicator == QStyleOptionHeader::SortUp
                                      ? kqStyleImages::headerArrowUp()
                                      : kqStyleImages::headerArrowDown();
            // The arrow is never scaled: the image is centred on the option rect at its own size,
            // whatever the section's size.
            QRect target(QPoint(0, 0), arrow.size());
            target.moveCenter(option->rect.center());
            painter->drawImage(target.topLeft(), arrow);
        }
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void kqStyle::drawButtonPanel(const QString& keyText, bool sunken, bool hover, const QStyleOption* option,
                              QPainter* painter) const {
    const QPalette& palette = option->palette;
    // Under scaling, rotation or shearing a cached pixmap would be resampled, so the panel is
    // painted straight onto the painter instead.
    if (!painterOnlyTranslates(painter)) {
        paintButtonPanel(painter, option->rect, sunken, hover, palette);
        return;
    }
    // The dark mode shades the face differently from the same palette.
    const QString key = cacheKeyFor(styleDark ? keyText + QStringLiteral("-dark") : keyText, option,
                                    option->rect.size());
    // The key holds the state, palette and size, so each distinct look is rendered once into a
    // pixmap. The lambda runs only inside drawCached, before this function returns, and paints at
    // the pixmap's own origin.
    drawCached(painter, key, option->rect,
               [&](QPainter* target, const QRect& r) { paintButtonPanel(target, r, sunken, hover, palette); });
}

// The outermost one-pixel ring of r is left unpainted. The face fills r inset by two, one-pixel
// lines run just inside the top and bottom, and edge lines fill the remaining column on each side.
void kqStyle::paintButtonPanel(QPainter* painter, const QRect& r, bool sunken, bool hover,
                               const QPalette& palette) const {
    painter->save();
    // Shifting the brush origin by one pixel moves any pattern or texture along with the pressed
    // face.
    if (sunken) painter->setBrushOrigin(r.left() + 1, r.top() + 1);

    // The panel takes its colour from the window, not from the Button role, and has no outline.
    const QColor b = palette.window().color().lighter(115);
    const QColor highlight = palette.highlight().color();
    // Hover mixes only 6 percent of the highlight into the window shade. For example, a highlight
    // red of 255 and a shade red of 200 give 255 × 6 / 100 + 200 × 94 / 100 = 15 + 188 = 203. Dark
    // mode lightens the top stop by 114 rather than 104.
    const QLinearGradient face =
        hover ? verticalGradient(r, blendColors(highlight, b.lighter(104), 6), blendColors(highlight, b.darker(110), 6))
              : verticalGradient(r, b.lighter(styleDark ? 114 : 104), b.darker(110));
    const QLinearGradient pressedFace = verticalGradient(r, b, b.lighter(115));
    const QLinearGradient leftEdge = sunken ? verticalGradient(r, b.darker(113), b.darker(107))
                                            : verticalGradient(r, b.lighter(105), b);
    const QLinearGradient rightEdge = sunken ? verticalGradient(r, b, b.lighter(120))
                                             : verticalGradient(r, b, b.darker(110));

    // brushToRect turns each gradient into one running top to bottom across r, so the stops span
    // the panel's own height.
    const QBrush faceBrush = brushToRect(sunken ? pressedFace : face, r);
    painter->fillRect(r.adjusted(2, 2, -2, -2), faceBrush);

    // Pen width 0 gives cosmetic one-pixel lines. The top line is lighter and the bottom darker;
    // swapping them when sunken is what makes the panel look pressed in.
    drawLineWith(painter, sunken ? kqBrushDark(faceBrush, 110) : kqBrushLight(faceBrush, 107), 0,
                 r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    drawLineWith(painter, sunken ? kqBrushLight(faceBrush, 115) : kqBrushDark(faceBrush, 110), 0,
                 r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    drawLineWith(painter, brushToRect(leftEdge, r), 1, r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 2);
    drawLineWith(painter, brushToRect(rightEdge, r), 1, r.right() - 1, r.top() + 2, r.right() - 1, r.bottom() - 2);

    // The hover glow overdraws the top and bottom lines and the rows just inside them with the
    // highlight at falling opacity. It tints the side columns only faintly.
    if (hover && !sunken) {
        const QBrush highlightBrush = brushToRect(palette.highlight(), r);
        const auto faded = [&highlightBrush](double alpha) {
            // The brush is copied because brushWithAlpha changes the brush it is given in place.
            QBrush brush = highlightBrush;
            brushWithAlpha(brush, alpha);
            return brush;
        };
        const QBrush strong = faded(0.7), medium = faded(0.45), faint = faded(0.075);
        drawLineWith(painter, strong, 0, r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
        drawLineWith(painter, strong, 0, r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        drawLineWith(painter, medium, 0, r.left() + 1, r.top() + 2, r.right() - 1, r.top() + 2);
        drawLineWith(painter, medium, 0, r.left() + 1, r.bottom() - 2, r.right() - 1, r.bottom() - 2);
        drawLineWith(painter, faint, 0, r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 2);
        drawLineWith(painter, faint, 0, r.right() - 1, r.top() + 2, r.right() - 1, r.bottom() - 2);
    }
    painter->restore();
}

void kqStyle::drawLineEditPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    if (!qstyleoption_cast<const QStyleOptionFrame*>(option)) return;
    // The line edit of a spin box lies on the spin box's own field.
    if (widget && qobject_cast<const QAbstractSpinBox*>(widget->parentWidget())) return;

    const QRect& r = option->rect;
    const QBrush base = brushToRect(option->palette.base(), r);
    painter->save();
    // Anchoring the brush origin at the rect's corner lines a patterned or textured Base up with
    // the field.
    painter->setBrushOrigin(r.topLeft());
    painter->fillRect(r.adjusted(1, 1, -1, -1), base);
    // The edges in the base colour too, without their corner pixels: a soft rounded field.
    painter->setPen(QPen(base, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
    painter->drawLine(r.right(), r.top() + 1, r.right(), r.bottom() - 1);
    painter->drawLine(r.left() + 1, r.top(), r.right() - 1, r.top());
    painter->drawLine(r.left() + 1, r.bottom(), r.right() - 1, r.bottom());
    painter->restore();
}

void kqStyle::drawCheckBoxIndicator(const QStyleOption* option, QPainter* painter) const {
    if (!qstyleoption_cast<const QStyleOptionButton*>(option)) return;
    const QPalette& palette = option->palette;
    const State state = option->state;

    // In dark mode the fill is the Button colour at double brightness. In light mode it is white,
    // or, while pressed, the deep button shade lightened by 130. A disabled box then replaces
    // either with the window colour.
    QColor fill = styleDark ? brightButton(palette)
                            : (state & State_Sunken) ? deepColor(palette).lighter(130) : QColor(Qt::white);
    if (!(state & State_Enabled)) fill = palette.window().color();

    painter->save();
    painter->setBrush(fill);
    painter->setPen(QPen(deepColor(palette).lighter(110), 0));
    // Shrinking the rect by one keeps the outline inside option->rect, because drawRect with a
    // one-pixel pen covers one pixel beyond the right and bottom edges of the rect it is given.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    // A pressed box shows the mark before it is checked. The partial mark wins whenever NoChange
    // is set, even together with On.
    if (state & (State_On | State_NoChange | State_Sunken)) {
        const QImage& mark = (state & State_NoChange) ? kqStyleImages::partialTick(styleDark)
                                                      : kqStyleImages::tick(styleDark);
        painter->drawImage(option->rect, mark);
    }
    painter->restore();
}

void kqStyle::drawRadioButtonIndicator(const QStyleOption* option, QPainter* painter) const {
    const State state = option->state;
    painter->save();
    // Smooth transforms soften the 13 × 13 ring and dot when the indicator rect has another size.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(option->rect, kqStyleImages::ring(styleDark));
    // A checked button shows the dot. An unchecked button that is being pressed gets an
    // antialiased disc in the button shade instead, inset one pixel so the ring's outer edge stays
    // visible.
    if (state & State_On) {
        painter->drawImage(option->rect, kqStyleImages::radioDot());
    } else if (state & State_Sunken) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(buttonShade(option->palette));
        painter->drawEllipse(option->rect.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

void kqStyle::drawBranchIndicator(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const QRect& r = option->rect;
    const State state = option->state;
    // Example: a 20 × 20 rect at (0, 0) gives midX = midY = 10. The expander box below then spans
    // 5 to 13, around r.center() = (9, 9).
    const int midX = r.left() + r.width() / 2;
    const int midY = r.top() + r.height() / 2;
    // Dense4Pattern fills of rectangles one pixel wide or high yield the dotted connector lines.
    const QBrush dotted(option->palette.dark().color(), Qt::Dense4Pattern);

    if (state & State_Item) {
        // The horizontal stub points toward the item: right of the middle in left-to-right
        // layouts, and left of it, ending at midX − 1, in right-to-left ones.
        if (option->direction == Qt::RightToLeft)
            painter->fillRect(QRect(QPoint(r.left(), midY), QPoint(midX - 1, midY)), dotted);
        else
            painter->fillRect(QRect(QPoint(midX, midY), QPoint(r.right(), midY)), dotted);
    }
    if (state & State_Sibling) painter->fillRect(QRect(QPoint(midX, midY), QPoint(midX, r.bottom())), dotted);
    // The upper half of the vertical line, down to midY − 1, is drawn for a cell with any of these
    // states; the lower half only when a sibling follows.
    if (state & (State_Open | State_Children | State_Item | State_Sibling))
        painter->fillRect(QRect(QPoint(midX, r.top()), QPoint(midX, midY - 1)), dotted);
    if (!(state & State_Children)) return;

    // The expander: a 9 × 9 box with soft corners and a plus or minus sign.
    const QPoint c = r.center();
    const QRect box(c.x() - 4, c.y() - 4, 9, 9);
    painter->save();
    // Edges are drawn without their corner pixels, which are then set to a colour halfway between
    // the widget's background and the edge.
    painter->setPen(edgeColor(option->palette, styleDark));
    painter->drawLine(box.left() + 1, box.top(), box.right() - 1, box.top());
    painter->drawLine(box.left() + 1, box.bottom(), box.right() - 1, box.bottom());
    painter->drawLine(box.left(), box.top() + 1, box.left(), box.bottom() - 1);
    painter->drawLine(box.right(), box.top() + 1, box.right(), box.bottom() - 1);
    painter->setPen(cornerColor(option->palette, styleDark, widget));
    painter->drawPoints(QPolygon({box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}));
    if (option->palette.base().style() != Qt::SolidPattern)
        painter->fillRect(box.adjusted(1, 1, -1, -1), option->palette.base());
    painter->setPen(signColor(option->palette));
    // The horizontal bar alone makes a minus; a closed node adds the vertical bar to form a plus.
    painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!(state & State_Open)) painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    painter->restore();
}

void kqStyle::drawGroupBoxFrame(const QStyleOption* option, QPainter* painter) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Only a flat group box has a frame: a line along its top.
    if (!frame || !(frame->features & QStyleOptionFrame::Flat)) return;
    const QRect& r = option->rect;
    // Only the pen is saved and restored, because it is the only painter setting this method
    // changes.
    const QPen pen = painter->pen();
    painter->setPen(edgeColor(option->palette, styleDark));
    painter->drawLine(r.left(), r.top(), r.right(), r.top());
    // A frame line width above one adds a second line just below the first.
    if (frame->lineWidth > 1) painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
    painter->setPen(pen);
}

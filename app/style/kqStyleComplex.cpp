// The complex controls the style draws itself: spin boxes, combo boxes, scroll bars and
// group boxes.

#include "kqStyle.h"

#include "kqStyleImages.h"
#include "kqStyleShared.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <cstring>

using namespace kqStyleColors;

namespace {

// The test compares the exact class name, so a subclass of QGroupBox does not count as a group
// box; a null widget gives false.
bool isGroupBox(const QWidget* widget) {
    return widget && std::strcmp(widget->metaObject()->className(), "QGroupBox") == 0;
}

// The spin box's plus and minus signs or arrows around the button centre c.
void drawSpinSymbol(QPainter* painter, bool up, bool plusMinus, QPoint c) {
    // Both symbols get a five-pixel horizontal bar, and only the up button adds the vertical bar.
    // So up shows a plus and down shows a minus.
    if (plusMinus) {
        if (up) painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
        painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
        return;
    }
    const int m = c.x();
    // The up arrow is a point over three rows that widen to 3, 5 and 7 pixels. It spans c.y()-2 to
    // c.y()+1.
    if (up) {
        const int top = c.y() - 2;
        painter->drawPoint(m, top);
        for (int k = 1; k <= 3; ++k) painter->drawLine(m - k, top + k, m + k, top + k);
    } else {
        // The down arrow mirrors the up arrow: rows of 7, 5 and 3 pixels from c.y()-1, then a tip
        // point at c.y()+2.
        const int top = c.y() - 1;
        for (int k = 0; k < 3; ++k) painter->drawLine(m - 3 + k, top + k, m + 3 - k, top + k);
        painter->drawPoint(m, top + 3);
    }
}

}  // namespace

// Only these four controls are painted here; every other complex control falls through to
// QProxyStyle.
void kqStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    switch (control) {
    case CC_SpinBox:
        drawSpinBox(option, painter, widget);
        return;
    case CC_ComboBox:
        drawComboBox(option, painter, widget);
        return;
    case CC_ScrollBar:
        drawScrollBar(option, painter, widget);
        return;
    case CC_GroupBox:
        drawGroupBox(option, painter, widget);
        return;
    default:
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

void kqStyle::drawSpinBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    // An option that is not a spin-box option draws nothing.
    if (!spinBox) return;
    const QPalette& palette = option->palette;
    // The sunken or on state belongs to the whole control. Each button counts as pressed only when
    // it is also the active sub-control.
    const bool pressed = option->state & (State_Sunken | State_On);
    const bool upPressed = pressed && (option->activeSubControls & SC_SpinBoxUp);
    const bool downPressed = pressed && (option->activeSubControls & SC_SpinBoxDown);
    const QRect up = proxy()->subControlRect(CC_SpinBox, spinBox, SC_SpinBoxUp, widget);
    const QRect down = proxy()->subControlRect(CC_SpinBox, spinBox, SC_SpinBoxDown, widget);
    // The union of both buttons is the rectangle the brushes are mapped to and the outline runs
    // around.
    const QRect buttons = up.united(down);

    // Both return paths below restore this save, so the painter leaves in the state it came in.
    painter->save();
    // With no buttons there is no edit panel and no outline. Only the base brush is filled, two
    // pixels inside the control rect, with the brush origin at the field's top-left so a patterned
    // base lines up with the field.
    if (spinBox->buttonSymbols == QAbstractSpinBox::NoButtons) {
        const QRect field = option->rect.adjusted(1, 1, -1, -1);
        painter->setBrushOrigin(field.topLeft());
        painter->fillRect(option->rect.adjusted(2, 2, -2, -2), brushToRect(palette.base(), field));
        painter->restore();
        return;
    }
    // The edit panel is painted before the button outlines, so the outlines lie on top of its
    // edge.
    drawSpinEditPanel(painter, *spinBox, proxy()->subControlRect(CC_SpinBox, spinBox, SC_SpinBoxEditField, widget),
                      widget);

    // Soft outlines of the buttons; their faces stay unfilled.
    QBrush border = brushToRect(palette.shadow(), buttons);
    // The corner brush is copied before any alpha is applied. The lines get alpha 0.4 and the
    // corner pixels a fainter 0.25.
    QBrush corner = border;
    brushWithAlpha(border, 0.4);
    brushWithAlpha(corner, 0.25);
    // Width 0 makes a cosmetic pen, always one device pixel wide.
    painter->setPen(QPen(border, 0));
    // In right-to-left layouts the buttons sit on the left, so every line and corner point below
    // is mirrored. The straight edges stop two pixels short of the outer side, and single points
    // plus faint pixels round those corners.
    if (option->direction == Qt::RightToLeft) {
        painter->drawLine(buttons.right(), buttons.top() - 1, buttons.right(), buttons.bottom() + 1);
        painter->drawLine(up.right(), up.top(), up.left() + 2, up.top());
        painter->drawLine(up.right() - 1, up.bottom(), up.left() + 1, up.bottom());
        painter->drawLine(down.right(), down.bottom(), down.left() + 2, down.bottom());
        painter->drawLine(buttons.left(), buttons.top() + 2, buttons.left(), buttons.bottom() - 2);
        painter->drawPoint(up.left() + 1, up.top() + 1);
        painter->drawPoint(down.left() + 1, down.bottom() - 1);
        painter->setPen(QPen(corner, 0));
        painter->drawPoints(QPolygon({{up.left() + 1, up.top()}, {up.left(), up.top() + 1},
                                      {up.left(), down.bottom() - 1}, {up.left() + 1, down.bottom()}}));
    } else {
        // Left to right: the inner edge runs down the buttons' left side, with lines along the top
        // of up, the divider at up's bottom and the bottom of down. The outer edge is shortened
        // two pixels at each end for the rounded corners.
        painter->drawLine(buttons.left(), buttons.top() + 1, buttons.left(), buttons.bottom() - 1);
        painter->drawLine(up.left(), up.top(), up.right() - 2, up.top());
        painter->drawLine(up.left() + 1, up.bottom(), up.right() - 1, up.bottom());
        painter->drawLine(down.left(), down.bottom(), down.right() - 2, down.bottom());
        painter->drawLine(buttons.right(), buttons.top() + 2, buttons.right(), buttons.bottom() - 2);
        // These diagonal points and the faint pixels that follow fill the two-pixel gaps left at
        // the outer corners.
        painter->drawPoint(up.right() - 1, up.top() + 1);
        painter->drawPoint(down.right() - 1, down.bottom() - 1);
        painter->setPen(QPen(corner, 0));
        painter->drawPoints(QPolygon({{up.right() - 1, up.top()}, {up.right(), up.top() + 1},
                                      {up.right(), down.bottom() - 1}, {up.right() - 1, down.bottom()}}));
    }

    // A pressed button's symbol moves a pixel right and down.
    painter->setPen(QPen(brushToRect(palette.buttonText(), buttons), 0));
    // Any symbol setting other than PlusMinus draws arrows.
    const bool plusMinus = spinBox->buttonSymbols == QAbstractSpinBox::PlusMinus;
    // A button missing from subControls gets no symbol. For example, a centre at (10,8) moves to
    // (11,9) while that button is pressed.
    if (spinBox->subControls & SC_SpinBoxUp)
        drawSpinSymbol(painter, true, plusMinus, up.center() + (upPressed ? QPoint(1, 1) : QPoint()));
    if (spinBox->subControls & SC_SpinBoxDown)
        drawSpinSymbol(painter, false, plusMinus, down.center() + (downPressed ? QPoint(1, 1) : QPoint()));
    painter->restore();
}

// Paints the spin box's edit area as a sunken line-edit panel, clipped so it runs on seamlessly
// into the buttons.
void kqStyle::drawSpinEditPanel(QPainter* painter, const QStyleOptionSpinBox& spinBox, const QRect& rect,
                                const QWidget* widget) const {
    const bool leftToRight = spinBox.direction != Qt::RightToLeft;
    QStyleOptionFrame field;
    // Only the shared QStyleOption part (state, palette, direction, rect) is copied, because the
    // spin-box and frame option types differ.
    field.QStyleOption::operator=(spinBox);
    // The panel grows two pixels on the leading side, top and bottom, and one pixel on the
    // buttons' side. In left to right, an edit field spanning x 2 to 50 gives a panel from 0 to
    // 51.
    field.rect = rect.adjusted(leftToRight ? -2 : -1, -2, leftToRight ? 1 : 2, 2);
    painter->save();
    // The clip is set before the next widening, so the widened part stays hidden.
    painter->setClipRect(field.rect);
    // The field's edge on the buttons' side lies under the clip: the field runs on into the buttons.
    field.rect.adjust(leftToRight ? 0 : -2, 0, leftToRight ? 2 : 0, 0);
    field.lineWidth = pixelMetric(PM_DefaultFrameWidth, &spinBox, widget);
    field.midLineWidth = 0;
    // The panel always looks sunken, whatever the spin box's own state.
    field.state = spinBox.state | State_Sunken;
    drawPrimitive(PE_PanelLineEdit, &field, painter, widget);
    // Restoring drops the clip, so the focus lines below can reach past the panel.
    painter->restore();

    // Without keyboard focus the panel ends here.
    if (!(spinBox.state & State_HasFocus)) return;
    // A two-pixel highlight edge between the field and the buttons.
    const int outer = leftToRight ? rect.right() + 1 : rect.left() - 1;
    const int inner = leftToRight ? rect.right() : rect.left();
    QBrush faded = spinBox.palette.highlight();
    brushWithAlpha(faded, 0.65);
    painter->setPen(QPen(spinBox.palette.highlight(), 0));
    painter->drawLine(outer, rect.top() - 1, outer, rect.bottom() + 1);
    painter->setPen(QPen(faded, 0));
    painter->drawLine(inner, rect.top(), inner, rect.bottom());
}

// Paints the combo box through an image cache keyed by its look, so equal combo boxes reuse one
// rendering.
void kqStyle::drawComboBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
    const auto* comboBox = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // An option that is not a combo-box option draws nothing.
    if (!comboBox) return;
    // The arrow's button panel inside is shaded by the mode.
    QString key = cacheKeyFor(QLatin1String(styleDark ? "combobox-dark" : "combobox"), option, option->rect.size());
    if (option->state & State_On) key += QLatin1String("-sunken");
    if (comboBox->editable) key += QLatin1String("-editable");
    if (option->state & State_Enabled) key += QLatin1String("-enabled");
    painter->save();
    // The callback paints into the target drawCached supplies. The copied option takes r as its
    // rect, so paintComboBox works out every sub-control rect within r.
    drawCached(painter, key, option->rect, [&](QPainter* target, const QRect& r) {
        QStyleOptionComboBox atOrigin = *comboBox;
        atOrigin.rect = r;
        paintComboBox(target, atOrigin, widget);
    });
    painter->restore();
}

void kqStyle::paintComboBox(QPainter* painter, const QStyleOptionComboBox& comboBox, const QWidget* widget) const {
    const QStyleOptionComplex& option = comboBox;
    const QPalette& palette = option.palette;
    // State_On marks the combo box as sunken; it drives the separator colour, the separator
    // position and the arrow panel.
    const bool sunken = option.state & State_On;
    // A disabled combo box never shows focus.
    const bool focus = (option.state & State_Enabled) && (option.state & State_HasFocus);
    const bool leftToRight = option.direction != Qt::RightToLeft;
    const QRect arrow = proxy()->subControlRect(CC_ComboBox, &comboBox, SC_ComboBoxArrow, widget);
    const QRect edit = proxy()->subControlRect(CC_ComboBox, &comboBox, SC_ComboBoxEditField, widget);

    // A base-coloured field and a separator line before the arrow; no frame.
    painter->fillRect(QRect(QPoint(edit.left() - 2, edit.top()), edit.bottomRight()), palette.base());
    // The editable separator sits on the arrow's leading edge, inset two pixels at top and bottom.
    // Right to left, it moves one pixel inward unless sunken.
    if (comboBox.editable) {
        const int x = leftToRight ? arrow.left() : sunken ? arrow.right() : arrow.right() - 1;
        painter->setPen(deepColor(palette).lighter(110));
        painter->drawLine(x, arrow.top() + 2, x, arrow.bottom() - 2);
    } else {
        // The non-editable separator lies one pixel outside the arrow rect, inset four pixels at
        // top and bottom. It is deeper only while sunken.
        const int x = leftToRight ? arrow.left() - 1 : arrow.right() + 1;
        painter->setPen(sunken ? deepColor(palette).lighter(110) : buttonShade(palette).darker(102));
        painter->drawLine(x, arrow.top() + 4, x, arrow.bottom() - 4);
    }

    // The arrow's button panel drops any sunken flag it inherited and takes it only from State_On,
    // so it looks pressed exactly while the combo box is on.
    if (comboBox.subControls & SC_ComboBoxArrow) {
        QStyleOptionButton button;
        button.QStyleOption::operator=(comboBox);
        button.rect = arrow;
        button.state &= ~State_Sunken;
        if (sunken) button.state |= State_Sunken;
        proxy()->drawPrimitive(PE_PanelButtonCommand, &button, painter, widget);
        // The arrow image is centred on the arrow rect. For left 80, right 95 and an image 7 wide,
        // x = 175/2 - 3 = 84.
        const QImage image = kqStyleImages::comboArrow(palette.windowText().color());
        painter->drawImage((arrow.left() + arrow.right()) / 2 - image.width() / 2,
                           (arrow.top() + arrow.bottom()) / 2 - image.height() / 2, image);
    }

    // The focus rectangle is drawn only on non-editable combo boxes, and only when focus arrived
    // by keyboard.
    if (focus && (option.state & State_KeyboardFocusChange) && !comboBox.editable) {
        QStyleOptionFocusRect focusRect;
        focusRect.QStyleOption::operator=(comboBox);
        // The focus rectangle is the edit field inset two pixels vertically and shifted by one
        // pixel at its right edge (in for left to right, out for right to left).
        focusRect.rect = edit.adjusted(0, 2, leftToRight ? -1 : 1, -2);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focusRect, painter, widget);
    }
}

// Paints a scroll bar in layers: background, groove, slider with bevel and grip, then the two
// arrow buttons on top.
void kqStyle::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
    const auto* scrollBar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // An option that is not a slider option draws nothing.
    if (!scrollBar) return;
    const QPalette& palette = option->palette;
    const State state = option->state;
    const bool horizontal = scrollBar->orientation == Qt::Horizontal;
    const bool enabled = state & State_Enabled;
    const bool sunken = state & State_Sunken;
    const bool rightToLeft = option->direction == Qt::RightToLeft;
    const QColor edge = grooveEdge(palette);
    const auto rectOf = [&](SubControl subControl) {
        return proxy()->subControlRect(CC_ScrollBar, scrollBar, subControl, widget);
    };

    painter->save();
    // The whole rect gets the window colour first, so any area no sub-control covers still matches
    // the background.
    painter->fillRect(option->rect, palette.window());

    // The groove is filled without a pen, then edged only along its two long sides: top and bottom
    // when horizontal, left and right when vertical.
    if (scrollBar->subControls & SC_ScrollBarGroove) {
        const QRect groove = rectOf(SC_ScrollBarGroove);
        painter->setPen(Qt::NoPen);
        painter->setBrush(grooveFill(palette));
        painter->drawRect(groove);
        painter->setPen(edge);
        if (horizontal) {
            painter->drawLine(groove.topLeft(), groove.topRight());
            painter->drawLine(groove.bottomLeft(), groove.bottomRight());
        } else {
            painter->drawLine(groove.topLeft(), groove.bottomLeft());
            painter->drawLine(groove.topRight(), groove.bottomRight());
        }
    }

    if (scrollBar->subControls & SC_ScrollBarSlider) {
        const QRect s = rectOf(SC_ScrollBarSlider);
        // A rectangle stroked with a one-pixel pen covers one pixel more than the QRect in each
        // dimension. So the body starts one pixel earlier along the bar and is one pixel thinner
        // across it.
        const QRect body = horizontal ? s.adjusted(-1, 0, 0, -1) : s.adjusted(0, -1, -1, 0);
        const QPoint middle = body.center();
        // The gradient runs across the bar's thickness: top to bottom for a horizontal bar, left
        // to right for a vertical one.
        QLinearGradient gradient = horizontal ? QLinearGradient(middle.x(), body.top(), middle.x(), body.bottom())
                                              : QLinearGradient(body.left(), middle.y(), body.right(), middle.y());
        const QColor light = sliderLight(palette), dark = sliderDark(palette);
        // When enabled, the slider lights up while pressed or while the mouse is over the slider
        // itself. When disabled, it lights up only while pressed.
        const bool lit = enabled ? sunken || ((state & State_MouseOver) &&
                                              (option->activeSubControls & SC_ScrollBarSlider))
                                 : sunken;
        // A gradient in the enabled button brush replaces the light and dark pair, and the lit
        // state then has no effect.
        if (enabled && palette.button().gradient()) {
            gradient.setStops(palette.button().gradient()->stops());
        } else {
            // Lit means both ends of the pair are lightened by ten percent.
            gradient.setColorAt(0, lit ? light.lighter(110) : light);
            gradient.setColorAt(1, lit ? dark.lighter(110) : dark);
        }
        painter->setPen(QPen(edge, 0));
        painter->setBrush(gradient);
        painter->drawRect(body);
        // The bevel gives a dark bottom and right edge and a light top and left edge. It is inset
        // one pixel across the thickness, chosen by State_Horizontal rather than by orientation.
        if (enabled) {
            const int dx = (state & State_Horizontal) ? 0 : 1;
            const int dy = (state & State_Horizontal) ? 1 : 0;
            painter->setPen(dark);
            painter->drawLine(s.left() + dx, s.bottom() - dy, s.right() - dx, s.bottom() - dy);
            painter->drawLine(s.right() - dx, s.top() + dy, s.right() - dx, s.bottom() - dy);
            painter->setPen(light);
            painter->drawLine(s.left() + dx, s.top() + dy, s.right() - dx, s.top() + dy);
            painter->drawLine(s.left() + dx, s.top() + dy, s.left() + dx, s.bottom() - dy);
        }
        // The grip: three pairs of a dark and a light line, 3 pixels apart around the middle.
        const QPen gripPen(gripDark(palette), 1), lightPen(palette.light().color(), 1);
        // For example, a vertical slider centred at y 50 gets dark grip lines at 47, 50 and 53,
        // each followed by a light line one pixel lower. All lines stay four pixels inside the
        // slider's sides.
        for (const int offset : {-3, 0, 3}) {
            if (horizontal) {
                const int x = s.center().x() + offset;
                painter->setPen(gripPen);
                painter->drawLine(x, s.top() + 4, x, s.bottom() - 4);
                painter->setPen(lightPen);
                painter->drawLine(x + 1, s.top() + 4, x + 1, s.bottom() - 4);
            } else {
                const int y = s.center().y() + offset;
                painter->setPen(gripPen);
                painter->drawLine(s.left() + 4, y, s.right() - 4, y);
                painter->setPen(lightPen);
                painter->drawLine(s.left() + 4, y + 1, s.right() - 4, y + 1);
            }
        }
    }

    // Each arrow button is filled with the button brush only when enabled, inset one pixel. Its
    // outline is shrunk by one pixel because a stroked rect overhangs. The copied slider option
    // keeps state and palette for the arrow, drawn inset 3 at top-left and 2 at bottom-right.
    const auto drawArrowButton = [&](const QRect& b, PrimitiveElement arrow) {
        if (enabled) painter->fillRect(b.adjusted(1, 1, -1, -1), palette.button());
        painter->setPen(QPen(edge, 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(b.adjusted(0, 0, -1, -1));
        QStyleOptionSlider arrowOption = *scrollBar;
        arrowOption.rect = b.adjusted(3, 3, -2, -2);
        proxy()->drawPrimitive(arrow, &arrowOption, painter, widget);
    };
    // Horizontal bars in right-to-left layouts swap the arrows, so the sub-line button points
    // right and the add-line button points left.
    const bool horizontalState = state & State_Horizontal;
    if (scrollBar->subControls & SC_ScrollBarSubLine)
        drawArrowButton(rectOf(SC_ScrollBarSubLine),
                        !horizontalState ? PE_IndicatorArrowUp
                                         : rightToLeft ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft);
    if (scrollBar->subControls & SC_ScrollBarAddLine)
        drawArrowButton(rectOf(SC_ScrollBarAddLine),
                        !horizontalState ? PE_IndicatorArrowDown
                                         : rightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight);
    painter->restore();
}

// Paints a group box: a nesting-dependent fill, then the frame with the title cut out, the label
// with its focus, and the check box last, on top.
void kqStyle::drawGroupBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const {
    const auto* groupBox = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // An option that is not a group-box option draws nothing.
    if (!groupBox) return;
    const QPalette& palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const QRect label = proxy()->subControlRect(CC_GroupBox, groupBox, SC_GroupBoxLabel, widget);
    const QRect checkBox = proxy()->subControlRect(CC_GroupBox, groupBox, SC_GroupBoxCheckBox, widget);
    const QRect frame = proxy()->subControlRect(CC_GroupBox, groupBox, SC_GroupBoxFrame, widget);

    // Nested group boxes step down from the lightened window colour to the plain and the darkened one.
    const QWidget* parent = widget ? widget->parentWidget() : nullptr;
    const QWidget* grandParent = parent ? parent->parentWidget() : nullptr;
    const QColor window = palette.window().color();
    // An enabled box whose parent is not a group box gets the lightest fill. One nested inside a
    // group box gets the plain window colour. A disabled box, or one two levels deep, gets the
    // darkened colour.
    const QColor fill = (enabled && !isGroupBox(parent))        ? window.lighter(115)
                        : (enabled && !isGroupBox(grandParent)) ? window
                                                                : window.darker(110);
    painter->save();
    // The fill stays one pixel inside the frame rect so the frame's line is left to the primitive.
    painter->fillRect(frame.adjusted(1, 1, -1, -1), fill);
    painter->restore();

    if (groupBox->subControls & SC_GroupBoxFrame) {
        QStyleOptionFrame frameOption;
        frameOption.QStyleOption::operator=(*groupBox);
        frameOption.features = groupBox->features;
        // A bold painter font forces a two-pixel frame line; otherwise the group box's own line
        // width is used.
        frameOption.lineWidth = painter->font().bold() ? 2 : groupBox->lineWidth;
        frameOption.midLineWidth = groupBox->midLineWidth;
        frameOption.rect = frame;
        // The frame is clipped to the whole rect minus the title, so its line does not cross the
        // label. A box without text is not cut at all, even with a check box.
        QRegion region(option->rect);
        if (!groupBox->text.isEmpty()) {
            QRect title = label;
            if (groupBox->subControls & SC_GroupBoxCheckBox) {
                const bool leftToRight = option->direction != Qt::RightToLeft;
                // With a check box, the cut-out spans both the check box and the label, widened
                // four pixels on the leading side.
                title = checkBox.united(label).adjusted(leftToRight ? -4 : 0, 0, leftToRight ? 0 : 4, 0);
            }
            region -= title;
        }
        painter->save();
        painter->setClipRegion(region);
        proxy()->drawPrimitive(PE_FrameGroupBox, &frameOption, painter, widget);
        painter->restore();
    }

    // The label, and so its focus rectangle, is drawn only when there is text.
    if ((groupBox->subControls & SC_GroupBoxLabel) && !groupBox->text.isEmpty()) {
        painter->save();
        // The search colour goes under the text because it is filled first.
        if (carriesSearchColor(widget)) painter->fillRect(label, searchColor);
        // A valid own colour becomes the pen. NoRole then makes drawItemText use that pen instead
        // of the palette's window text.
        const bool ownColour = groupBox->textColor.isValid();
        if (ownColour) painter->setPen(groupBox->textColor);
        int alignment = int(groupBox->textAlignment) | Qt::AlignHCenter | Qt::TextShowMnemonic;
        // TextHideMnemonic is added on top of TextShowMnemonic when hidesMnemonics says underlines
        // should not show.
        if (hidesMnemonics(option, widget)) alignment |= Qt::TextHideMnemonic;
        proxy()->drawItemText(painter, label, alignment, palette, enabled, groupBox->text,
                              ownColour ? QPalette::NoRole : QPalette::WindowText);
        painter->restore();
        if (option->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*groupBox);
            focus.rect = label;
            proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    // The check box comes last, so it lies over the frame and the fill.
    if (groupBox->subControls & SC_GroupBoxCheckBox) {
        QStyleOptionButton box;
        box.QStyleOption::operator=(*groupBox);
        box.rect = checkBox;
        proxy()->drawPrimitive(PE_IndicatorCheckBox, &box, painter, widget);
    }
}

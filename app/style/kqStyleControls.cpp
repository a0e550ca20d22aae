// The control elements the style draws itself: push-button labels with tall icons, check
// boxes and radio buttons with their labels, header sections, size grips, splitter
// handles, dock-widget titles, combo-box labels, tab shapes and the search highlight of
// framed widgets.

#include "kqStyle.h"

#include "kqStyleShared.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

using namespace kqStyleColors;

namespace {

// Only two modes are produced, Normal when enabled and Disabled otherwise; Active and Selected
// never occur.
QIcon::Mode iconMode(const QStyleOption* option) {
    return (option->state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
}

QIcon::State iconState(const QStyleOption* option) {
    return (option->state & QStyle::State_On) ? QIcon::On : QIcon::Off;
}

// Requesting the pixmap at the painter device's pixel ratio keeps icons sharp on high-density
// screens.
QPixmap iconPixmap(const QIcon& icon, const QSize& size, const QPainter* painter, QIcon::Mode mode,
                   QIcon::State state) {
    return icon.pixmap(size, painter->device()->devicePixelRatio(), mode, state);
}


}  // namespace

void kqStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    switch (element) {
    case CE_PushButtonLabel:
        drawPushButtonLabel(option, painter, widget);
        return;
    case CE_CheckBox:
    case CE_RadioButton:
        drawCheckOrRadioButton(element == CE_RadioButton, option, painter, widget);
        return;
    case CE_CheckBoxLabel:
    case CE_RadioButtonLabel:
        drawCheckOrRadioLabel(element == CE_RadioButtonLabel, option, painter, widget);
        return;
    // Rounded tab shapes go to QProxyStyle and every other shape to windowsStyle(). An option that
    // is not a tab option draws nothing.
    case CE_TabBarTabShape:
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            if (isRoundedTab(tab->shape))
                QProxyStyle::drawControl(element, option, painter, widget);
            else
                windowsStyle().drawControl(element, option, painter, widget);
        }
        return;
    case CE_HeaderSection:
        drawHeaderSection(option, painter);
        return;
    case CE_SizeGrip:
        drawSizeGrip(option, painter);
        return;
    case CE_Splitter:
        drawSplitterHandle(option, painter);
        return;
    case CE_DockWidgetTitle:
        drawDockWidgetTitle(option, painter, widget);
        return;
    case CE_ComboBoxLabel:
        drawComboBoxLabel(option, painter, widget);
        return;
    // The base frame is drawn first. For frame options on a widget that carries the search colour,
    // that colour is then laid over the whole rect.
    case CE_ShapedFrame:
        QProxyStyle::drawControl(element, option, painter, widget);
        if (qstyleoption_cast<const QStyleOptionFrame*>(option) && carriesSearchColor(widget))
            painter->fillRect(option->rect, searchColor);
        return;
    default:
        QProxyStyle::drawControl(element, option, painter, widget);
    }
}

// Draws a push-button label with the icon centred and the text moved right by the icon's width,
// when the button is tall enough.
void kqStyle::drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) return;
    // Only an icon with at least 13 pixels to spare in height is laid out the style's way.
    if (button->icon.isNull() || button->iconSize.height() + 12 >= option->rect.height()) {
        QProxyStyle::drawControl(CE_PushButtonLabel, option, painter, widget);
        return;
    }
    const int alignment = visualAlignment(option->direction, Qt::AlignCenter);
    const bool enabled = option->state & State_Enabled;
    if (!button->text.isEmpty()) {
        // moveLeft sets the text rect's left edge to the icon width and keeps the rect's width, so
        // the text centres in a rect shifted right.
        QRect textRect = option->rect;
        textRect.moveLeft(button->iconSize.width());
        proxy()->drawItemText(painter, textRect, alignment | Qt::TextShowMnemonic, option->palette, enabled,
                              button->text, QPalette::WindowText);
    }
    // The pixmap is centred in the full rect and drawn after the text, so it paints over any text
    // it overlaps.
    proxy()->drawItemPixmap(painter, option->rect, alignment,
                            iconPixmap(button->icon, button->iconSize, painter, iconMode(option), iconState(option)));
}

// Draws a check box or radio button: an optional hover fill, the indicator or the icon in its
// place, the label, then the focus rectangle.
void kqStyle::drawCheckOrRadioButton(bool radio, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) return;
    // The hover fill covers the whole rect and appears only on enabled buttons.
    if ((option->state & State_MouseOver) && (option->state & State_Enabled))
        painter->fillRect(option->rect, hoverFill(option->palette));

    // One copy of the option serves both the indicator and the label; only its rect is changed
    // between the two.
    QStyleOptionButton part = *button;
    if (button->icon.isNull()) {
        part.rect = proxy()->subElementRect(radio ? SE_RadioButtonIndicator : SE_CheckBoxIndicator, button, widget);
        drawPrimitive(radio ? PE_IndicatorRadioButton : PE_IndicatorCheckBox, &part, painter, widget);
    } else {
        // With an icon, the icon's on and off pixmaps stand for the indicator.
        const int alignment = visualAlignment(option->direction, Qt::AlignLeft | Qt::AlignVCenter);
        // The icon sits left-aligned, mirrored in right-to-left layouts, and vertically centred.
        // Its On or Off pixmap follows the checked state.
        proxy()->drawItemPixmap(painter, option->rect, alignment,
                                iconPixmap(button->icon, button->iconSize, painter, iconMode(option),
                                           iconState(option)));
    }
    part.rect = proxy()->subElementRect(radio ? SE_RadioButtonContents : SE_CheckBoxContents, button, widget);
    // The label goes through this style's drawControl, which routes CE_CheckBoxLabel and
    // CE_RadioButtonLabel to drawCheckOrRadioLabel.
    drawControl(radio ? CE_RadioButtonLabel : CE_CheckBoxLabel, &part, painter, widget);

    if (option->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        focus.rect = proxy()->subElementRect(radio ? SE_RadioButtonFocusRect : SE_CheckBoxFocusRect, button, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

// Draws the text of a check box or radio button, left-aligned and vertically centred, mirrored in
// right-to-left layouts.
void kqStyle::drawCheckOrRadioLabel(bool radio, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!button) return;
    int alignment = visualAlignment(option->direction, Qt::AlignLeft | Qt::AlignVCenter);
    if (hidesMnemonics(option, widget)) alignment |= Qt::TextHideMnemonic;
    // Only check boxes get the search colour, and it is filled before the text so the text stays
    // on top. An empty label still gets the fill.
    if (!radio && carriesSearchColor(widget)) painter->fillRect(option->rect, searchColor);
    if (!button->text.isEmpty())
        proxy()->drawItemText(painter, option->rect, alignment | Qt::TextShowMnemonic, option->palette,
                              option->state & State_Enabled, button->text, QPalette::WindowText);
}

void kqStyle::drawHeaderSection(const QStyleOption* option, QPainter* painter) const {
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (!header) return;
    // Position and orientation are appended as numbers, so each combination has its own cached
    // image.
    const QString key = cacheKeyFor(QStringLiteral("headersection"), option, option->rect.size()) +
                        QStringLiteral("-%1-%2").arg(int(header->position)).arg(int(header->orientation));
    const QColor line = lineShadow(option->palette);
    const bool horizontal = header->orientation == Qt::Horizontal;
    const bool last = header->position == QStyleOptionHeader::End;
    painter->save();
    // Sections are plain: a separator at the right of a column, below a row but the last.
    drawCached(painter, key, option->rect, [&](QPainter* target, const QRect& r) {
        // Coordinates are relative to the cached rect r. Horizontal headers draw a vertical line
        // in the last column from y 3 to height-4 for every section, the last included.
        target->setPen(line);
        if (horizontal)
            target->drawLine(r.width() - 1, 3, r.width() - 1, r.height() - 4);
        else if (!last)
            target->drawLine(3, r.height() - 2, r.width() - 4, r.height() - 2);
    });
    painter->restore();
}

// Draws the size grip as four diagonal line pairs inside the largest square that fits in the rect.
void kqStyle::drawSizeGrip(const QStyleOption* option, QPainter* painter) const {
    const QRect& r = option->rect;
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // s, the shorter side, sets the square's size.
    const int s = qMin(w, h);
    const QPen light(option->palette.light().color(), 1);
    const QPen deep(deepColor(option->palette).lighter(120), 1);

    painter->save();
    // The translation moves the square to the bottom of a tall rect or to the right of a wide one.
    if (w < h)
        painter->translate(0, h - w);
    else
        painter->translate(w - h, 0);
    // Four diagonal pairs of a light and a deep line, 4 pixels apart.
    if (option->direction == Qt::RightToLeft) {
        // Right to left mirrors the pairs: sx starts at x + s and steps back by four, so the lines
        // slope the other way.
        for (int sx = x + s, sy = y, i = 0; i < 4; ++i, sx -= 4, sy += 4) {
            painter->setPen(light);
            painter->drawLine(x, sy - 1, sx + 1, s);
            painter->setPen(deep);
            painter->drawLine(x, sy, sx, s);
        }
    } else {
        // With x = y = 0 and s = 16, the deep lines run (0,16)-(16,0), (4,16)-(16,4),
        // (8,16)-(16,8) and (12,16)-(16,12). Each light line lies one pixel up and left of its
        // deep line.
        for (int sx = x, sy = y, i = 0; i < 4; ++i, sx += 4, sy += 4) {
            painter->setPen(light);
            painter->drawLine(sx - 1, s, s, sy - 1);
            painter->setPen(deep);
            painter->drawLine(sx, s, s, sy);
        }
    }
    painter->restore();
}

void kqStyle::drawSplitterHandle(const QStyleOption* option, QPainter* painter) const {
    // The extent is the handle's thickness: its width when the state is horizontal, its height
    // otherwise.
    const int extent = (option->state & State_Horizontal) ? option->rect.width() : option->rect.height();
    // A handle thicker than five pixels takes the base colour and a thinner one a fixed colour.
    // Hovering over an enabled handle overrides both with a second fixed colour.
    QColor fill = extent > 5 ? option->palette.base().color() : QColor(0x66, 0x66, 0x66);
    if ((option->state & State_MouseOver) && (option->state & State_Enabled)) fill = QColor(0xCC, 0xCC, 0xCC);
    painter->save();
    painter->fillRect(option->rect, fill);
    painter->restore();
}

// Draws a dock-widget title as an outlined box with centred, elided text, rotated to read bottom
// to top for vertical title bars.
void kqStyle::drawDockWidgetTitle(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const auto* dock = qstyleoption_cast<const QStyleOptionDockWidget*>(option);
    if (!dock) return;
    const bool vertical = dock->verticalTitleBar;
    const QRect& rect = option->rect;
    QRect title = proxy()->subElementRect(SE_DockWidgetTitleBarText, option, widget);

    painter->save();
    painter->setPen(lineShadow(option->palette));
    // The outline is inset 3 and 4 pixels across the bar's thickness and one pixel along it.
    painter->drawRect(vertical ? rect.adjusted(3, 1, -4, -1) : rect.adjusted(1, 3, -1, -4));
    if (vertical) {
        // The title reads from bottom to top: lay it out in a rotated frame.
        const QRect r(rect.topLeft(), QSize(rect.height(), rect.width()));
        // The title rect is moved into the rotated frame. Its new x is the title's distance from
        // the rect's bottom, its new y is its offset from the rect's left, and its width and
        // height are swapped.
        title = QRect(r.left() + rect.bottom() - title.bottom(), r.top() + title.left() - rect.left(),
                      title.height(), title.width());
        // Translating, rotating by -90 and translating back lets anything drawn in r appear in the
        // rect, turned to read upward.
        painter->translate(r.left(), r.top() + r.width());
        painter->rotate(-90);
        painter->translate(-r.left(), -r.top());
    }
    if (!dock->title.isEmpty()) {
        // The title is elided on the right to the title rect's width, which after rotation is the
        // bar's length.
        const QString text = painter->fontMetrics().elidedText(dock->title, Qt::ElideRight, title.width());
        proxy()->drawItemText(painter, title, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              option->palette, option->state & State_Enabled, text, QPalette::WindowText);
    }
    painter->restore();
}

void kqStyle::drawComboBoxLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const {
    const auto* comboBox = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!comboBox) return;
    painter->save();
    painter->setPen(QPen(option->palette.text(), 0));
    // Non-editable combo boxes and editable ones without an icon are left entirely to
    // windowsStyle().
    if (!comboBox->editable || comboBox->currentIcon.isNull()) {
        windowsStyle().drawControl(CE_ComboBoxLabel, option, painter, widget);
        painter->restore();
        return;
    }
    // An editable combo box shows its icon on a base-coloured field; its line edit shows the text.
    const bool leftToRight = option->direction == Qt::LeftToRight;
    // The edit field is inset two pixels at top, bottom and leading side.
    const QRect edit = proxy()->subControlRect(CC_ComboBox, comboBox, SC_ComboBoxEditField, widget)
                           .adjusted(leftToRight ? 2 : 0, 2, leftToRight ? 0 : -2, -2);
    // A second, nested save holds the clip; the two restores below undo it and the first save in
    // turn.
    painter->save();
    painter->setClipRect(edit);
    // The icon area is as wide as the icon plus five pixels and as tall as the field, on the
    // leading side. It is filled with the base colour so the icon sits on the field's background.
    const QRect iconRect = alignedRect(option->direction, Qt::AlignLeft | Qt::AlignVCenter,
                                       QSize(comboBox->iconSize.width() + 5, edit.height()), edit);
    painter->fillRect(iconRect, option->palette.base());
    // The icon is always taken in its Off state.
    const QPixmap pixmap = iconPixmap(comboBox->currentIcon, comboBox->iconSize, painter, iconMode(option), QIcon::Off);
    proxy()->drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);
    painter->restore();
    painter->restore();
}

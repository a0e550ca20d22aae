// The style's construction and mode, its palettes, metrics, sizes, rectangles, hint,
// icons and the user-interface font. Its drawing is in the kqStyle*.cpp files beside.

#include "kqStyle.h"

#include "kqStyleImages.h"
#include "kqStylePalettes.h"
#include "kqStyleShared.h"
#include "kqWindowsStyleBridge.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace {

int defaultFontSize = 8;
kqStyle::TableColorsSwitch tableColorsLight = nullptr;
kqStyle::TableColorsSwitch tableColorsDark = nullptr;

void switchTableColors(kqStyle::TableColorsSwitch colorSwitch) {
    if (colorSwitch) colorSwitch();
}

// The contents this style draws itself, most of them the way of the "Windows" style, and
// therefore measures that way. The base style draws and lays out everything else (menus and
// their items, group boxes, tool buttons, rounded tabs, ...) and measures it too: measured
// the Windows way, a menu item is narrower than the base draws it, and its text is elided.
bool drawnByThisStyle(QStyle::ContentsType type, const QStyleOption* option) {
    switch (type) {
    case QStyle::CT_PushButton:
    case QStyle::CT_CheckBox:
    case QStyle::CT_RadioButton:
    case QStyle::CT_LineEdit:
    case QStyle::CT_SpinBox:
    case QStyle::CT_ComboBox:
    case QStyle::CT_HeaderSection:
    case QStyle::CT_ScrollBar:
    case QStyle::CT_SizeGrip:
    case QStyle::CT_Splitter:
        return true;
    case QStyle::CT_TabBarTab: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        return tab && !isRoundedTab(tab->shape);
    }
    default:
        return false;
    }
}

}  // namespace

kqStyle::kqStyle(bool dark, bool easter, bool viola)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      styleDark(dark),
      styleEaster(easter),
      styleViola(viola),
      searchColor(0, 128, 0, 128),
      windowsBridge(std::make_unique<kqWindowsStyleBridge>(*this)) {
    QApplication::setPalette(kqStyle::standardPalette());
}

kqStyle::~kqStyle() = default;

kqStyle* kqStyle::install(bool dark, bool easter, bool viola) {
    auto* style = new kqStyle(dark, easter, viola);
    QApplication::setStyle(style);
    return style;
}

void kqStyle::setTableColorSwitches(TableColorsSwitch light, TableColorsSwitch dark) {
    tableColorsLight = light;
    tableColorsDark = dark;
}

void kqStyle::setFontSizeDefault(int pointSize) { defaultFontSize = pointSize <= 4 ? 4 : pointSize; }

int kqStyle::fontSizeDefault() { return defaultFontSize; }

void kqStyle::applyWidgetFont(QWidget* widget) {
    if (!widget) return;
    QFont font;
    font.setPointSize(defaultFontSize);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    widget->setFont(font);
}

QColor kqStyle::errorColor() const {
    if (styleDark) return QColor::fromRgb(kqStylePalettes::darkErrorColor);
    if (styleEaster) return QColor::fromRgb(kqStylePalettes::easterErrorColor);
    if (styleViola) return QColor::fromRgb(kqStylePalettes::violaErrorColor);
    return QColor::fromRgb(kqStylePalettes::defaultErrorColor);
}

QColor kqStyle::errorColorFor(const QWidget* widget) {
    const auto* style = qobject_cast<const kqStyle*>(widget ? widget->style() : QApplication::style());
    return style ? style->errorColor() : QColor(Qt::red);
}

const QStyle& kqStyle::windowsStyle() const { return windowsBridge->windows(); }

QPalette kqStyle::standardPalette() const {
    // Every build starts from the application palette in force, so roles a mode leaves
    // alone (tool tips, and highlight and links in the viola mode) stay as they were.
    switchTableColors(tableColorsLight);
    if (styleDark) {
        switchTableColors(tableColorsDark);
        return kqStylePalettes::darkPalette(QApplication::palette());
    }
    if (styleEaster) return kqStylePalettes::easterPalette(QApplication::palette());
    if (styleViola) return kqStylePalettes::violaPalette(QApplication::palette());
    return kqStylePalettes::defaultPalette(QApplication::palette());
}

int kqStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ButtonMargin:
    case PM_DockWidgetFrameWidth:
    case PM_TabBarTabShiftHorizontal:
    case PM_DockWidgetTitleMargin:
        return 0;
    case PM_DefaultFrameWidth:
        return 1;
    case PM_ScrollBarExtent:
        return 13;
    case PM_DockWidgetSeparatorExtent:
    case PM_TabBarTabOverlap:
    case PM_DockWidgetTitleBarButtonMargin:
        return 3;
    case PM_SplitterWidth:
    case PM_TabBarTabShiftVertical:
        return 2;
    case PM_TabBarTabVSpace: {
        const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
        if (tab && isRoundedTab(tab->shape)) return 8;
        if (tab && (tab->shape == QTabBar::TriangularWest || tab->shape == QTabBar::TriangularEast)) return 3;
        return 2;
    }
    case PM_TabBarBaseHeight:
    case PM_TabBarBaseOverlap: {
        const int frameWidth = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        if (frameWidth != -1) return frameWidth;
        break;
    }
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize kqStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                const QWidget* widget) const {
    if (type == CT_PushButton) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const int margin = pixelMetric(PM_ButtonMargin, option, widget);
            const int frame = 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
            // The frame in height too: the label is drawn inside it, and a text as high as
            // the button would lose its top and bottom rows.
            QSize size(contentsSize.width() + margin + frame + 6, contentsSize.height() + margin + frame);
            if (button->features & QStyleOptionButton::AutoDefaultButton) {
                const int indicator = 2 * pixelMetric(PM_ButtonDefaultIndicator, option, widget);
                size += QSize(indicator, indicator);
            }
            size.setHeight(qMax(size.height(), 17));
            return size;
        }
    } else if (type == CT_CheckBox) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QSize size = contentsSize;
            size.rwidth() += proxy()->pixelMetric(PM_IndicatorWidth, option, widget);
            if (!button->icon.isNull() || !button->text.isEmpty())
                size.rwidth() += proxy()->pixelMetric(PM_CheckBoxLabelSpacing, option, widget) + 4;
            size.setHeight(qMax(size.height(), proxy()->pixelMetric(PM_IndicatorHeight, option, widget)));
            return size;
        }
    } else if (type == CT_LineEdit) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option))
            return contentsSize + QSize(frame->lineWidth, frame->lineWidth);
    }
    // What this style draws measures as under the "Windows" style, the style the farm's own
    // look grew from, so the dialogs keep their layout.
    if (drawnByThisStyle(type, option)) return windowsStyle().sizeFromContents(type, option, contentsSize, widget);
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

QRect kqStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                              const QWidget* widget) const {
    // The scroll bar is drawn here (drawScrollBar) on the plain layout of arrows, groove and
    // slider, whatever the base style lays out for its own look.
    if (control == CC_ScrollBar) return QCommonStyle::subControlRect(control, option, subControl, widget);
    if (control != CC_SpinBox) return QProxyStyle::subControlRect(control, option, subControl, widget);

    // The spin box is drawn by this style too: its parts other than the buttons and the
    // edit field, and a spin box without its option, also take the plain layout.
    const auto* spinBox = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    if (!spinBox) return QCommonStyle::subControlRect(control, option, subControl, widget);
    const QRect& box = spinBox->rect;
    const bool noButtons = spinBox->buttonSymbols == QAbstractSpinBox::NoButtons;
    const int half = box.height() / 2;
    QRect rect;
    switch (subControl) {
    case SC_SpinBoxUp:
        if (noButtons) return QRect();
        rect = QRect(QPoint(box.right() - 16, box.top()), QPoint(box.right(), box.top() + half));
        break;
    case SC_SpinBoxDown:
        if (noButtons) return QRect();
        rect = QRect(QPoint(box.right() - 16, box.top() + half), box.bottomRight());
        break;
    case SC_SpinBoxEditField:
        rect = box;
        if (!noButtons) rect.setRight(rect.right() - 16);
        rect.adjust(2, 2, -2, -2);
        break;
    default:
        return QCommonStyle::subControlRect(control, option, subControl, widget);
    }
    return visualRect(spinBox->direction, box, rect);
}

int kqStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const {
    if (hint == SH_DockWidget_ButtonsHaveFrame) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon kqStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const {
    switch (standardIcon) {
    case SP_TitleBarCloseButton:
    case SP_DockWidgetCloseButton:
        return QIcon(QPixmap::fromImage(kqStyleImages::closeImage()));
    case SP_TitleBarNormalButton:
    case SP_DialogCancelButton:
        return QIcon(QPixmap::fromImage(kqStyleImages::restoreImage()));
    default:
        return QIcon(QProxyStyle::standardPixmap(standardIcon, option, widget));
    }
}

bool kqStyle::hidesMnemonics(const QStyleOption* option, const QWidget* widget) const {
    return styleHint(SH_UnderlineShortcut, option, widget) == 0;
}

#pragma once
// The application style of the farm programs: Qt's Fusion look with four colour modes
// (default grey, dark, viola, easter), metrics and icons of its own, and its own drawing
// of buttons, check boxes, radio buttons, line edits, group boxes, header sections,
// splitters, dock-widget titles, size grips, combo boxes, scroll bars and spin boxes.
// Widgets that carry the dynamic property "_SEARCH_COLOR_" get a green highlight behind
// their labels, frames and group-box titles.

#include <QColor>
#include <QProxyStyle>
#include <memory>

class QStyleOptionComboBox;
class QStyleOptionSpinBox;
class QWidget;
class kqWindowsStyleBridge;

class kqStyle : public QProxyStyle {
    Q_OBJECT

public:
    // The mode is fixed for the life of the style: dark wins over easter, easter over
    // viola, and none of them gives the default grey. The constructor makes the mode's
    // palette the application palette; a QApplication must exist.
    kqStyle(bool dark, bool easter, bool viola);
    ~kqStyle() override;

    // Creates the style of that mode and makes it the application style; the
    // application owns it from then on and deletes it with the next style set.
    static kqStyle* install(bool dark, bool easter, bool viola);

    // Functions that switch the job-table colours of the shared library; every palette
    // build calls the light one, and the dark palette then the dark one. Unset ones
    // (the default) are skipped.
    using TableColorsSwitch = void (*)();
    static void setTableColorSwitches(TableColorsSwitch light, TableColorsSwitch dark);

    // Point size of the user-interface font (8 until set); 4 or less becomes 4.
    static void setFontSizeDefault(int pointSize);
    static int fontSizeDefault();
    // Gives the widget a plain font of the default size; nothing for a null widget.
    static void applyWidgetFont(QWidget* widget);

    // The colour of error marks (a failed step, a failed count) in this style's mode.
    QColor errorColor() const;
    // The error colour of the widget's style; red under another style.
    static QColor errorColorFor(const QWidget* widget);

    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Qt's "Windows" style, for the few things drawn or measured its way.
    const QStyle& windowsStyle() const;

    // Primitives.
    void drawButtonPanel(const QString& keyText, bool sunken, bool hover, const QStyleOption* option,
                         QPainter* painter) const;
    void paintButtonPanel(QPainter* painter, const QRect& r, bool sunken, bool hover, const QPalette& palette) const;
    void drawLineEditPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawCheckBoxIndicator(const QStyleOption* option, QPainter* painter) const;
    void drawRadioButtonIndicator(const QStyleOption* option, QPainter* painter) const;
    void drawBranchIndicator(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawGroupBoxFrame(const QStyleOption* option, QPainter* painter) const;

    // Control elements.
    void drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawCheckOrRadioButton(bool radio, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const;
    void drawCheckOrRadioLabel(bool radio, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const;
    void drawHeaderSection(const QStyleOption* option, QPainter* painter) const;
    void drawSizeGrip(const QStyleOption* option, QPainter* painter) const;
    void drawSplitterHandle(const QStyleOption* option, QPainter* painter) const;
    void drawDockWidgetTitle(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawComboBoxLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;

    // Complex controls.
    void drawSpinBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawSpinEditPanel(QPainter* painter, const QStyleOptionSpinBox& spinBox, const QRect& rect,
                           const QWidget* widget) const;
    void drawComboBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void paintComboBox(QPainter* painter, const QStyleOptionComboBox& comboBox, const QWidget* widget) const;
    void drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawGroupBox(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;

    bool hidesMnemonics(const QStyleOption* option, const QWidget* widget) const;

    bool styleDark;
    bool styleEaster;
    bool styleViola;
    // Half-transparent green behind the labels of widgets marked "_SEARCH_COLOR_".
    QColor searchColor;
    std::unique_ptr<kqWindowsStyleBridge> windowsBridge;
};

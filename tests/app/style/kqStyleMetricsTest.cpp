// The style's pixel metrics, content sizes, sub-control rectangles and style hint, asked
// with hand-made options.

#include "kqStyleTesting.h"

#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Each test gets a fresh default-mode style, made in SetUp and deleted with the fixture.
class StyleMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { style = makeStyle(StyleMode::Default); }
    std::unique_ptr<kqStyle> style;
};

TEST_F(StyleMetricsTest, PixelMetricsOfItsOwn) {
    // Values expected for the metrics the style sets itself, each asked with no option.
    const std::pair<QStyle::PixelMetric, int> metrics[] = {
        {QStyle::PM_ButtonMargin, 0},
        {QStyle::PM_DockWidgetFrameWidth, 0},
        {QStyle::PM_TabBarTabShiftHorizontal, 0},
        {QStyle::PM_DockWidgetTitleMargin, 0},
        {QStyle::PM_DefaultFrameWidth, 1},
        {QStyle::PM_ScrollBarExtent, 13},
        {QStyle::PM_DockWidgetSeparatorExtent, 3},
        {QStyle::PM_TabBarTabOverlap, 3},
        {QStyle::PM_DockWidgetTitleBarButtonMargin, 3},
        {QStyle::PM_SplitterWidth, 2},
        {QStyle::PM_TabBarTabShiftVertical, 2},
        {QStyle::PM_TabBarBaseHeight, 1},
        {QStyle::PM_TabBarBaseOverlap, 1},
    };
    // The metric's number goes into the failure message to show which entry failed.
    for (const auto& [metric, value] : metrics) EXPECT_EQ(style->pixelMetric(metric), value) << int(metric);
    // Anything else is Fusion's.
    const auto fusion = std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"));
    EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorWidth), fusion->pixelMetric(QStyle::PM_IndicatorWidth));
}

TEST_F(StyleMetricsTest, TabVerticalSpaceByShape) {
    // Rounded shapes expect 8, triangular west and east 3, and triangular north and south 2.
    const std::pair<QTabBar::Shape, int> shapes[] = {
        {QTabBar::RoundedNorth, 8},    {QTabBar::RoundedSouth, 8},    {QTabBar::RoundedWest, 8},
        {QTabBar::RoundedEast, 8},     {QTabBar::TriangularWest, 3},  {QTabBar::TriangularEast, 3},
        {QTabBar::TriangularNorth, 2}, {QTabBar::TriangularSouth, 2},
    };
    for (const auto& [shape, space] : shapes) {
        QStyleOptionTab tab;
        tab.shape = shape;
        EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace, &tab), space) << int(shape);
    }
    // With no option, or with an option that is not a QStyleOptionTab, the expected space is 2,
    // the same as for triangular north and south.
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace), 2);
    QStyleOption notATab;
    EXPECT_EQ(style->pixelMetric(QStyle::PM_TabBarTabVSpace, &notATab), 2);
}

TEST_F(StyleMetricsTest, PushButtonSize) {
    // The default-indicator width is read from the style, so the auto-default case follows
    // whatever the style reports.
    const int indicator = style->pixelMetric(QStyle::PM_ButtonDefaultIndicator);
    struct Case {
        QSize contents;
        bool autoDefault;
        QSize size;
    };
    // Width: contents + margin 0 + 2 × frame width 1 + 6; height: contents + margin + 2 ×
    // frame width, at least 17.
    const Case cases[] = {
        {{10, 5}, false, {18, 17}},
        {{40, 30}, false, {48, 32}},
        {{40, 30}, true, {48 + 2 * indicator, 32 + 2 * indicator}},
    };
    // Traced: {10, 5} gives width 10 + 0 + 2 + 6 = 18 and height 5 + 0 + 2 = 7, raised to 17; {40,
    // 30} gives 48 × 32, and auto-default adds the indicator on each side.
    for (const Case& c : cases) {
        QStyleOptionButton button;
        if (c.autoDefault) button.features = QStyleOptionButton::AutoDefaultButton;
        EXPECT_EQ(style->sizeFromContents(QStyle::CT_PushButton, &button, c.contents), c.size) << c.autoDefault;
    }
}

// With no text and no icon the height is the indicator height, not the contents' 2. With text the
// width gains the label spacing plus 4, and the contents height of 40 is kept.
TEST_F(StyleMetricsTest, CheckBoxSizeMakesRoomForIndicatorAndLabel) {
    const int indicatorWidth = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const int indicatorHeight = style->pixelMetric(QStyle::PM_IndicatorHeight);
    const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    QStyleOptionButton bare;
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_CheckBox, &bare, QSize(20, 2)),
              QSize(20 + indicatorWidth, indicatorHeight));
    QStyleOptionButton labelled;
    labelled.text = "Emulate";
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_CheckBox, &labelled, QSize(20, 40)),
              QSize(20 + indicatorWidth + spacing + 4, 40));
    // An icon without text also adds the spacing plus 4; only the width is checked.
    QStyleOptionButton withIcon;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    withIcon.icon = QIcon(pixmap);
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_CheckBox, &withIcon, QSize(20, 2)).width(),
              20 + indicatorWidth + spacing + 4);
}

// Each dimension grows by the line width once, not twice: 50 × 10 with line width 3 gives 53 × 13.
TEST_F(StyleMetricsTest, LineEditGrowsByItsLineWidth) {
    QStyleOptionFrame frame;
    frame.lineWidth = 3;
    EXPECT_EQ(style->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(50, 10)), QSize(53, 13));
}

TEST_F(StyleMetricsTest, SpinBoxRectangles) {
    struct Case {
        Qt::LayoutDirection direction;
        QAbstractSpinBox::ButtonSymbols symbols;
        QRect up, down, edit;
    };
    // A 60 × 21 spin box: buttons 17 wide, half (10) + 1 high; the field inset by 2.
    const Case cases[] = {
        {Qt::LeftToRight, QAbstractSpinBox::UpDownArrows, {43, 0, 17, 11}, {43, 10, 17, 11}, {2, 2, 40, 17}},
        {Qt::RightToLeft, QAbstractSpinBox::UpDownArrows, {0, 0, 17, 11}, {0, 10, 17, 11}, {18, 2, 40, 17}},
        {Qt::LeftToRight, QAbstractSpinBox::PlusMinus, {43, 0, 17, 11}, {43, 10, 17, 11}, {2, 2, 40, 17}},
        {Qt::LeftToRight, QAbstractSpinBox::NoButtons, {}, {}, {2, 2, 56, 17}},
    };
    // Traced for left to right: the buttons start at x 60 − 17 = 43; up covers rows 0 to 10 and
    // down starts at row 10, so the two share a row. The field runs from x 2 to 41, 17 high. Right
    // to left moves the buttons to x 0 and the field to x 18. Plus-minus gives the same rectangles
    // as arrows, and with no buttons both button rectangles are empty and the field is 60 − 4 = 56
    // wide.
    for (const Case& c : cases) {
        QStyleOptionSpinBox spinBox;
        spinBox.rect = QRect(0, 0, 60, 21);
        spinBox.direction = c.direction;
        spinBox.buttonSymbols = c.symbols;
        const auto rect = [&](QStyle::SubControl sc) {
            return style->subControlRect(QStyle::CC_SpinBox, &spinBox, sc);
        };
        EXPECT_EQ(rect(QStyle::SC_SpinBoxUp), c.up) << int(c.direction) << int(c.symbols);
        EXPECT_EQ(rect(QStyle::SC_SpinBoxDown), c.down) << int(c.direction) << int(c.symbols);
        EXPECT_EQ(rect(QStyle::SC_SpinBoxEditField), c.edit) << int(c.direction) << int(c.symbols);
    }
}

// On a 100 × 13 horizontal bar the arrow buttons are squares of the 13-pixel extent at each end,
// and the groove fills the 100 − 2 × 13 = 74 pixels between them.
TEST_F(StyleMetricsTest, ScrollBarHasTheCommonLayoutWithItsExtent) {
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, 100, 13);
    bar.orientation = Qt::Horizontal;
    bar.state = QStyle::State_Horizontal | QStyle::State_Enabled;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.pageStep = 10;
    const auto rect = [&](QStyle::SubControl sc) { return style->subControlRect(QStyle::CC_ScrollBar, &bar, sc); };
    EXPECT_EQ(rect(QStyle::SC_ScrollBarSubLine), QRect(0, 0, 13, 13));
    EXPECT_EQ(rect(QStyle::SC_ScrollBarAddLine), QRect(87, 0, 13, 13));
    EXPECT_EQ(rect(QStyle::SC_ScrollBarGroove), QRect(13, 0, 74, 13));
}

// Zero means the dock-widget title-bar buttons are expected to have no frame.
TEST_F(StyleMetricsTest, DockWidgetTitleButtonsHaveNoFrame) {
    EXPECT_EQ(style->styleHint(QStyle::SH_DockWidget_ButtonsHaveFrame), 0);
}

}  // namespace

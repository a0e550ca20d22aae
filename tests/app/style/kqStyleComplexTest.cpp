// Complex controls the style draws itself, probed at fixed pixels: spin boxes, combo
// boxes, scroll bars and group boxes.

#include "kqStyleShared.h"
#include "kqStyleTesting.h"

#include <QGroupBox>
#include <QPainter>
#include <QPixmapCache>

namespace {

// A 60 × 21 spin box: up button (43, 0, 17, 11) centred at (51, 5), down button
// (43, 10, 17, 11) centred at (51, 15), edit field (2, 2, 40, 17).
class SpinBoxTest : public StyleDrawingTest {
protected:
    // SC_All asks for every sub-control, so a test that wants fewer narrows subControls after this
    // call.
    QStyleOptionSpinBox spinBox(QAbstractSpinBox::ButtonSymbols symbols, QStyle::State state = QStyle::State_Enabled) {
        auto made = option<QStyleOptionSpinBox>(60, 21, state);
        made.buttonSymbols = symbols;
        made.subControls = QStyle::SC_All;
        return made;
    }
    // Each call draws a fresh image through the shared helper, so several drawings in one test do
    // not affect each other.
    QImage drawn(const QStyleOptionSpinBox& box) { return drawnComplexControl(*style, QStyle::CC_SpinBox, box); }
};

TEST_F(SpinBoxTest, ArrowsSitInUnfilledButtons) {
    const QImage image = drawn(spinBox(QAbstractSpinBox::UpDownArrows));
    const char* ink = "#333333";
    // The up arrow is 7 pixels wide at its base: row 6 runs from x 48 to 54, so x 47 is empty. Its
    // tip is at (51, 3), above the up button's centre at (51, 5).
    EXPECT_EQ(pixelAt(image, 51, 3), ink);  // tip of the up arrow
    EXPECT_EQ(pixelAt(image, 48, 6), ink);
    EXPECT_EQ(pixelAt(image, 54, 6), ink);
    EXPECT_EQ(pixelAt(image, 47, 6), "transparent");
    EXPECT_EQ(pixelAt(image, 48, 14), ink);  // base row of the down arrow
    EXPECT_EQ(pixelAt(image, 51, 17), ink);  // its tip
    EXPECT_EQ(pixelAt(image, 50, 17), "transparent");
    // The buttons' faces are left transparent and only their symbols are inked.
    EXPECT_EQ(pixelAt(image, 57, 7), "transparent");  // the buttons' faces
    EXPECT_EQ(pixelAt(image, 57, 13), "transparent");
    // x 43 is the buttons' left edge; the outline there is drawn at about 0.4 alpha rather than
    // opaque.
    EXPECT_NEAR(image.pixelColor(43, 10).alphaF(), 0.4, 0.01);  // the soft outline left of the buttons
    EXPECT_EQ(pixelAt(image, 20, 10), "#D6D6D6");  // the field
}

TEST_F(SpinBoxTest, PressedButtonMovesItsSymbol) {
    auto pressed = spinBox(QAbstractSpinBox::UpDownArrows, QStyle::State_Enabled | QStyle::State_Sunken);
    // Sunken together with activeSubControls marks the up button as pressed.
    pressed.activeSubControls = QStyle::SC_SpinBoxUp;
    QImage image = drawn(pressed);
    // The pressed symbol shifts one pixel right and one down, so the tip moves from (51, 3) to
    // (52, 4).
    EXPECT_EQ(pixelAt(image, 52, 4), "#333333");
    EXPECT_EQ(pixelAt(image, 51, 3), "transparent");
    EXPECT_EQ(pixelAt(image, 51, 17), "#333333");  // the down arrow stays
    EXPECT_EQ(pixelAt(image, 57, 7), "transparent");

    // State_On with the down sub-control active moves the minus the same way that Sunken moves an
    // arrow.
    auto plusMinus = spinBox(QAbstractSpinBox::PlusMinus, QStyle::State_Enabled | QStyle::State_On);
    plusMinus.activeSubControls = QStyle::SC_SpinBoxDown;
    image = drawn(plusMinus);
    EXPECT_EQ(pixelAt(image, 51, 3), "#333333");  // the plus, unpressed
    // The plus has an upright at x 51 and a bar across row 5, here probed at x 49.
    EXPECT_EQ(pixelAt(image, 49, 5), "#333333");
    EXPECT_EQ(pixelAt(image, 50, 16), "#333333");  // the minus, moved
    EXPECT_EQ(pixelAt(image, 54, 16), "#333333");
    // The minus sits on row 16, a row below the unmoved position probed at (49, 15).
    EXPECT_EQ(pixelAt(image, 49, 15), "transparent");
    EXPECT_EQ(pixelAt(image, 52, 14), "transparent");  // a minus has no upright
}

TEST_F(SpinBoxTest, OnlyRequestedSymbolsAreDrawn) {
    auto box = spinBox(QAbstractSpinBox::UpDownArrows);
    // The up button is left out of subControls, so its arrow is not drawn while the down arrow is.
    box.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxDown;
    const QImage image = drawn(box);
    EXPECT_EQ(pixelAt(image, 51, 3), "transparent");
    EXPECT_EQ(pixelAt(image, 51, 17), "#333333");
}

TEST_F(SpinBoxTest, WithoutButtonsOnlyTheField) {
    // Without buttons the field fills x 2 to 57 and y 2 to 18; the one-pixel margin and the bottom
    // rows stay empty.
    const QImage image = drawn(spinBox(QAbstractSpinBox::NoButtons));
    EXPECT_EQ(pixelAt(image, 2, 2), "#D6D6D6");
    EXPECT_EQ(pixelAt(image, 57, 18), "#D6D6D6");
    EXPECT_EQ(pixelAt(image, 1, 1), "transparent");
    EXPECT_EQ(pixelAt(image, 58, 10), "transparent");
    EXPECT_EQ(pixelAt(image, 30, 19), "transparent");
}

TEST_F(SpinBoxTest, FocusShowsAHighlightEdgeBesideTheButtons) {
    struct Case {
        Qt::LayoutDirection direction;
        int outer, inner;
    };
    // The right-to-left columns mirror the left-to-right ones about the 60-pixel width: 59 − 42 =
    // 17 and 59 − 41 = 18, beside the buttons' edge at x 43 or 16.
    for (const Case c : {Case{Qt::LeftToRight, 42, 41}, Case{Qt::RightToLeft, 17, 18}}) {
        auto focused = spinBox(QAbstractSpinBox::UpDownArrows, QStyle::State_Enabled | QStyle::State_HasFocus);
        focused.direction = c.direction;
        QImage image = drawn(focused);
        SCOPED_TRACE(int(c.direction));
        // The outer column has the full highlight colour at rows 1 and 19.
        EXPECT_EQ(pixelAt(image, c.outer, 1), "#678DB2");
        EXPECT_EQ(pixelAt(image, c.outer, 19), "#678DB2");
        const QColor inner = image.pixelColor(c.inner, 10);  // highlight at 0.65 over the base
        // The full highlight #678DB2 has blue − red = 178 − 103 = 75, and the grey base has 0; a
        // 0.65 blend gives about 49, so the range from 30 up to but not including 75 accepts the
        // blend and rejects both pure colours.
        EXPECT_GT(inner.blue() - inner.red(), 30);
        EXPECT_LT(inner.blue() - inner.red(), 75);

        auto unfocused = focused;
        unfocused.state = QStyle::State_Enabled;
        image = drawn(unfocused);
        // Without focus the same column shows only the field colour.
        EXPECT_EQ(pixelAt(image, c.outer, 10), "#D6D6D6");
    }
}

TEST_F(SpinBoxTest, RightToLeftMirrorsTheButtons) {
    auto box = spinBox(QAbstractSpinBox::UpDownArrows);
    box.direction = Qt::RightToLeft;
    const QImage image = drawn(box);
    // Right to left the arrows move to x 8, which is 59 − 51, and the soft outline to x 16, which
    // is 59 − 43.
    EXPECT_EQ(pixelAt(image, 8, 3), "#333333");
    EXPECT_EQ(pixelAt(image, 8, 17), "#333333");
    EXPECT_NEAR(image.pixelColor(16, 10).alphaF(), 0.4, 0.01);
    EXPECT_EQ(pixelAt(image, 40, 10), "#D6D6D6");
}

class ComboBoxTest : public StyleDrawingTest {
protected:
    // A 120 × 24 combo box with every sub-control requested; editable changes where the separator
    // is drawn.
    QStyleOptionComboBox comboBox(bool editable, QStyle::State state = QStyle::State_Enabled) {
        auto made = option<QStyleOptionComboBox>(120, 24, state);
        made.editable = editable;
        made.subControls = QStyle::SC_All;
        return made;
    }
    // Probes are placed from the style's own sub-control rectangles rather than from fixed pixels,
    // so they follow its layout.
    QRect rectOf(const QStyleOptionComboBox& box, QStyle::SubControl subControl) {
        return style->subControlRect(QStyle::CC_ComboBox, &box, subControl);
    }
};

TEST_F(ComboBoxTest, FieldSeparatorAndArrow) {
    // Hue −1 makes an achromatic grey of value 107.
    const QColor deep = QColor::fromHsv(-1, 0, 107);
    struct Case {
        bool editable;
        QStyle::State state;
        int separatorOffset;  // from the arrow's left edge
        QColor separator;
    };
    // A plain box in its normal state has its separator one pixel left of the arrow rectangle in
    // #999999 darkened twice. State_On gives the deep grey lightened by 110 instead. An editable
    // box has it on the arrow rectangle's own left edge.
    const Case cases[] = {
        {false, QStyle::State_Enabled, -1, QColor("#999999").darker(110).darker(102)},
        {false, QStyle::State_Enabled | QStyle::State_On, -1, deep.lighter(110)},
        {true, QStyle::State_Enabled, 0, deep.lighter(110)},
    };
    for (const Case& c : cases) {
        const auto box = comboBox(c.editable, c.state);
        const QRect arrow = rectOf(box, QStyle::SC_ComboBoxArrow);
        const QRect edit = rectOf(box, QStyle::SC_ComboBoxEditField);
        const QImage image = drawnComplexControl(*style, QStyle::CC_ComboBox, box);
        SCOPED_TRACE(testing::Message() << "editable " << c.editable << " state " << int(c.state));
        // Integer average of the top and bottom rows, the row through which the separator is
        // probed.
        const int middleY = (arrow.top() + arrow.bottom()) / 2;
        EXPECT_EQ(pixelAt(image, arrow.left() + c.separatorOffset, middleY), colourName(c.separator));
        // Two pixels left of the edit field is still the field colour.
        EXPECT_EQ(pixelAt(image, edit.left() - 2, edit.center().y()), "#D6D6D6");
        // The 7 × 4 arrow in the window-text colour, centred on the arrow button.
        const int x = (arrow.left() + arrow.right()) / 2 - 3, y = middleY - 2;
        EXPECT_EQ(pixelAt(image, x, y), "#333333");
        EXPECT_EQ(pixelAt(image, x + 6, y), "#333333");
        EXPECT_EQ(pixelAt(image, x + 3, y + 3), "#333333");
        // The top row is inked at both ends and the point (x + 3, y + 3) is inked, but the
        // bottom-left corner is not, so the 7 × 4 arrow narrows downward.
        EXPECT_NE(pixelAt(image, x, y + 3), "#333333");
    }
}

TEST_F(ComboBoxTest, SecondDrawingComesFromTheCache) {
    const auto box = comboBox(false);
    // The key is built the same way as the style's: the cache prefix for this option and size,
    // followed by "-enabled@1".
    const QString key = cacheKeyFor("combobox", &box, box.rect.size()) + "-enabled@1";
    drawnComplexControl(*style, QStyle::CC_ComboBox, box);
    QPixmap cached;
    // After the first drawing the picture must already be in QPixmapCache under that key.
    ASSERT_TRUE(QPixmapCache::find(key, &cached));
    QPixmap marker(box.rect.size());
    marker.fill(Qt::magenta);
    // Swapping in a magenta pixmap under the same key shows whether the next drawing reads the
    // cache or paints anew.
    QPixmapCache::insert(key, marker);
    EXPECT_EQ(pixelAt(drawnComplexControl(*style, QStyle::CC_ComboBox, box), 60, 12), "#FF00FF");
    // Removing the marker keeps it out of later tests that draw the same combo box.
    QPixmapCache::remove(key);
}

TEST_F(ComboBoxTest, ModesDoNotShareCachedPictures) {
    const auto box = comboBox(false);
    const QImage light = drawnComplexControl(*style, QStyle::CC_ComboBox, box);
    // If both modes used the same cache key, the dark drawing would come back as the light picture
    // and the two images would be equal.
    const QImage dark = drawnComplexControl(*makeStyle(StyleMode::Dark), QStyle::CC_ComboBox, box);
    EXPECT_NE(light, dark);  // the arrow button's face starts lighter in the dark mode
}

// A scroll bar over a coloured button: hue 0, saturation 80, value 200.
class ScrollBarTest : public StyleDrawingTest {
protected:
    void SetUp() override {
        StyleDrawingTest::SetUp();
        // The base SetUp runs first, so this button colour overrides the shared palette.
        palette.setColor(QPalette::Button, QColor::fromHsv(0, 80, 200));
    }
    QStyleOptionSlider scrollBar(Qt::Orientation orientation, QStyle::State state = QStyle::State_Enabled) {
        const bool horizontal = orientation == Qt::Horizontal;
        // The thickness is 13 pixels either way; State_Horizontal is added only for the horizontal
        // bar.
        auto made = option<QStyleOptionSlider>(horizontal ? 100 : 13, horizontal ? 13 : 100,
                                               state | (horizontal ? QStyle::State_Horizontal : QStyle::State_None));
        made.orientation = orientation;
        made.minimum = 0;
        made.maximum = 100;
        made.pageStep = 20;
        // A range of 0 to 100 with a page of 20 and a position of 50 puts the slider in the middle
        // of the groove, clear of both buttons.
        made.sliderPosition = made.sliderValue = 50;
        made.subControls = QStyle::SC_All;
        return made;
    }
    QRect rectOf(const QStyleOptionSlider& bar, QStyle::SubControl subControl) {
        return style->subControlRect(QStyle::CC_ScrollBar, &bar, subControl);
    }
    // From the button's saturation 80 and value 200: 80 × 2.6 = 208 and 200 × 0.9 = 180.
    const std::string grooveFill = colourName(QColor::fromHsv(0, 208, 180));  // saturation × 2.6, value × 0.9
    // 80 × 3.0 = 240, with value 180 as in the fill.
    const std::string grooveEdge = colourName(QColor::fromHsv(0, 240, 180));  // saturation × 3.0
    const std::string gripDark = colourName(QColor::fromHsv(0, 208, 180).darker(110));
    const std::string button = colourName(QColor::fromHsv(0, 80, 200));
};

TEST_F(ScrollBarTest, HorizontalGrooveGripAndButtons) {
    const auto bar = scrollBar(Qt::Horizontal);
    const QRect groove = rectOf(bar, QStyle::SC_ScrollBarGroove);
    const QRect slider = rectOf(bar, QStyle::SC_ScrollBarSlider);
    // The slider must start more than 4 pixels into the groove, so the probes at groove.left() + 2
    // hit groove rather than slider.
    ASSERT_GT(slider.left(), groove.left() + 4);
    const QImage image = drawnComplexControl(*style, QStyle::CC_ScrollBar, bar);
    // Rows 0 and 12 of the 13-pixel bar are the groove's edges and row 6 is its fill.
    EXPECT_EQ(pixelAt(image, groove.left() + 2, 0), grooveEdge);
    EXPECT_EQ(pixelAt(image, groove.left() + 2, 6), grooveFill);
    EXPECT_EQ(pixelAt(image, groove.left() + 2, 12), grooveEdge);
    // The grip: three dark lines 3 pixels apart around the middle, each with a light one beside it.
    const int middle = slider.center().x();
    for (const int x : {middle - 3, middle, middle + 3}) {
        EXPECT_EQ(pixelAt(image, x, 6), gripDark) << x;
        EXPECT_EQ(pixelAt(image, x + 1, 6), "#FFFFFF") << x;
        // Row 2 is not dark, so the grip lines stop short of the slider's edges.
        EXPECT_NE(pixelAt(image, x, 2), gripDark) << x;
    }
    // The lines are one pixel wide: the column after each dark line is the light one, not dark.
    EXPECT_NE(pixelAt(image, middle - 2, 6), gripDark);
    // Add-line button (87, 0, 13, 13): outline and a button-coloured inside.
    EXPECT_EQ(pixelAt(image, 99, 6), grooveEdge);
    EXPECT_EQ(pixelAt(image, 87, 6), grooveEdge);
    EXPECT_EQ(pixelAt(image, 88, 1), button);
    // (1, 11) is inside the subtract-line button at the left end and has the plain button colour.
    EXPECT_EQ(pixelAt(image, 1, 11), button);
}

TEST_F(ScrollBarTest, VerticalGripLinesLieAcross) {
    const auto bar = scrollBar(Qt::Vertical);
    const QRect slider = rectOf(bar, QStyle::SC_ScrollBarSlider);
    const QImage image = drawnComplexControl(*style, QStyle::CC_ScrollBar, bar);
    const int middle = slider.center().y();
    for (const int y : {middle - 3, middle, middle + 3}) {
        EXPECT_EQ(pixelAt(image, 6, y), gripDark) << y;
        // In the vertical bar the light line lies below each dark one rather than to its right.
        EXPECT_EQ(pixelAt(image, 6, y + 1), "#FFFFFF") << y;
    }
    EXPECT_EQ(pixelAt(image, 6, 99), grooveEdge);  // bottom of the add-line button
}

TEST_F(ScrollBarTest, DisabledButtonsAreOutlinesOnly) {
    const auto bar = scrollBar(Qt::Horizontal, QStyle::State_None);
    const QImage image = drawnComplexControl(*style, QStyle::CC_ScrollBar, bar);
    // Disabled buttons are filled with the window colour, while their outlines keep the groove's
    // edge colour.
    EXPECT_EQ(pixelAt(image, 88, 1), "#AEAEAE");
    EXPECT_EQ(pixelAt(image, 1, 11), "#AEAEAE");
    EXPECT_EQ(pixelAt(image, 99, 6), grooveEdge);
}

TEST_F(ScrollBarTest, OnlyTheRequestedPartsAreDrawn) {
    auto bar = scrollBar(Qt::Horizontal);
    // Only the add-line button is requested, so the groove, the slider and the subtract-line
    // button are left out.
    bar.subControls = QStyle::SC_ScrollBarAddLine;
    const QImage image = drawnComplexControl(*style, QStyle::CC_ScrollBar, bar);
    EXPECT_EQ(pixelAt(image, 88, 1), button);
    EXPECT_EQ(pixelAt(image, 99, 6), grooveEdge);
    EXPECT_EQ(pixelAt(image, 1, 1), "#AEAEAE");  // the window colour under everything
    EXPECT_EQ(pixelAt(image, 0, 6), "#AEAEAE");
    EXPECT_EQ(pixelAt(image, 30, 0), "#AEAEAE");
    EXPECT_EQ(pixelAt(image, 50, 6), "#AEAEAE");
}

class GroupBoxTest : public StyleDrawingTest {
protected:
    QStyleOptionGroupBox groupBox(QStyle::State state = QStyle::State_Enabled) {
        // Only the frame is requested, so the probe at (50, 40) sees the fill and no title.
        auto made = option<QStyleOptionGroupBox>(100, 60, state);
        made.subControls = QStyle::SC_GroupBoxFrame;
        return made;
    }
};

TEST_F(GroupBoxTest, NestedGroupBoxesStepDown) {
    QWidget window;
    QGroupBox outer(&window);
    QGroupBox middle(&outer);
    QGroupBox inner(&middle);
    QGroupBox loose;
    const std::string light = colourName(QColor("#AEAEAE").lighter(115));
    const std::string darkened = colourName(QColor("#AEAEAE").darker(110));
    struct Case {
        const QWidget* widget;
        bool enabled;
        std::string fill;
    };
    // The fill depends on the widget's group-box ancestors: outer has none and is lightened by
    // 115, middle has one and is plain, inner has two and is darkened by 110. A loose box and a
    // null widget are drawn like outer, and a disabled box is darkened whatever its depth.
    const Case cases[] = {
        {&outer, true, light},     {&middle, true, "#AEAEAE"},  {&inner, true, darkened}, {&loose, true, light},
        {nullptr, true, light},    {&outer, false, darkened},   {&middle, false, darkened},
    };
    for (const Case& c : cases) {
        const auto box = groupBox(c.enabled ? QStyle::State_Enabled : QStyle::State_None);
        const QImage image = drawnComplexControl(*style, QStyle::CC_GroupBox, box, c.widget);
        // The trace names which widget was passed, so a failure shows the case.
        EXPECT_EQ(pixelAt(image, 50, 40), c.fill) << (c.widget ? c.widget == &outer   ? "outer"
                                                                 : c.widget == &middle ? "middle"
                                                                 : c.widget == &inner  ? "inner"
                                                                                       : "loose"
                                                               : "none")
                                                  << " enabled " << c.enabled;
    }
}

TEST_F(GroupBoxTest, BoldTitleFontDoublesAFlatFrameLine) {
    auto box = groupBox();
    box.features = QStyleOptionFrame::Flat;
    box.lineWidth = 1;
    const QRect frame = style->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxFrame);
    // The flat frame's edge is the window colour darkened by 178.
    const std::string edge = colourName(QColor("#AEAEAE").darker(178));
    for (const bool bold : {false, true}) {
        // The image is painted directly, rather than through drawnComplexControl, so the painter's
        // font can be made bold before the style draws.
        const QImage image = paintImage(100, 60, [&](QPainter* painter) {
            QFont font = painter->font();
            font.setBold(bold);
            painter->setFont(font);
            style->drawComplexControl(QStyle::CC_GroupBox, &box, painter);
        });
        EXPECT_EQ(pixelAt(image, 50, frame.top()), edge) << bold;
        // With a bold font the second row is also edge-coloured, doubling the line; otherwise it
        // is the window colour lightened by 115.
        EXPECT_EQ(pixelAt(image, 50, frame.top() + 1), bold ? edge : colourName(QColor("#AEAEAE").lighter(115)))
            << bold;
    }
}

TEST_F(GroupBoxTest, MarkedTitleAndTitleCheckBox) {
    QGroupBox marked;
    // The property only needs to exist: an empty string is enough to mark the title.
    marked.setProperty("_SEARCH_COLOR_", QString());
    QGroupBox unmarked;
    auto box = groupBox();
    // A title of one space has no ink, so the pixel at the label's centre shows only what lies
    // behind the text.
    box.text = " ";  // a title without ink
    box.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = style->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel);
    ASSERT_FALSE(label.isEmpty());
    const QPoint probe = label.center();
    QColor title = drawnComplexControl(*style, QStyle::CC_GroupBox, box, &marked).pixelColor(probe);
    // The marked title is tinted green, with green over red by more than 40; the unmarked one
    // stays grey, where green equals red.
    EXPECT_GT(title.green() - title.red(), 40);
    title = drawnComplexControl(*style, QStyle::CC_GroupBox, box, &unmarked).pixelColor(probe);
    EXPECT_EQ(title.green(), title.red());

    box.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect checkBox = style->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxCheckBox);
    const QImage image = drawnComplexControl(*style, QStyle::CC_GroupBox, box);
    // With no widget the check box is drawn by the style itself, and its inside at (left + 2, top
    // + 2) is white.
    EXPECT_EQ(pixelAt(image, checkBox.left() + 2, checkBox.top() + 2), "#FFFFFF");  // the style's own box
}

}  // namespace

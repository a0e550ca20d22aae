// Control elements the style draws itself, probed away from text: splitters, size grips,
// header sections, dock-widget titles, check boxes and radio buttons, the search
// highlight, push-button labels with tall icons and editable combo-box labels.

#include "kqStyleShared.h"
#include "kqStyleTesting.h"

#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <QRadioButton>

namespace {

const char* const searchGreen = "#80008000";  // red 0, green 128, blue 0 at alpha 128

// A square of one colour, so any pixel inside it tells which pixmap was drawn.
QPixmap solidPixmap(const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

class StyleControlsTest : public StyleDrawingTest {
protected:
    // Between the window darkened by 120 and the deep button colour lightened by 130.
    std::string lineShadow() const {
        return colourName(blendColors(QColor("#AEAEAE").darker(120), QColor::fromHsv(-1, 0, 107).lighter(130), 60));
    }
};

TEST_F(StyleControlsTest, SplitterHandleIsBaseWideAndDarkNarrow) {
    using S = QStyle;
    struct Case {
        S::State state;
        QSize size;
        const char* fill;
    };
    // A handle of 6 pixels or more is filled with the base colour and a thinner one with #666666.
    // Hover on an enabled handle gives #CCCCCC at any thickness; on a disabled handle hover has no
    // effect. Without State_Horizontal the height is the thickness that counts.
    const Case cases[] = {
        {S::State_Enabled | S::State_Horizontal, {6, 40}, "#D6D6D6"},
        {S::State_Enabled | S::State_Horizontal, {5, 40}, "#666666"},
        {S::State_Enabled | S::State_Horizontal, {2, 40}, "#666666"},
        {S::State_Enabled, {40, 2}, "#666666"},
        {S::State_Enabled, {40, 6}, "#D6D6D6"},
        {S::State_Enabled | S::State_Horizontal | S::State_MouseOver, {2, 40}, "#CCCCCC"},
        {S::State_Enabled | S::State_Horizontal | S::State_MouseOver, {6, 40}, "#CCCCCC"},
        {S::State_Horizontal | S::State_MouseOver, {2, 40}, "#666666"},
    };
    for (const Case& c : cases) {
        const auto handle = option<QStyleOption>(c.size.width(), c.size.height(), c.state);
        const QImage image = drawnControl(*style, S::CE_Splitter, handle);
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " " << c.size.width() << "x" << c.size.height());
        // Both opposite corners are probed, so the whole rectangle must be filled.
        EXPECT_EQ(pixelAt(image, 0, 0), c.fill);
        EXPECT_EQ(pixelAt(image, c.size.width() - 1, c.size.height() - 1), c.fill);
    }
}

TEST_F(StyleControlsTest, SizeGripIsFourDiagonalLinePairs) {
    const std::string deep = colourName(QColor::fromHsv(-1, 0, 107).lighter(120));
    // Left to right: deep lines where x + y is 16, 20, 24 and 28, light ones a pixel above.
    QImage image = drawnControl(*style, QStyle::CE_SizeGrip, option<QStyleOption>(16, 16));
    EXPECT_EQ(pixelAt(image, 8, 8), deep);
    EXPECT_EQ(pixelAt(image, 8, 7), "#FFFFFF");
    EXPECT_EQ(pixelAt(image, 10, 10), deep);
    EXPECT_EQ(pixelAt(image, 14, 14), deep);
    // (4, 8) has x + y = 12 and (2, 2) has x + y = 4, neither of them on a line.
    EXPECT_EQ(pixelAt(image, 4, 8), "transparent");
    EXPECT_EQ(pixelAt(image, 2, 2), "transparent");

    // A grip higher than wide keeps to its bottom square.
    image = drawnControl(*style, QStyle::CE_SizeGrip, option<QStyleOption>(16, 24));
    // The square starts at y 8 in a 24-pixel-high grip, so (8, 16) lies at (8, 8) within it, where
    // x + y = 16.
    EXPECT_EQ(pixelAt(image, 8, 16), deep);
    EXPECT_EQ(pixelAt(image, 8, 8), "transparent");

    // Right to left the lines lean the other way: deep where y − x is 0, 4, 8 and 12.
    auto mirrored = option<QStyleOption>(16, 16);
    mirrored.direction = Qt::RightToLeft;
    image = drawnControl(*style, QStyle::CE_SizeGrip, mirrored);
    EXPECT_EQ(pixelAt(image, 8, 8), deep);
    // (8, 8) has y − x = 0 and (4, 8) has y − x = 4; the light line still lies one pixel above, at
    // (8, 7).
    EXPECT_EQ(pixelAt(image, 4, 8), deep);
    EXPECT_EQ(pixelAt(image, 8, 7), "#FFFFFF");
}

TEST_F(StyleControlsTest, HeaderSectionIsOnlyASeparatorLine) {
    const std::string line = lineShadow();
    auto column = option<QStyleOptionHeader>(50, 20);
    column.orientation = Qt::Horizontal;
    for (const auto position : {QStyleOptionHeader::Middle, QStyleOptionHeader::End}) {
        column.position = position;
        const QImage image = drawnControl(*style, QStyle::CE_HeaderSection, column);
        // For both positions the horizontal header draws one vertical line in its last column, x
        // 49, from row 3 to row 16, leaving 3 rows clear at top and bottom.
        EXPECT_EQ(pixelAt(image, 49, 3), line) << int(position);
        EXPECT_EQ(pixelAt(image, 49, 16), line) << int(position);
        EXPECT_EQ(pixelAt(image, 49, 2), "transparent") << int(position);
        EXPECT_EQ(pixelAt(image, 49, 17), "transparent") << int(position);
        EXPECT_EQ(pixelAt(image, 25, 10), "transparent") << int(position);  // no fill
    }

    auto row = option<QStyleOptionHeader>(50, 20);
    row.orientation = Qt::Vertical;
    row.position = QStyleOptionHeader::Middle;
    QImage image = drawnControl(*style, QStyle::CE_HeaderSection, row);
    // A vertical header's Middle section instead draws a line across row 18, from x 3 to 46.
    EXPECT_EQ(pixelAt(image, 3, 18), line);
    EXPECT_EQ(pixelAt(image, 46, 18), line);
    EXPECT_EQ(pixelAt(image, 47, 18), "transparent");
    row.position = QStyleOptionHeader::End;
    image = drawnControl(*style, QStyle::CE_HeaderSection, row);
    // The End section of a vertical header draws nothing at all.
    EXPECT_TRUE(isBlank(image));
}

TEST_F(StyleControlsTest, DockWidgetTitleHasAnOutline) {
    const std::string line = lineShadow();
    auto title = option<QStyleOptionDockWidget>(100, 24);
    QImage image = drawnControl(*style, QStyle::CE_DockWidgetTitle, title);
    // The outline is inset: columns 1 and 99, rows 3 and 20. Column 0 and row 2 stay empty.
    EXPECT_EQ(pixelAt(image, 1, 12), line);
    EXPECT_EQ(pixelAt(image, 99, 12), line);
    EXPECT_EQ(pixelAt(image, 50, 3), line);
    EXPECT_EQ(pixelAt(image, 50, 20), line);
    EXPECT_EQ(pixelAt(image, 0, 12), "transparent");
    EXPECT_EQ(pixelAt(image, 50, 2), "transparent");

    auto vertical = option<QStyleOptionDockWidget>(24, 100);
    vertical.verticalTitleBar = true;
    image = drawnControl(*style, QStyle::CE_DockWidgetTitle, vertical);
    // For a vertical title bar the insets are swapped: columns 3 and 20, row 1.
    EXPECT_EQ(pixelAt(image, 3, 50), line);
    EXPECT_EQ(pixelAt(image, 20, 50), line);
    EXPECT_EQ(pixelAt(image, 12, 1), line);
    EXPECT_EQ(pixelAt(image, 2, 50), "transparent");
}

TEST_F(StyleControlsTest, HoveringAnEnabledCheckBoxOrRadioButtonLightensIt) {
    const std::string hover = colourName(QColor("#AEAEAE").lighter(104));
    for (const auto element : {QStyle::CE_CheckBox, QStyle::CE_RadioButton}) {
        const auto hovered = option<QStyleOptionButton>(120, 20, QStyle::State_Enabled | QStyle::State_MouseOver);
        QImage image = drawnControl(*style, element, hovered);
        // The hover fill, the window colour lightened by 104, is probed at x 115, far from the
        // indicator at the left.
        EXPECT_EQ(pixelAt(image, 115, 10), hover) << int(element);
        EXPECT_NE(pixelAt(image, 7, 10), hover) << int(element);  // the indicator

        const auto disabled = option<QStyleOptionButton>(120, 20, QStyle::State_MouseOver);
        image = drawnControl(*style, element, disabled);
        // Without State_Enabled, hovering draws no fill.
        EXPECT_EQ(pixelAt(image, 115, 10), "transparent") << int(element);
    }
}

TEST_F(StyleControlsTest, CheckBoxWithAnIconShowsTheIconForItsState) {
    QIcon icon;
    icon.addPixmap(solidPixmap(Qt::red, 14), QIcon::Normal, QIcon::Off);
    icon.addPixmap(solidPixmap(Qt::blue, 14), QIcon::Normal, QIcon::On);
    for (const bool on : {false, true}) {
        const QStyle::State state = on ? QStyle::State_On : QStyle::State_Off;
        auto box = option<QStyleOptionButton>(120, 20, QStyle::State_Enabled | state);
        box.icon = icon;
        box.iconSize = QSize(14, 14);
        const QImage image = drawnControl(*style, QStyle::CE_CheckBox, box);
        // The 14-pixel icon takes the indicator's place from x 0 to 13, red for Off and blue for
        // On.
        EXPECT_EQ(pixelAt(image, 0, 10), on ? "#0000FF" : "#FF0000");
        EXPECT_EQ(pixelAt(image, 13, 10), on ? "#0000FF" : "#FF0000");
    }
}

TEST_F(StyleControlsTest, SearchColourMarksCheckBoxLabelsAndFramesButNotRadioButtons) {
    QCheckBox marked;
    // True and 1 are used for the other marked widgets, so the value never decides.
    marked.setProperty("_SEARCH_COLOR_", false);  // present counts, whatever the value
    QCheckBox unmarked;
    QRadioButton markedRadio;
    markedRadio.setProperty("_SEARCH_COLOR_", true);
    QFrame markedFrame;
    markedFrame.setProperty("_SEARCH_COLOR_", 1);

    const auto label = option<QStyleOptionButton>(60, 20);
    EXPECT_EQ(pixelAt(drawnControl(*style, QStyle::CE_CheckBoxLabel, label, &marked), 30, 10), searchGreen);
    // An unmarked widget and no widget at all both leave the label blank.
    EXPECT_TRUE(isBlank(drawnControl(*style, QStyle::CE_CheckBoxLabel, label, &unmarked)));
    EXPECT_TRUE(isBlank(drawnControl(*style, QStyle::CE_CheckBoxLabel, label)));
    // The radio-button label ignores the property.
    EXPECT_TRUE(isBlank(drawnControl(*style, QStyle::CE_RadioButtonLabel, label, &markedRadio)));

    auto frame = option<QStyleOptionFrame>(40, 30);
    // NoFrame means no frame lines, so only the search fill can put ink at the centre.
    frame.frameShape = QFrame::NoFrame;
    EXPECT_EQ(pixelAt(drawnControl(*style, QStyle::CE_ShapedFrame, frame, &markedFrame), 20, 15), searchGreen);
    EXPECT_TRUE(isBlank(drawnControl(*style, QStyle::CE_ShapedFrame, frame, &unmarked)));
    // A plain QStyleOption is not a frame option, so the marked frame is left blank.
    EXPECT_TRUE(isBlank(drawnControl(*style, QStyle::CE_ShapedFrame, option<QStyleOption>(40, 30), &markedFrame)));
}

TEST_F(StyleControlsTest, PushButtonCentresAnIconWithRoomToSpare) {
    // Invisible text that still takes its room: the base's label puts the icon beside it.
    QPalette invisibleText = palette;
    invisibleText.setColor(QPalette::ButtonText, Qt::transparent);
    invisibleText.setColor(QPalette::WindowText, Qt::transparent);
    struct Case {
        int iconSize;
        bool centred;
    };
    // A 30-pixel high button: 16 + 12 < 30 takes the style's label, 18 + 12 and 24 + 12 do not.
    for (const Case c : {Case{16, true}, Case{18, false}, Case{24, false}}) {
        auto button = option<QStyleOptionButton>(100, 30);
        button.palette = invisibleText;
        button.text = "WWWWWWWW";
        button.icon = QIcon(solidPixmap(Qt::red, c.iconSize));
        button.iconSize = QSize(c.iconSize, c.iconSize);
        const QImage image = drawnControl(*style, QStyle::CE_PushButtonLabel, button);
        // Only the 16-pixel icon lands at the centre (50, 15), since 16 + 12 = 28 < 30; the larger
        // icons are still drawn, beside the text, so the image is never blank.
        EXPECT_EQ(pixelAt(image, 50, 15) == "#FF0000", c.centred) << c.iconSize;
        EXPECT_FALSE(isBlank(image)) << c.iconSize;
    }
}

TEST_F(StyleControlsTest, EditableComboBoxLabelPutsItsIconOnABaseField) {
    auto comboBox = option<QStyleOptionComboBox>(120, 24);
    comboBox.editable = true;
    comboBox.currentIcon = QIcon(solidPixmap(Qt::red, 16));
    comboBox.iconSize = QSize(16, 16);
    const QRect edit = style->subControlRect(QStyle::CC_ComboBox, &comboBox, QStyle::SC_ComboBoxEditField);
    const QImage image = drawnControl(*style, QStyle::CE_ComboBoxLabel, comboBox);
    // The field is the icon's width + 5, from 2 pixels into the edit field.
    const int middle = edit.center().y();
    // The base field spans 16 + 5 = 21 pixels from edit.left() + 2, so it ends at + 22 and + 23 is
    // empty; the icon shows red at + 12.
    EXPECT_EQ(pixelAt(image, edit.left() + 2, middle), "#D6D6D6");
    EXPECT_EQ(pixelAt(image, edit.left() + 12, middle), "#FF0000");
    EXPECT_EQ(pixelAt(image, edit.left() + 22, middle), "#D6D6D6");
    EXPECT_EQ(pixelAt(image, edit.left() + 23, middle), "transparent");
}

}  // namespace

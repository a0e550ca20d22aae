// The style's modes and palettes, how it installs itself, the table-colour switches, the
// user-interface font and its own standard icons.

#include "kqStyleTesting.h"

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One expected colour for a mode, a colour group and a role.
struct PaletteCase {
    StyleMode mode;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QColor colour;
};

using StyleModeTest = ::testing::Test;

TEST_F(StyleModeTest, EachModeSetsItsRolesInEveryGroup) {
    const PaletteCase cases[] = {
        {StyleMode::Default, QPalette::Active, QPalette::WindowText, QColor("#333333")},
        {StyleMode::Default, QPalette::Inactive, QPalette::WindowText, QColor("#000000")},
        {StyleMode::Default, QPalette::Disabled, QPalette::Button, QColor("#777777")},
        {StyleMode::Default, QPalette::Disabled, QPalette::Highlight, QColor("#567594")},
        {StyleMode::Default, QPalette::Active, QPalette::Window, QColor("#AEAEAE")},
        {StyleMode::Default, QPalette::Disabled, QPalette::Base, QColor("#AAAAAA")},
        {StyleMode::Default, QPalette::Active, QPalette::LinkVisited, QColor("#52188B")},
        // AlternateBase: the group's Base darkened by 110.
        {StyleMode::Default, QPalette::Active, QPalette::AlternateBase, QColor("#D6D6D6").darker(110)},
        {StyleMode::Default, QPalette::Disabled, QPalette::AlternateBase, QColor("#AAAAAA").darker(110)},
        {StyleMode::Dark, QPalette::Disabled, QPalette::WindowText, QColor("#222222")},
        {StyleMode::Dark, QPalette::Active, QPalette::Base, QColor("#2A2A2A")},
        {StyleMode::Dark, QPalette::Disabled, QPalette::Dark, QColor("#2C2C2C")},
        {StyleMode::Dark, QPalette::Disabled, QPalette::Light, QColor("#666666")},
        // Roles the dark mode leaves are the default palette's.
        {StyleMode::Dark, QPalette::Active, QPalette::Highlight, QColor("#678DB2")},
        {StyleMode::Dark, QPalette::Inactive, QPalette::BrightText, QColor("#FFFFFF")},
        // AlternateBase: the group's Base lightened by 130.
        {StyleMode::Dark, QPalette::Active, QPalette::AlternateBase, QColor("#2A2A2A").lighter(130)},
        {StyleMode::Dark, QPalette::Disabled, QPalette::AlternateBase, QColor("#333333").lighter(130)},
        {StyleMode::Viola, QPalette::Active, QPalette::Window, QColor("#A73F61")},
        {StyleMode::Viola, QPalette::Disabled, QPalette::Text, QColor("#6A6864")},
        {StyleMode::Viola, QPalette::Inactive, QPalette::ButtonText, QColor("#F0DFE4")},
        {StyleMode::Viola, QPalette::Disabled, QPalette::Base, QColor("#A73F61")},
        {StyleMode::Easter, QPalette::Inactive, QPalette::Button, QColor("#4848FF")},
        {StyleMode::Easter, QPalette::Active, QPalette::ButtonText, QColor("#50FFFF")},
        {StyleMode::Easter, QPalette::Inactive, QPalette::HighlightedText, QColor("#FFFFFF")},
        {StyleMode::Easter, QPalette::Disabled, QPalette::Text, QColor("#C7C7C7")},
        {StyleMode::Easter, QPalette::Disabled, QPalette::AlternateBase, QColor("#DDDDCC").darker(110)},
    };
    for (const PaletteCase& c : cases) {
        // Colours are compared through colourName, so a failure prints both as text, along with
        // the mode, group and role numbers.
        const QPalette palette = modePalette(c.mode);
        EXPECT_EQ(colourName(palette.color(c.group, c.role)), colourName(c.colour))
            << "mode " << int(c.mode) << " group " << int(c.group) << " role " << int(c.role);
    }
}

// Only the active Window colour shows which mode won: dark whenever dark is set, easter when
// easter and viola are set, viola alone, and the default when no flag is set.
TEST_F(StyleModeTest, DarkWinsOverEasterAndEasterOverViola) {
    struct Case {
        bool dark, easter, viola;
        const char* window;
    };
    const Case cases[] = {
        {true, true, true, "#444444"},   {true, false, true, "#444444"}, {false, true, true, "#A2FFA2"},
        {false, false, true, "#A73F61"}, {false, false, false, "#AEAEAE"},
    };
    for (const Case& c : cases) {
        // The style is built straight from the three flags rather than through makeStyle.
        kqStyle style(c.dark, c.easter, c.viola);
        EXPECT_EQ(colourName(style.standardPalette().color(QPalette::Active, QPalette::Window)), c.window)
            << c.dark << c.easter << c.viola;
    }
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    // Converts an sRGB channel in 0..1 to linear light: linear up to 0.03928, a 2.4 power above
    // it.
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}
// The result runs from 1 for equal colours up to 21 for black on white, and the order of the
// arguments does not matter.
double contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(luminance(a), luminance(b)), darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// A failed step is marked in the error colour: it must read on the window (the contrast
// asked of normal text) and stand apart from the other labels' colour.
TEST_F(StyleModeTest, TheErrorColourReadsOnTheWindowAndStandsApartInEveryMode) {
    for (const StyleMode mode : {StyleMode::Default, StyleMode::Dark, StyleMode::Viola, StyleMode::Easter}) {
        const std::unique_ptr<kqStyle> style = makeStyle(mode);
        const QPalette palette = modePalette(mode);
        const QColor error = style->errorColor();
        const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
        EXPECT_GE(contrast(error, palette.color(QPalette::Active, QPalette::Window)), 4.5) << int(mode);
        // Euclidean distance in RGB, where black to white is about 442, so 100 is under a quarter
        // of the widest gap.
        const double distance = std::hypot(error.red() - text.red(), error.green() - text.green(), error.blue() - text.blue());
        EXPECT_GE(distance, 100) << int(mode) << ' ' << colourName(error) << " near " << colourName(text);
    }
    // Under another style, plain red.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));  // a widget does not own its style
    // The label is given Fusion instead of a kqStyle, so errorColorFor must fall back to red.
    // Because fusion is declared first, the label is destroyed before its style.
    QLabel label;
    label.setStyle(fusion.get());
    EXPECT_EQ(kqStyle::errorColorFor(&label), QColor(Qt::red));
}

TEST_F(StyleModeTest, ConstructionMakesTheModesPaletteTheApplicationPalette) {
    // The returned style is a temporary destroyed at once, so the checks show that the application
    // palette stays set after the style is gone; the second call replaces the easter palette with
    // the dark one.
    makeStyle(StyleMode::Easter);
    EXPECT_EQ(colourName(QApplication::palette().color(QPalette::Active, QPalette::Window)), "#A2FFA2");
    makeStyle(StyleMode::Dark);
    EXPECT_EQ(colourName(QApplication::palette().color(QPalette::Active, QPalette::Base)), "#2A2A2A");
}

TEST_F(StyleModeTest, ViolaKeepsTheHighlightOfThePaletteBefore) {
    // Highlight and ToolTipBase get colours no mode uses, so finding them afterwards shows that
    // viola carried them over, while Window takes viola's own colour.
    QPalette before = QApplication::palette();
    before.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
    before.setColor(QPalette::ToolTipBase, QColor(0x65, 0x43, 0x21));
    QApplication::setPalette(before);
    makeStyle(StyleMode::Viola);
    const QPalette after = QApplication::palette();
    EXPECT_EQ(colourName(after.color(QPalette::Active, QPalette::Highlight)), "#123456");
    EXPECT_EQ(colourName(after.color(QPalette::Active, QPalette::ToolTipBase)), "#654321");
    EXPECT_EQ(colourName(after.color(QPalette::Active, QPalette::Window)), "#A73F61");
}

TEST_F(StyleModeTest, InstallMakesItTheApplicationStyleWithItsPalette) {
    for (const bool dark : {true, false}) {
        // Dark is installed first, then the default mode over it; each pass checks that the
        // returned style is now the application style.
        kqStyle* style = kqStyle::install(dark, false, false);
        EXPECT_EQ(QApplication::style(), style);
        EXPECT_EQ(colourName(QApplication::palette().color(QPalette::Active, QPalette::Window)),
                  dark ? "#444444" : "#AEAEAE");
        // A widget made now draws with the mode's colours.
        QLabel label;
        EXPECT_EQ(colourName(label.palette().color(QPalette::Active, QPalette::WindowText)),
                  dark ? "#BBBBBB" : "#333333");
    }
}

// Records the order of switch calls as 'L' and 'D'. It is a global because plain function pointers
// are passed to setTableColorSwitches and cannot capture state.
std::vector<char> tableColorCalls;
void recordLight() { tableColorCalls.push_back('L'); }
void recordDark() { tableColorCalls.push_back('D'); }

TEST_F(StyleModeTest, EveryPaletteBuildSwitchesTheTableColours) {
    // An installed style of ours would build its palette too whenever the application palette is set.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    kqStyle::setTableColorSwitches(recordLight, recordDark);
    struct Case {
        StyleMode mode;
        std::vector<char> calls;
    };
    // Two builds per case, one by the constructor and one by standardPalette. The test expects
    // each build to call the light switch and, in dark mode only, the dark switch after it.
    const Case cases[] = {{StyleMode::Default, {'L', 'L'}},
                          {StyleMode::Dark, {'L', 'D', 'L', 'D'}},
                          {StyleMode::Viola, {'L', 'L'}},
                          {StyleMode::Easter, {'L', 'L'}}};
    for (const Case& c : cases) {
        tableColorCalls.clear();
        auto style = makeStyle(c.mode);  // the constructor builds the palette once
        style->standardPalette();
        EXPECT_EQ(tableColorCalls, c.calls) << int(c.mode);
    }
    // With both switches cleared, a build must call neither; this also leaves no switch set for
    // later tests.
    kqStyle::setTableColorSwitches(nullptr, nullptr);
    tableColorCalls.clear();
    makeStyle(StyleMode::Dark);
    EXPECT_TRUE(tableColorCalls.empty());
}

TEST_F(StyleModeTest, DefaultFontSizeIsAtLeastFour) {
    // Pairs of a given size and the size expected back: anything below 4, −7 included, becomes 4,
    // and 4 or more is kept.
    const int sizes[][2] = {{2, 4}, {4, 4}, {5, 5}, {-7, 4}, {12, 12}};
    for (const auto& [given, kept] : sizes) {
        kqStyle::setFontSizeDefault(given);
        EXPECT_EQ(kqStyle::fontSizeDefault(), kept) << given;
    }
}

TEST_F(StyleModeTest, WidgetFontIsPlainAtTheDefaultSize) {
    // A null widget is passed first; the test only needs the call to return without effect.
    kqStyle::applyWidgetFont(nullptr);
    kqStyle::setFontSizeDefault(11);
    QLabel label;
    // The font is changed in size, weight, italic, underline and strike-out, so every property the
    // style must reset starts out different from plain.
    QFont fancy = label.font();
    fancy.setPointSize(20);
    fancy.setBold(true);
    fancy.setItalic(true);
    fancy.setUnderline(true);
    fancy.setStrikeOut(true);
    label.setFont(fancy);
    kqStyle::applyWidgetFont(&label);
    const QFont font = label.font();
    EXPECT_EQ(font.pointSize(), 11);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_FALSE(font.strikeOut());
    // Puts the size back to 8 so later tests do not see 11.
    kqStyle::setFontSizeDefault(8);
}

TEST_F(StyleModeTest, TitleBarIconsAreTheStylesOwnImages) {
    const auto style = makeStyle(StyleMode::Default);
    struct Case {
        QStyle::StandardPixmap icon;
        QPoint ink, clear;
    };
    // The close image is an X (ink at (2, 1)); the restore image two windows (ink at (3, 1), clear at (2, 1)).
    const Case cases[] = {
        {QStyle::SP_TitleBarCloseButton, {2, 1}, {4, 1}},
        {QStyle::SP_DockWidgetCloseButton, {2, 1}, {4, 1}},
        {QStyle::SP_TitleBarNormalButton, {3, 1}, {2, 1}},
        {QStyle::SP_DialogCancelButton, {3, 1}, {2, 1}},
    };
    for (const Case& c : cases) {
        // Each icon is rendered at 9 × 7 and the size is asserted first, so the probes below stay
        // inside the image. The dock close button is expected to match the title-bar close image,
        // and dialog cancel the restore image.
        const QImage image = style->standardIcon(c.icon).pixmap(9, 7).toImage();
        ASSERT_EQ(image.size(), QSize(9, 7)) << int(c.icon);
        EXPECT_EQ(pixelAt(image, c.ink.x(), c.ink.y()), "#333333") << int(c.icon);
        EXPECT_EQ(pixelAt(image, c.clear.x(), c.clear.y()), "transparent") << int(c.icon);
        // The top-left corner must be clear in every image.
        EXPECT_EQ(pixelAt(image, 0, 0), "transparent") << int(c.icon);
    }
    // Other icons are the base style's pixmaps.
    EXPECT_FALSE(style->standardIcon(QStyle::SP_MessageBoxWarning).isNull());
}

}  // namespace

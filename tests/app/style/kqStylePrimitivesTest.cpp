// The shared colour and brush functions, and the primitives the style draws itself,
// probed at the pixels its colours fix: button panels, line-edit panels, check-box and
// radio indicators, tree branches, header arrows, group-box frames and dock-widget
// resize handles.

#include "kqStyleShared.h"
#include "kqStyleTesting.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QSpinBox>

namespace {

TEST(StyleSharedFunctions, BlendDividesEachTermOnItsOwn) {
    // 1 × 50/100 + 1 × 50/100 is 0 + 0; the alpha is the first colour's.
    const QColor blended = blendColors(QColor(1, 201, 100, 77), QColor(1, 3, 255), 50);
    // Traced: green is 201 × 50/100 = 100 plus 3 × 50/100 = 1, giving 101; blue is 50 + 127 = 177.
    // A factor of 100 gives back the first colour.
    EXPECT_EQ(blended, QColor(0, 101, 177, 77));
    EXPECT_EQ(blendColors(QColor(10, 20, 30), QColor(90, 80, 70), 100), QColor(10, 20, 30));
}

// brushWithAlpha changes the brush in place and multiplies each alpha by the factor: the opaque
// stop becomes 0.5 and the stop at alpha 128 about 0.25.
TEST(StyleSharedFunctions, BrushesChangeEveryStopAndPixel) {
    QLinearGradient gradient(0, 0, 10, 0);
    gradient.setColorAt(0, QColor(100, 100, 100));
    gradient.setColorAt(1, QColor(0, 0, 200, 128));
    QBrush faded(gradient);
    brushWithAlpha(faded, 0.5);
    ASSERT_TRUE(faded.gradient());
    EXPECT_EQ(faded.gradient()->type(), QGradient::LinearGradient);
    EXPECT_NEAR(faded.gradient()->stops().at(0).second.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(faded.gradient()->stops().at(1).second.alphaF(), 0.25, 0.01);

    // kqBrushDark returns a new brush that keeps the gradient's type, with each stop equal to
    // QColor::darker at the same factor.
    QRadialGradient radial(5, 5, 5);
    radial.setColorAt(0, QColor(100, 100, 100));
    const QBrush darkened = kqBrushDark(QBrush(radial), 200);
    ASSERT_TRUE(darkened.gradient());
    EXPECT_EQ(darkened.gradient()->type(), QGradient::RadialGradient);
    EXPECT_EQ(darkened.gradient()->stops().at(0).second, QColor(100, 100, 100).darker(200));
    // For a solid brush, kqBrushLight matches QColor::lighter.
    EXPECT_EQ(kqBrushLight(QBrush(QColor(100, 100, 100)), 150).color(), QColor(100, 100, 100).lighter(150));

    // A solid colour's alpha is halved: 200 × 0.5 = 100.
    QBrush colour(QColor(10, 20, 30, 200));
    brushWithAlpha(colour, 0.5);
    EXPECT_EQ(colour.color().alpha(), 100);

    // For a texture brush every pixel changes: an opaque pixel's alpha halves, and darkening
    // matches QColor::darker pixel by pixel.
    QImage texture(2, 2, QImage::Format_ARGB32);
    texture.fill(QColor(200, 100, 50));
    QBrush textured(texture);
    brushWithAlpha(textured, 0.5);
    EXPECT_NEAR(textured.textureImage().pixelColor(1, 1).alphaF(), 0.5, 0.01);
    const QBrush darkTexture = kqBrushDark(QBrush(texture), 200);
    EXPECT_EQ(darkTexture.textureImage().pixelColor(0, 0), QColor(200, 100, 50).darker(200));
}

// brushToRect turns a linear gradient into a vertical one through the rectangle's horizontal
// middle, x 10 + 40 / 2 = 30, from its top at y 20 to its bottom at 20 + 30 = 50, with the stops
// unchanged; a solid brush comes back equal to itself.
TEST(StyleSharedFunctions, GradientsMapToARectangleTopToBottom) {
    QLinearGradient sideways(0, 0, 10, 0);
    sideways.setColorAt(0, Qt::black);
    sideways.setColorAt(1, Qt::white);
    const QBrush mapped = brushToRect(QBrush(sideways), QRectF(10, 20, 40, 30));
    const auto* linear = static_cast<const QLinearGradient*>(mapped.gradient());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->start(), QPointF(30, 20));
    EXPECT_EQ(linear->finalStop(), QPointF(30, 50));
    EXPECT_EQ(linear->stops(), sideways.stops());
    EXPECT_EQ(brushToRect(QBrush(Qt::red), QRectF(0, 0, 5, 5)), QBrush(Qt::red));
}

using StylePrimitivesTest = StyleDrawingTest;

// The face of a button panel is a gradient from the window colour lightened by 115.
TEST_F(StylePrimitivesTest, ButtonFaceStartsLighterInTheDarkMode) {
    // A 40 × 100 panel is tall enough that the top and bottom of the gradient can be probed far
    // apart.
    const auto button = option<QStyleOptionButton>(40, 100);
    const QImage light = drawnPrimitive(*style, QStyle::PE_PanelButtonCommand, button);
    const QImage dark = drawnPrimitive(*makeStyle(StyleMode::Dark), QStyle::PE_PanelButtonCommand, button);
    // Both styles draw from the same option, so the tests expect only the top lightening to differ
    // (104 against 114) and the bottom rows, b darker by 110, to be identical; values may be off
    // by 2.
    const QColor b = QColor("#AEAEAE").lighter(115);
    EXPECT_NEAR(light.pixelColor(20, 2).value(), b.lighter(104).value(), 2);
    EXPECT_NEAR(dark.pixelColor(20, 2).value(), b.lighter(114).value(), 2);
    EXPECT_NEAR(light.pixelColor(20, 97).value(), b.darker(110).value(), 2);
    EXPECT_EQ(pixelAt(light, 20, 97), pixelAt(dark, 20, 97));
    // No outline: the panel's own edge pixels stay clear.
    EXPECT_EQ(pixelAt(light, 0, 50), "transparent");
    EXPECT_EQ(pixelAt(light, 20, 0), "transparent");
}

TEST_F(StylePrimitivesTest, ButtonPanelIsRaisedSunkenOrAbsentByState) {
    using S = QStyle;
    // Draws a 40 × 24 panel in the given state, flat if asked, for comparison with the raised and
    // sunken references.
    const auto drawn = [&](S::PrimitiveElement element, S::State state, bool flat = false) {
        auto button = option<QStyleOptionButton>(40, 24, state);
        if (flat) button.features = QStyleOptionButton::Flat;
        return drawnPrimitive(*style, element, button);
    };
    const QImage raised = drawn(S::PE_PanelButtonCommand, S::State_Enabled);
    const QImage sunken = drawn(S::PE_PanelButtonCommand, S::State_Enabled | S::State_Sunken);
    // The references must differ and the raised one must have ink, or the comparisons below could
    // not tell the looks apart.
    ASSERT_NE(raised, sunken);
    ASSERT_FALSE(isBlank(raised));
    // The pressed face starts at the panel colour itself.
    EXPECT_NEAR(sunken.pixelColor(20, 2).value(), QColor("#AEAEAE").lighter(115).value(), 2);

    enum Look { Raised, Sunken, Nothing };
    struct Case {
        S::PrimitiveElement element;
        S::State state;
        bool flat;
        Look look;
    };
    // Expected: State_On sinks a push button but not a tool button. Flat, disabled and hover-only
    // push buttons draw raised. A tool button draws nothing only when auto-raise is set with
    // neither Enabled nor On.
    const Case cases[] = {
        {S::PE_PanelButtonCommand, S::State_Enabled | S::State_On, false, Sunken},
        {S::PE_PanelButtonCommand, S::State_Enabled, true, Raised},
        {S::PE_PanelButtonCommand, S::State_None, false, Raised},
        {S::PE_PanelButtonCommand, S::State_MouseOver, false, Raised},
        {S::PE_PanelButtonTool, S::State_Enabled | S::State_AutoRaise, false, Raised},
        {S::PE_PanelButtonTool, S::State_Enabled | S::State_On, false, Raised},
        {S::PE_PanelButtonTool, S::State_Enabled | S::State_Sunken, false, Sunken},
        {S::PE_PanelButtonTool, S::State_None, false, Raised},
        {S::PE_PanelButtonTool, S::State_AutoRaise, false, Nothing},
        {S::PE_PanelButtonTool, S::State_AutoRaise | S::State_On, false, Raised},
    };
    for (const Case& c : cases) {
        const QImage image = drawn(c.element, c.state, c.flat);
        // For a Nothing case the chosen reference goes unused; only blankness is checked.
        const QImage& expected = c.look == Raised ? raised : sunken;
        SCOPED_TRACE(testing::Message() << int(c.element) << " state " << int(c.state) << " flat " << c.flat);
        if (c.look == Nothing) {
            EXPECT_TRUE(isBlank(image));
        } else {
            EXPECT_EQ(image, expected);
        }
    }
    // A push button without a button option draws nothing.
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, S::PE_PanelButtonCommand, option<QStyleOption>(40, 24))));
}

TEST_F(StylePrimitivesTest, HoveredButtonGlowsInTheHighlightColour) {
    const auto hovered = option<QStyleOptionButton>(40, 24, QStyle::State_Enabled | QStyle::State_MouseOver);
    const QImage image = drawnPrimitive(*style, QStyle::PE_PanelButtonCommand, hovered);
    const QColor top = image.pixelColor(20, 1);
    // Highlight #678DB2 at alpha 0.7 over the grey top line.
    EXPECT_GT(top.blue() - top.red(), 40);
    // At (20, 12) inside the face, blue must still exceed red, so the highlight is expected over
    // the whole panel, not only its top line.
    const QColor face = image.pixelColor(20, 12);
    EXPECT_GT(face.blue(), face.red());
}

TEST_F(StylePrimitivesTest, ButtonPanelIsCachedOnlyUnderTranslation) {
    const auto button = option<QStyleOptionButton>(37, 23);
    // The key uses the same helper and size the style's cache is expected to use, with "@1"
    // appended. The cache is cleared first, so only the drawing below can fill it.
    const QString key = cacheKeyFor("pushbutton-0", &button, button.rect.size()) + "@1";
    QPixmapCache::clear();
    const QImage scaled = paintImage(80, 50, [&](QPainter* painter) {
        painter->scale(2, 2);
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, painter);
    });
    QPixmap cached;
    // A scaling painter must still draw the panel but leave the key absent; the translated painter
    // that follows must store it.
    EXPECT_FALSE(QPixmapCache::find(key, &cached));
    EXPECT_FALSE(isBlank(scaled));
    paintImage(50, 30, [&](QPainter* painter) {
        painter->translate(5, 3);
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, painter);
    });
    EXPECT_TRUE(QPixmapCache::find(key, &cached));
}

TEST_F(StylePrimitivesTest, CachedPanelAtTwiceTheDevicePixelsMatchesDirectPainting) {
    const auto button = option<QStyleOptionButton>(41, 25);
    QImage cached(82, 50, QImage::Format_ARGB32_Premultiplied);
    cached.setDevicePixelRatio(2);
    cached.fill(Qt::transparent);
    for (int pass = 0; pass < 2; ++pass) {  // painted into the cache, then drawn from it
        QPainter painter(&cached);
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter);
    }
    const QImage direct = paintImage(82, 50, [&](QPainter* painter) {
        painter->scale(2, 2);  // a scaling painter paints without the cache
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, painter);
    });
    // The ratio is set back to 1 so both images are compared as plain 82 × 50 images.
    cached.setDevicePixelRatio(1);
    EXPECT_EQ(cached, direct);
}

TEST_F(StylePrimitivesTest, LineEditPanelIsABaseFieldWithoutCorners) {
    const auto frame = option<QStyleOptionFrame>(10, 8);
    // On a 10 × 8 panel the four corner pixels stay clear, while their neighbours and the middle
    // are the Base colour #D6D6D6.
    const QImage image = drawnPrimitive(*style, QStyle::PE_PanelLineEdit, frame);
    for (const QPoint corner : {QPoint(0, 0), QPoint(9, 0), QPoint(0, 7), QPoint(9, 7)})
        EXPECT_EQ(pixelAt(image, corner.x(), corner.y()), "transparent") << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(1, 0), QPoint(0, 1), QPoint(9, 6), QPoint(5, 4), QPoint(8, 7)})
        EXPECT_EQ(pixelAt(image, inside.x(), inside.y()), "#D6D6D6") << inside.x() << "," << inside.y();

    // The line edit of a spin box draws no panel of its own; others do.
    QSpinBox spinBox;
    QWidget plain;
    QLineEdit ownEdit(&plain);
    // The spin box's own line edit is found among its children. A line edit inside a plain widget
    // gets a panel, and a plain QStyleOption instead of a frame option gets none.
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, QStyle::PE_PanelLineEdit, frame, spinBox.findChild<QLineEdit*>())));
    EXPECT_FALSE(isBlank(drawnPrimitive(*style, QStyle::PE_PanelLineEdit, frame, &ownEdit)));
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, QStyle::PE_PanelLineEdit, option<QStyleOption>(10, 8))));
}

TEST_F(StylePrimitivesTest, CheckBoxFillsAndMarks) {
    using S = QStyle;
    const QColor deep = QColor::fromHsv(-1, 0, 107);  // #999999: value 153 × 0.7
    const QPalette darkPalette = modePalette(StyleMode::Dark);
    const QColor darkDeep = QColor::fromHsv(-1, 0, 59);  // #555555: value 85 × 0.7
    struct Case {
        bool dark;
        S::State state;
        QColor fill;
        // Pixels of the short stroke (3, 6) and of the long stroke (9, 3).
        const char* shortStroke;
        const char* longStroke;
    };
    const char* lightInk = "#373E44";
    const char* darkInk = "#000000";
    // Expected fills: white when enabled and not pressed, the deep grey lightened by 130 when
    // pressed, and the window colour when disabled. In the dark mode, #555555 lightened by 200 is
    // used whether pressed or not. On and Sunken mark both strokes, NoChange only the long one,
    // and Off none; a null stroke means the probe must show the fill.
    const Case cases[] = {
        {false, S::State_Enabled | S::State_Off, Qt::white, nullptr, nullptr},
        {false, S::State_Enabled | S::State_On, Qt::white, lightInk, lightInk},
        {false, S::State_Enabled | S::State_Sunken, deep.lighter(130), lightInk, lightInk},
        {false, S::State_Enabled | S::State_NoChange, Qt::white, nullptr, lightInk},
        {false, S::State_On, QColor("#AEAEAE"), lightInk, lightInk},
        {true, S::State_Enabled | S::State_Off, QColor("#555555").lighter(200), nullptr, nullptr},
        {true, S::State_Enabled | S::State_Sunken, QColor("#555555").lighter(200), darkInk, darkInk},
        {true, S::State_NoChange, QColor("#444444"), nullptr, darkInk},
    };
    const auto darkStyle = makeStyle(StyleMode::Dark);
    for (const Case& c : cases) {
        auto box = option<QStyleOptionButton>(13, 13, c.state);
        // The dark cases pair the dark style with the dark palette in the option.
        if (c.dark) box.palette = darkPalette;
        const QImage image = drawnPrimitive(c.dark ? *darkStyle : *style, S::PE_IndicatorCheckBox, box);
        const std::string fill = colourName(c.fill);
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << " state " << int(c.state));
        EXPECT_EQ(pixelAt(image, 2, 2), fill);
        EXPECT_EQ(pixelAt(image, 3, 6), c.shortStroke ? c.shortStroke : fill);
        EXPECT_EQ(pixelAt(image, 9, 3), c.longStroke ? c.longStroke : fill);
        // The outline covers the whole 13 × 13 box.
        EXPECT_EQ(pixelAt(image, 0, 6), colourName((c.dark ? darkDeep : deep).lighter(110)));
        EXPECT_EQ(pixelAt(image, 12, 12), colourName((c.dark ? darkDeep : deep).lighter(110)));
    }
    // Without a button option, nothing is drawn.
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, S::PE_IndicatorCheckBox, option<QStyleOption>(13, 13))));
}

TEST_F(StylePrimitivesTest, RadioButtonRingDotAndPress) {
    using S = QStyle;
    struct Case {
        bool dark;
        S::State state;
        const char* centre;
        const char* rim;  // (1, 3): the rim colour that differs between the modes, where the press leaves it
    };
    const std::string pressed = colourName(QColor("#999999").darker(110));
    // Expected centres: near white when off, the dark dot when on, and the pressed grey when
    // sunken. The rim is not checked in the sunken case.
    const Case cases[] = {
        {false, S::State_Enabled | S::State_Off, "#FCFEFB", "#C4BBB2"},
        {false, S::State_Enabled | S::State_On, "#1F262B", "#C4BBB2"},
        {false, S::State_Enabled | S::State_Sunken, pressed.c_str(), nullptr},
        {true, S::State_Enabled | S::State_Off, "#FCFEFB", "#979492"},
    };
    const auto darkStyle = makeStyle(StyleMode::Dark);
    for (const Case& c : cases) {
        const auto radio = option<QStyleOptionButton>(13, 13, c.state);
        const QImage image = drawnPrimitive(c.dark ? *darkStyle : *style, S::PE_IndicatorRadioButton, radio);
        EXPECT_EQ(pixelAt(image, 6, 6), c.centre) << "dark " << c.dark << " state " << int(c.state);
        if (c.rim) {
            EXPECT_EQ(pixelAt(image, 1, 3), c.rim) << "dark " << c.dark << " state " << int(c.state);
        }
        EXPECT_EQ(pixelAt(image, 0, 0), "transparent");
    }
}

TEST_F(StylePrimitivesTest, BranchLinesAreDottedInTheDarkColour) {
    using S = QStyle;
    // Counts pixels of #555555 in the inclusive range x1..x2, y1..y2. Any other pixel that is not
    // clear makes it return −1, so a wrong colour fails every comparison below.
    const auto dotsIn = [](const QImage& image, int x1, int x2, int y1, int y2) {
        int dots = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const std::string pixel = pixelAt(image, x, y);
                if (pixel == "#555555")
                    ++dots;
                else if (pixel != "transparent")
                    return -1;
            }
        return dots;
    };
    // A 21 × 21 cell: its middle is (10, 10).
    auto item = option<QStyleOption>(21, 21, S::State_Item);
    QImage image = drawnPrimitive(*style, S::PE_IndicatorBranch, item);
    // The row from x 10 to 20 holds 11 pixels, so every other one gives 5 or 6, depending on which
    // pixel the dots start on.
    EXPECT_NEAR(dotsIn(image, 10, 20, 10, 10), 5.5, 0.5);  // every other pixel of the row to the right
    EXPECT_EQ(dotsIn(image, 10, 10, 0, 9), 5);    // the column above
    // With no sibling, nothing is drawn left of or below the middle.
    EXPECT_EQ(dotsIn(image, 0, 9, 10, 10), 0);
    EXPECT_EQ(dotsIn(image, 10, 10, 11, 20), 0);

    // Right to left mirrors the horizontal line into the left half, and the sibling flag adds the
    // line below the middle.
    item.direction = Qt::RightToLeft;
    item.state = S::State_Item | S::State_Sibling;
    image = drawnPrimitive(*style, S::PE_IndicatorBranch, item);
    EXPECT_EQ(dotsIn(image, 0, 9, 10, 10), 5);
    EXPECT_EQ(dotsIn(image, 11, 20, 10, 10), 0);
    EXPECT_GT(dotsIn(image, 10, 10, 11, 20), 0);  // the sibling line runs on down
}

TEST_F(StylePrimitivesTest, ExpanderBoxShowsPlusWhenClosedAndMinusWhenOpen) {
    using S = QStyle;
    // The box edge is the window colour darkened by 178, probed on the left side at (6, 10) and
    // the bottom at (10, 14). The corner at (6, 6) must be softer, between the edge and the window
    // values.
    const QColor edge = QColor("#AEAEAE").darker(178);
    const char* sign = "#575757";  // halfway between window #AEAEAE and text #000000
    for (const bool open : {false, true}) {
        const auto branch = option<QStyleOption>(21, 21, S::State_Children | (open ? S::State_Open : S::State_None));
        const QImage image = drawnPrimitive(*style, S::PE_IndicatorBranch, branch);
        SCOPED_TRACE(open ? "open" : "closed");
        EXPECT_EQ(pixelAt(image, 6, 10), colourName(edge));  // left side
        EXPECT_EQ(pixelAt(image, 10, 14), colourName(edge));  // bottom side
        const QColor corner = image.pixelColor(6, 6);
        EXPECT_GT(corner.value(), edge.value());
        EXPECT_LT(corner.value(), QColor("#AEAEAE").value());
        // The sign's horizontal bar covers (8, 10) and (12, 10) in both states; its vertical bar
        // at (10, 12) appears only when closed.
        EXPECT_EQ(pixelAt(image, 8, 10), sign);
        EXPECT_EQ(pixelAt(image, 12, 10), sign);
        EXPECT_EQ(pixelAt(image, 10, 12), open ? "transparent" : sign);
        EXPECT_EQ(pixelAt(image, 8, 12), "transparent");  // a solid base leaves the inside unpainted
    }
}

TEST_F(StylePrimitivesTest, HeaderArrowsAreCentredImages) {
    struct Case {
        QStyleOptionHeader::SortIndicator indicator;
        QPoint ink, gap;
        const char* colour;
    };
    // A 21 × 20 rectangle: the 11 × 10 image sits at (5, 5); ink at the tip, a gap inside the arrow.
    const Case cases[] = {
        {QStyleOptionHeader::SortUp, {10, 8}, {10, 12}, "#000000"},
        {QStyleOptionHeader::SortDown, {10, 14}, {10, 10}, "#999999"},
    };
    // In this mode, sort up is expected in black with its tip at y 8, and sort down in #999999
    // with its tip at y 14.
    for (const Case& c : cases) {
        auto header = option<QStyleOptionHeader>(21, 20);
        header.sortIndicator = c.indicator;
        const QImage image = drawnPrimitive(*style, QStyle::PE_IndicatorHeaderArrow, header);
        EXPECT_EQ(pixelAt(image, c.ink.x(), c.ink.y()), c.colour) << int(c.indicator);
        EXPECT_EQ(pixelAt(image, c.gap.x(), c.gap.y()), "transparent") << int(c.indicator);
    }
    // The default sort indicator is none, and then nothing is drawn.
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, QStyle::PE_IndicatorHeaderArrow, option<QStyleOptionHeader>(21, 20))));
}

TEST_F(StylePrimitivesTest, OnlyFlatGroupBoxesHaveAFrameLine) {
    // A flat frame is expected to draw one top row per unit of line width in this colour; a frame
    // that is not flat draws none, and row 2 always stays clear.
    const std::string edge = colourName(QColor("#AEAEAE").darker(178));
    struct Case {
        bool flat;
        int lineWidth;
        bool firstRow, secondRow;
    };
    const Case cases[] = {{true, 1, true, false}, {true, 2, true, true}, {false, 2, false, false}};
    for (const Case& c : cases) {
        auto frame = option<QStyleOptionFrame>(30, 10);
        frame.lineWidth = c.lineWidth;
        if (c.flat) frame.features = QStyleOptionFrame::Flat;
        const QImage image = drawnPrimitive(*style, QStyle::PE_FrameGroupBox, frame);
        EXPECT_EQ(pixelAt(image, 15, 0), c.firstRow ? edge : "transparent") << c.flat << c.lineWidth;
        EXPECT_EQ(pixelAt(image, 15, 1), c.secondRow ? edge : "transparent") << c.flat << c.lineWidth;
        EXPECT_EQ(pixelAt(image, 15, 2), "transparent");
    }
    // A plain PE_Frame is expected to draw nothing.
    EXPECT_TRUE(isBlank(drawnPrimitive(*style, QStyle::PE_Frame, option<QStyleOptionFrame>(30, 10))));
}

TEST_F(StylePrimitivesTest, DockResizeHandleIsASplitterTurnedAcross) {
    // 4 × 30 without the horizontal flag: drawn as a horizontal splitter, whose extent is
    // the width (4: a dark line); a splitter of the same shape is measured by its height.
    const auto handle = option<QStyleOption>(4, 30);
    // (2, 15) is the middle of the 4 × 30 area in both drawings.
    EXPECT_EQ(pixelAt(drawnPrimitive(*style, QStyle::PE_IndicatorDockWidgetResizeHandle, handle), 2, 15), "#666666");
    EXPECT_EQ(pixelAt(drawnControl(*style, QStyle::CE_Splitter, handle), 2, 15), "#D6D6D6");
}

}  // namespace

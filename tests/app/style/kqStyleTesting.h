#pragma once
// What the style tests share: a style of each mode, painting into a transparent image at
// device pixel ratio 1, and reading its pixels. The test run's environment provides the
// application they need.

#include "kqStyle.h"

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStyleOption>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

enum class StyleMode { Default, Dark, Viola, Easter };

// A style of the mode, not installed (its palette does become the application palette).
std::unique_ptr<kqStyle> makeStyle(StyleMode mode);

// The mode's own palette, as the style builds it from the current application palette.
QPalette modePalette(StyleMode mode);

// A transparent image of the size painted by paint.
QImage paintImage(int width, int height, const std::function<void(QPainter*)>& paint);

// An element drawn by the style into a transparent image as large as the option's
// rectangle and its offset.
QImage drawnPrimitive(const QStyle& style, QStyle::PrimitiveElement element, const QStyleOption& option,
                      const QWidget* widget = nullptr);
QImage drawnControl(const QStyle& style, QStyle::ControlElement element, const QStyleOption& option,
                    const QWidget* widget = nullptr);
QImage drawnComplexControl(const QStyle& style, QStyle::ComplexControl control, const QStyleOptionComplex& option,
                           const QWidget* widget = nullptr);

// Whether no pixel of the image has been painted.
bool isBlank(const QImage& image);

// The colour of a pixel, for comparisons with EXPECT_EQ; an opaque colour prints as
// "#RRGGBB", others as "#AARRGGBB".
std::string pixelAt(const QImage& image, int x, int y);
std::string colourName(const QColor& colour);


// Fixture of the drawing tests: a style of the default mode, its palette, and options of a
// size and state over that palette.
class StyleDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        style = makeStyle(StyleMode::Default);
        palette = modePalette(StyleMode::Default);
    }

    template <typename Option>
    Option option(int width, int height, QStyle::State state = QStyle::State_Enabled) const {
        Option made;
        made.rect = QRect(0, 0, width, height);
        made.state = state;
        made.palette = palette;
        return made;
    }

    std::unique_ptr<kqStyle> style;
    QPalette palette;
};

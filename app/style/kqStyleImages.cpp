/*
 * Builds the style's small bitmaps from text pictures. fromRows turns a list of equal-width
 * character rows and a character-to-colour palette into a premultiplied ARGB image, and each
 * accessor gives it one picture and one palette. The tick and partial pictures share two palettes,
 * one per mode, while the ring gets its two rim colours per mode as arguments. Every accessor but
 * comboArrow builds its images once, in function-local statics, and hands out references that stay
 * valid for the rest of the program. comboArrow builds a new image on each call because its colour
 * varies.
 */
#include "kqStyleImages.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

using Palette = std::initializer_list<std::pair<char, QRgb>>;
using Rows = std::initializer_list<const char*>;

// An image drawn as text rows: each character is looked up in the palette, and any
// character the palette lacks is transparent.
QImage fromRows(Rows rows, Palette colours) {
    // The width comes from the first row, so the list must hold at least one row, and every later
    // row must be at least this long; a shorter row would be read past its end.
    const int width = static_cast<int>(std::strlen(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_ARGB32_Premultiplied);
    // The image is cleared first, so characters that match no palette entry, such as '.' or ' ',
    // stay fully transparent.
    image.fill(Qt::transparent);
    int y = 0;
    for (const char* row : rows) {
        // Every palette entry is tested for every pixel, so if two entries shared a character the
        // later one would win. The colour is premultiplied because the image format stores
        // premultiplied components; without that, a colour with alpha below 255 would look wrong.
        for (int x = 0; x < width; ++x)
            for (const auto& [symbol, rgb] : colours)
                if (row[x] == symbol) image.setPixel(x, y, qPremultiply(rgb));
        ++y;
    }
    return image;
}

// The check mark: a short stroke from about (2, 5) down to (5, 9) and a long one up to
// about (10, 2); shades a (lightest of the dark ones) to g.
constexpr Rows tickRows = {
    ".............", ".............", ".........gbe.", "........gbcg.", "........dbf..",
    "..fe...gbd...", "..eb..gbc....", "...dbgdbf....", "...gcbbe.....", "....gbcg.....",
    ".....af......", ".............", ".............",
};
// The long stroke alone, from about (4, 10) up to (10, 2).
constexpr Rows partialRows = {
    ".............", ".............", ".........gbe.", "........gbcg.", "........dbf..",
    ".......gbd...", "......gbc....", ".....gdbf....", ".....cbe.....", "....gbc......",
    "....ba.......", ".............", ".............",
};
// Both tick palettes map the same seven letters, so one picture serves both modes.
constexpr Palette lightTickColours = {{'a', 0xFF7A7E80}, {'b', 0xFF373E44}, {'c', 0xFF444B52}, {'d', 0xFF575E65},
                                      {'e', 0xFF727981}, {'f', 0xFF999EA0}, {'g', 0xFFBCC1C3}};
constexpr Palette darkTickColours = {{'a', 0xFF3A3E40}, {'b', 0xFF000000}, {'c', 0xFF040B12}, {'d', 0xFF171E25},
                                     {'e', 0xFF222941}, {'f', 0xFF444444}, {'g', 0xFF333333}};

// A disc with a rim (r, s and the mode's t and u) around a face that brightens to the middle (w to z).
constexpr Rows ringRows = {
    "....usssu....", "..utrwwwrtu..", ".utwxxxxxwtu.", ".trxyyyyyxrt.", "usxyyzzzyyxsu",
    "swxyzzzzzyxws", "swxyzzzzzyxws", "swxyzzzzzyxws", "usxyyzzzyyxsu", ".trxyyyyyxrt.",
    ".utwxxxxxwtu.", "..utrwwwrtu..", "....usssu....",
};
// Only the t and u rim characters change between modes; the other six colours are fixed.
QImage ringImage(QRgb rimOuter, QRgb rimInner) {
    return fromRows(ringRows, {{'r', 0xFFABA094}, {'s', 0xFFB7ADA0}, {'t', rimOuter}, {'u', rimInner},
                               {'w', 0xFFE7E1E0}, {'x', 0xFFF4EFED}, {'y', 0xFFFFFAF9}, {'z', 0xFFFCFEFB}});
}

}  // namespace

namespace kqStyleImages {

const QImage& tick(bool dark) {
    // Both variants are built on the first call, whichever mode is asked for. Initialising a
    // function-local static happens once, even when several threads call at the same time.
    static const QImage light = fromRows(tickRows, lightTickColours);
    static const QImage darkTick = fromRows(tickRows, darkTickColours);
    return dark ? darkTick : light;
}

const QImage& partialTick(bool dark) {
    static const QImage light = fromRows(partialRows, lightTickColours);
    static const QImage darkPartial = fromRows(partialRows, darkTickColours);
    return dark ? darkPartial : light;
}

const QImage& ring(bool dark) {
    static const QImage light = ringImage(0xFFC4BBB2, 0xFFDDD4CD);
    static const QImage darkRing = ringImage(0xFF979492, 0xFF9D9B99);
    return dark ? darkRing : light;
}

const QImage& radioDot() {
    static const QImage dot = fromRows(
        {
            ".............", ".............", ".............", ".....545.....", "....43234....",
            "...5321235...", "...4211124...", "...5321235...", "....43234....", ".....545.....",
            ".............", ".............", ".............",
        },
        {{'1', 0xFF1F262B}, {'2', 0xFF3A4045}, {'3', 0xFF5B6166}, {'4', 0xFF7F8488}, {'5', 0xFFA9ACAF}});
    return dot;
}

const QImage& headerArrowUp() {
    static const QImage up = fromRows(
        {
            "           ", "           ", "           ", "     x     ", "    xxx    ",
            "   xxxxx   ", "  xxxxxxx  ", " xxx   xxx ", "  x     x  ", "           ",
        },
        {{'x', 0xFF000000}});
    return up;
}

const QImage& headerArrowDown() {
    static const QImage down = fromRows(
        {
            "           ", "           ", "           ", "           ", "  x     x  ",
            " xxx   xxx ", "  xxxxxxx  ", "   xxxxx   ", "    xxx    ", "     x     ",
        },
        {{'x', 0xFF999999}});
    return down;
}

const QImage& closeImage() {
    static const QImage close = fromRows(
        {".........", "..##..##.", "...####..", "....##...", "...####..", "..##..##.", "........."},
        {{'#', 0xFF333333}});
    return close;
}

const QImage& restoreImage() {
    static const QImage restore = fromRows(
        {".........", "...#####.", "...#...#.", ".#####.#.", ".#...###.", ".#...#...", ".#####..."},
        {{'#', 0xFF333333}});
    return restore;
}

// The image is returned by value and rebuilt on each call. colour.rgba() keeps the colour's alpha,
// which fromRows then premultiplies.
QImage comboArrow(const QColor& colour) {
    return fromRows({"*******", " ***** ", "  ***  ", "   *   "}, {{'*', colour.rgba()}});
}

}  // namespace kqStyleImages

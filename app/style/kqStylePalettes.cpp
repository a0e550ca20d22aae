/*
 * Builds the style's four palettes from tables of colours for each role. setRoles writes each
 * table row into the Active, Inactive and Disabled groups. setAlternateBase then derives
 * AlternateBase from whatever Base each group holds by then, so it must run after the table that
 * sets Base. darkPalette is layered on top of defaultPalette: it replaces eleven of its roles and
 * recomputes AlternateBase. violaPalette sets no AlternateBase at all.
 */
#include "kqStylePalettes.h"

#include <initializer_list>

namespace {

// One role's colour in the Active, Inactive and Disabled groups.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb active;
    QRgb inactive;
    QRgb disabled;
};

using RoleTable = std::initializer_list<RoleColours>;

// Each row sets one role in the three groups. A role listed twice would end up with the values of
// its last row.
void setRoles(QPalette& palette, RoleTable table) {
    for (const RoleColours& entry : table) {
        // The table values carry no alpha byte; QColor::fromRgb(QRgb) ignores the alpha component,
        // so every colour comes out opaque.
        palette.setBrush(QPalette::Active, entry.role, QColor::fromRgb(entry.active));
        palette.setBrush(QPalette::Inactive, entry.role, QColor::fromRgb(entry.inactive));
        palette.setBrush(QPalette::Disabled, entry.role, QColor::fromRgb(entry.disabled));
    }
}

// AlternateBase of every group from that group's Base, darkened or lightened by the factor.
void setAlternateBase(QPalette& palette, bool lighter, int factor) {
    // Each group reads its own Base, so a disabled Base that differs from the active one gives
    // disabled rows their own alternate tint.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor base = palette.color(group, QPalette::Base);
        palette.setBrush(group, QPalette::AlternateBase, lighter ? base.lighter(factor) : base.darker(factor));
    }
}

// Wraps qRgb, which sets alpha to 255, so the viola table can give its channels in decimal.
constexpr QRgb rgb(int red, int green, int blue) { return qRgb(red, green, blue); }

}  // namespace

namespace kqStylePalettes {

QPalette defaultPalette(QPalette palette) {
    setRoles(palette, {
                          {QPalette::WindowText, 0x333333, 0x000000, 0x333333},
                          {QPalette::Button, 0x999999, 0x999999, 0x777777},
                          {QPalette::Light, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Midlight, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Dark, 0x555555, 0x555555, 0x555555},
                          {QPalette::Mid, 0xC7C7C7, 0xC7C7C7, 0xC7C7C7},
                          {QPalette::Text, 0x000000, 0x000000, 0x000000},
                          {QPalette::BrightText, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::ButtonText, 0x333333, 0x000000, 0xAAAAAA},
                          {QPalette::Base, 0xD6D6D6, 0xD6D6D6, 0xAAAAAA},
                          {QPalette::Window, 0xAEAEAE, 0xAEAEAE, 0xAAAAAA},
                          {QPalette::Shadow, 0x666666, 0x666666, 0x999999},
                          {QPalette::Highlight, 0x678DB2, 0x678DB2, 0x567594},
                          {QPalette::HighlightedText, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Link, 0x0000EE, 0x0000EE, 0x0000EE},
                          {QPalette::LinkVisited, 0x52188B, 0x52188B, 0x52188B},
                      });
    // Factor 110 darkens. Active Base 0xD6D6D6 has value 214, which becomes 214 × 100 / 110 = 194,
    // about 0xC2C2C2.
    setAlternateBase(palette, false, 110);
    return palette;
}

QPalette darkPalette(QPalette start) {
    // Starting from the full default palette means that Highlight, Link, BrightText and the other
    // roles this table leaves out come from defaultPalette rather than from start.
    QPalette palette = defaultPalette(start);
    setRoles(palette, {
                          {QPalette::WindowText, 0xBBBBBB, 0xBBBBBB, 0x222222},
                          {QPalette::Text, 0xBBBBBB, 0xBBBBBB, 0x666666},
                          {QPalette::ButtonText, 0xBBBBBB, 0xBBBBBB, 0x666666},
                          {QPalette::Base, 0x2A2A2A, 0x2A2A2A, 0x333333},
                          {QPalette::Button, 0x555555, 0x555555, 0x333333},
                          {QPalette::Window, 0x444444, 0x444444, 0x444444},
                          {QPalette::Midlight, 0x82807A, 0x82807A, 0x82807A},
                          {QPalette::Dark, 0x666666, 0x666666, 0x2C2C2C},
                          {QPalette::Mid, 0x212121, 0x212121, 0x212121},
                          {QPalette::Shadow, 0x000000, 0x000000, 0x000000},
                          {QPalette::Light, 0xCCCCCC, 0xCCCCCC, 0x666666},
                      });
    // This call lightens instead of darkening because Base is now near black. Value 42 (0x2A) ×
    // 130 / 100 gives 54, about 0x363636.
    setAlternateBase(palette, true, 130);
    return palette;
}

// No setAlternateBase call follows. AlternateBase, Highlight, HighlightedText, BrightText and the
// two link roles therefore keep the values of the palette passed in.
QPalette violaPalette(QPalette palette) {
    setRoles(palette, {
                          {QPalette::WindowText, rgb(214, 178, 190), rgb(214, 178, 190), rgb(106, 104, 100)},
                          {QPalette::Button, rgb(127, 48, 74), rgb(127, 48, 74), rgb(127, 48, 74)},
                          {QPalette::Light, rgb(204, 204, 204), rgb(204, 204, 204), rgb(204, 204, 204)},
                          {QPalette::Midlight, rgb(130, 128, 122), rgb(130, 128, 122), rgb(130, 128, 122)},
                          {QPalette::Dark, rgb(130, 108, 115), rgb(130, 108, 115), rgb(130, 108, 115)},
                          {QPalette::Mid, rgb(144, 120, 128), rgb(144, 120, 128), rgb(144, 120, 128)},
                          {QPalette::Text, rgb(214, 178, 190), rgb(214, 178, 190), rgb(106, 104, 100)},
                          {QPalette::ButtonText, rgb(240, 223, 228), rgb(240, 223, 228), rgb(106, 104, 100)},
                          {QPalette::Base, rgb(236, 187, 210), rgb(236, 187, 210), rgb(167, 63, 97)},
                          {QPalette::Window, rgb(167, 63, 97), rgb(167, 63, 97), rgb(167, 63, 97)},
                          {QPalette::Shadow, rgb(85, 32, 49), rgb(85, 32, 49), rgb(85, 32, 49)},
                      });
    return palette;
}

// Sets the same sixteen roles as defaultPalette, with different values for several of them, and
// derives AlternateBase the same way.
QPalette easterPalette(QPalette palette) {
    setRoles(palette, {
                          {QPalette::WindowText, 0xFF5050, 0xFF5050, 0x6464FF},
                          {QPalette::Button, 0x0000FF, 0x4848FF, 0x4848FF},
                          {QPalette::Light, 0xFFFFCC, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Midlight, 0xFFFFCC, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Dark, 0x555555, 0x555555, 0x555555},
                          {QPalette::Mid, 0xC7C7C7, 0xC7C7C7, 0xC7C7C7},
                          {QPalette::Text, 0x000066, 0x000000, 0xC7C7C7},
                          {QPalette::BrightText, 0xFFFFCC, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::ButtonText, 0x50FFFF, 0x50FFFF, 0x6464FF},
                          {QPalette::Base, 0xFFFFCC, 0xFFFFCC, 0xDDDDCC},
                          {QPalette::Window, 0xA2FFA2, 0xA2FFA2, 0xA2FFA2},
                          {QPalette::Shadow, 0x000000, 0x000000, 0x999999},
                          {QPalette::Highlight, 0x678DB2, 0x678DB2, 0x567594},
                          {QPalette::HighlightedText, 0xFFFFCC, 0xFFFFFF, 0xFFFFFF},
                          {QPalette::Link, 0x0000EE, 0x0000EE, 0x0000EE},
                          {QPalette::LinkVisited, 0x52188B, 0x52188B, 0x52188B},
                      });
    setAlternateBase(palette, false, 110);
    return palette;
}

}  // namespace kqStylePalettes

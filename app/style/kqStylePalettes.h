#pragma once
// The palettes of the style's four modes. Each starts from the palette it is given (the
// application palette in force) and sets the roles of its mode in every colour group;
// roles a mode does not name keep the starting values.

#include <QPalette>

namespace kqStylePalettes {

QPalette defaultPalette(QPalette start);
// The default palette with the dark mode's roles on top.
QPalette darkPalette(QPalette start);
QPalette violaPalette(QPalette start);
QPalette easterPalette(QPalette start);

// The colour of error marks (a failed step and its count) in each mode: readable on the
// mode's Window colour and set apart from its WindowText.
inline constexpr QRgb defaultErrorColor = qRgb(0x80, 0x00, 0x00);
inline constexpr QRgb darkErrorColor = qRgb(0xFF, 0x99, 0x66);
inline constexpr QRgb violaErrorColor = qRgb(0xFF, 0xF0, 0x00);
inline constexpr QRgb easterErrorColor = qRgb(0x80, 0x00, 0x00);

}  // namespace kqStylePalettes

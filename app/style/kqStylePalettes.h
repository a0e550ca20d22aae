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

}  // namespace kqStylePalettes

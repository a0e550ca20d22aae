#pragma once
// The small bitmaps the style draws: check marks, radio rings and dot, header sort
// arrows, the combo-box arrow and the close and restore title-bar images.

#include <QColor>
#include <QImage>

namespace kqStyleImages {

// 13 × 13 check mark and partial (no-change) mark, in the light or dark greys.
const QImage& tick(bool dark);
const QImage& partialTick(bool dark);
// 13 × 13 radio-button ring (light or dark rim) and the dot of a checked one.
const QImage& ring(bool dark);
const QImage& radioDot();
// 11 × 10 sort arrows of a header section: up in black, down in #999999.
const QImage& headerArrowUp();
const QImage& headerArrowDown();
// 9 × 7 close and restore images in #333333.
const QImage& closeImage();
const QImage& restoreImage();
// 7 × 4 arrow of a combo box in the given colour.
QImage comboArrow(const QColor& colour);

}  // namespace kqStyleImages

// Where the rows of a DPX or Cineon image lie.

#include "dpx.h"

#include "rowCoding.h"

bool DpxRowLayout::supported() const {
    return (bitsPerChannel == 10 || bitsPerChannel == 12 || bitsPerChannel == 16) && (channels == 3 || channels == 4) &&
           width > 0;
}

int64_t DpxRowLayout::bytes() const {
    // Ten-bit components pack three to a 32-bit word, the row rounded up to whole words: an RGBA
    // row 2 pixels wide has 8 components, (8 + 2) / 3 = 3 words, 12 bytes.
    if (bitsPerChannel == 10) return (components() + 2) / 3 * 4;
    return components() * 2;
}

bool DpxRowLayout::fits(int64_t rows, int64_t offset, const _ImageMemReader& reader) const {
    // An unsupported layout is refused first, so bytes() is above zero, as dataHoldsRows needs for
    // its division.
    if (!supported() || rows <= 0) return false;
    return dataHoldsRows(reader, offset, rows, bytes());
}

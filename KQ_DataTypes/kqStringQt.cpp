#include "kqStringQt.h"

#include "kqText.h"

_kqString8_allSize<500> kqWideToString8(const char16_t* units, int length) {
    // A tag is cut in the middle when the tagged text passes 500 bytes, as the farm's
    // readers expect.
    return _kqString8_allSize<500>(tagUtf8Words(QString::fromUtf16(units, length)));
}

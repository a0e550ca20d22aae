/*
 * Decides whether the host's header record has a size the plug-in accepts.
 */
#include "imageFormat.h"

bool headerSizeAccepted(HeaderSizeCheck check, uint16_t structSize) {
    switch (check) {
    case HeaderSizeCheck::atLeast: return structSize >= _ImageHeader::recordSize;
    case HeaderSizeCheck::exactly: return structSize == _ImageHeader::recordSize;
    case HeaderSizeCheck::none: return true;
    }
    // Reached only for a value outside the enum, which is refused.
    return false;
}

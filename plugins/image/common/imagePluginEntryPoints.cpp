// The entry points of every image plug-in, over the plug-in's own kqImageFormat.
// Compiled into each plug-in (see kq_add_image_plugin).

#include "imagePluginEntryPoints.h"

#include "guardedCall.h"
#include "imageFormat.h"
#include "pluginReturn.h"

namespace {

// A host that hands over a missing record gets the answer of a failed call.
bool complete(const _ImageCall* call) {
    return call && call->reader && call->target && call->state;
}

int decodeWith(decltype(ImageFormat::decode8) decode, _ImageCall* call) {
    if (!decode) return rUnsupportedFormat;
    return guardedCall([&] {
        if (!complete(call)) return int(rCError);
        return decode(*call->reader, *static_cast<_ImageBuffer*>(call->target), call->state);
    });
}

}  // namespace

int32_t imgInfo(_PluginInfo* info) {
    return guardedCall([&] { return fillPluginInfo(info, kqImageFormat.identity); });
}

int32_t imgLoadHeader(_ImageCall* call) {
    return guardedCall([&] {
        if (!complete(call)) return int(rCError);
        auto& header = *static_cast<_ImageHeader*>(call->target);
        if (!headerSizeAccepted(kqImageFormat.headerSizeCheck, header.structSize)) return int(rKQDataVersionConflict);
        header.description = kqImageFormat.descriptionTag;
        return kqImageFormat.loadHeader(*call->reader, header, call->state);
    });
}

int32_t imgDecode8(_ImageCall* call) {
    return decodeWith(kqImageFormat.decode8, call);
}

int32_t imgDecodef(_ImageCall* call) {
    return decodeWith(kqImageFormat.decodeFloat, call);
}

// The plug-ins only read.
int32_t imgDecode16(_ImageCall*) { return rUnsupportedFormat; }
int32_t imgEncode8(_ImageCall*) { return rUnsupportedFormat; }
int32_t imgEncode16(_ImageCall*) { return rUnsupportedFormat; }
int32_t imgEncodef(_ImageCall*) { return rUnsupportedFormat; }

// Nothing to release: a plug-in keeps no state of its own.
int32_t imgUnload() { return rSuccessful; }

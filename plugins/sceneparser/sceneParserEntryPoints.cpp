// The two functions a submission program looks up: pInfo and pLoadSceneFile.

#include "guardedCall.h"
#include "lightwaveReader.h"
#include "pluginEntryPoint.h"
#include "pluginInfoRecord.h"
#include "pluginReturn.h"
#include "sceneCall.h"

#include <QString>
#include <QtGlobal>

namespace {

// The host string's first word is its length in UTF-16 units, and the units begin after the second
// word, so they start two words into the buffer.
QString scenePathOf(const uint16_t* hostString) {
    const uint16_t length = hostString[0];
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(hostString + 2), length);
}

}  // namespace

// Fills the host's info record through writePluginInfo and narrows the code that guardedCall
// returns to one byte. A null record gives rCError.
KQ_PLUGIN_ENTRY_POINT uint8_t pInfo(_PluginInfo* info) {
    return uint8_t(guardedCall([info]() -> int {
        if (!info) return rCError;
        return writePluginInfo(*info, {.version = _PluginInfo::sceneParserVersion,
                                       .kind = _PluginInfo::sceneParserKind,
                                       .name = "LightWave",
                                       .author = "Render farm scene parsers",
                                       .productVersion = kqSceneParser::kqVersion,
                                       .qtVersion = qVersion(),
                                       .fileFilter = "*.lws;"});
    }));
}

KQ_PLUGIN_ENTRY_POINT uint8_t pLoadSceneFile(_SceneCall* call) {
    return uint8_t(guardedCall([call]() -> int {
        // The path string and the job array are both dereferenced below, so a null call or a null
        // member gives rCError before any reading starts.
        if (!call || !call->scenePath || !call->jobs) return rCError;
        return kqSceneParser::loadLightwaveScene(scenePathOf(call->scenePath), *call->jobs);
    }));
}

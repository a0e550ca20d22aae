// The two functions a submission program looks up: pInfo and pLoadSceneFile.

#include "guardedCall.h"
#include "imageRecords.h"
#include "lightwaveReader.h"
#include "pluginReturn.h"
#include "sceneCall.h"

#include <QString>
#include <QtGlobal>

namespace {

constexpr uint16_t sceneParserInfoVersion = 0xB005;

QString scenePathOf(const uint16_t* hostString) {
    const uint16_t length = hostString[0];
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(hostString + 2), length);
}

}  // namespace

// The build hides every symbol by default; these two are the plug-in's interface.
#define KQ_SCENE_ENTRY_POINT extern "C" __attribute__((visibility("default")))

KQ_SCENE_ENTRY_POINT uint8_t pInfo(_PluginInfo* info) {
    return uint8_t(guardedCall([info]() -> int {
        if (!info) return rCError;
        info->productVersion = kqSceneParser::kqVersion;
        if (const char* qt = qVersion()) info->qtVersion = qt;
        info->kind = 1;
        info->name = "LightWave";
        info->author = "Render farm scene parsers";
        info->pluginVersion = "1.0";
        const uint16_t hostVersion = info->structId;
        info->structId = sceneParserInfoVersion;
        if (hostVersion != sceneParserInfoVersion) return rKQDataVersionConflict;
        info->infoFlag = 0;
        info->fileFilter = "*.lws;";
        return rSuccessful;
    }));
}

KQ_SCENE_ENTRY_POINT uint8_t pLoadSceneFile(_SceneCall* call) {
    return uint8_t(guardedCall([call]() -> int {
        if (!call || !call->scenePath || !call->jobs) return rCError;
        return kqSceneParser::loadLightwaveScene(scenePathOf(call->scenePath), *call->jobs);
    }));
}

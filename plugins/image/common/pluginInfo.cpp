#include "pluginInfo.h"

#include "pluginReturn.h"

#include "kqVersion.h"

int fillPluginInfo(_PluginInfo* info, const PluginIdentity& identity) {
    if (!info) return rCError;
    // A plug-in without Qt reports "0"; a Qt library that reports no version leaves the
    // text as the host set it.
    const int answer = writePluginInfo(*info, {.version = _PluginInfo::imageVersion,
                                               .kind = _PluginInfo::imageKind,
                                               .name = identity.name,
                                               .author = identity.author,
                                               .productVersion = kqVersionText,
                                               .qtVersion = identity.qtVersion ? identity.qtVersion() : "0",
                                               .fileFilter = identity.fileFilter});
    if (answer != rSuccessful) return answer;
    info->capabilities = identity.capabilities;
    info->stateSize = identity.stateSize;
    return rSuccessful;
}

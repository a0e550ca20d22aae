#include "pluginInfo.h"

#include "pluginReturn.h"

#include "kqVersion.h"

int fillPluginInfo(_PluginInfo* info, const PluginIdentity& identity) {
    if (!info) return rCError;
    info->productVersion = kqVersionText;
    // A Qt library that reports no version leaves the text as the host set it.
    info->qtVersion = identity.qtVersion ? identity.qtVersion() : "0";
    info->kind = 2;
    info->name = identity.name;
    info->author = identity.author;
    info->pluginVersion = "1.0";

    const uint16_t hostVersion = info->structId;
    info->structId = _PluginInfo::imageVersion;
    if (hostVersion != _PluginInfo::imageVersion) return rKQDataVersionConflict;

    info->infoFlag = 0;
    info->fileFilter = identity.fileFilter;
    info->capabilities = identity.capabilities;
    info->stateSize = identity.stateSize;
    return rSuccessful;
}

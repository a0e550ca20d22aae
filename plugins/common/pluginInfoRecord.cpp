/*
 * Copies the plug-in's identity into the host's record, then swaps in its own version word; the
 * host's earlier word decides whether the rest is written.
 */
#include "pluginInfoRecord.h"

#include "pluginReturn.h"

int writePluginInfo(_PluginInfo& info, const PluginInfoFields& fields) {
    info.productVersion = fields.productVersion;
    info.qtVersion = fields.qtVersion;
    info.kind = fields.kind;
    info.name = fields.name;
    info.author = fields.author;
    info.pluginVersion = "1.0";

    const uint16_t hostVersion = info.structId;
    info.structId = fields.version;
    if (hostVersion != fields.version) return rKQDataVersionConflict;

    info.infoFlag = 0;
    info.fileFilter = fields.fileFilter;
    return rSuccessful;
}

/*
 * Supplies DPX tests the loaded plug-in and one shared fixture set.
 */
#include "dpxTesting.h"

const ImagePluginApi& dpxPlugin() {
    return loadedPlugin(KQ_DPX_PLUGIN);
}

const ImageFixtures& dpxFixtures() {
    static const ImageFixtures fixtures("dpx");
    return fixtures;
}

#include "bmpTesting.h"

const ImagePluginApi& bmpPlugin() {
    return loadedPlugin(KQ_BMP_PLUGIN);
}

const ImageFixtures& bmpFixtures() {
    static const ImageFixtures fixtures("bmp");
    return fixtures;
}

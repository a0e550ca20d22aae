#pragma once
// The nine functions an image plug-in exports, under their plain C names.

#include "imageRecords.h"
#include "pluginEntryPoint.h"

KQ_PLUGIN_ENTRY_POINT int32_t imgInfo(_PluginInfo* info);
KQ_PLUGIN_ENTRY_POINT int32_t imgLoadHeader(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgDecode8(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgDecode16(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgDecodef(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgEncode8(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgEncode16(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgEncodef(_ImageCall* call);
KQ_PLUGIN_ENTRY_POINT int32_t imgUnload();

#pragma once
// How a plug-in's entry points are declared: plain C names, the only symbols the build
// does not hide (each plug-in's version script lists them).

#define KQ_PLUGIN_ENTRY_POINT extern "C" __attribute__((visibility("default")))

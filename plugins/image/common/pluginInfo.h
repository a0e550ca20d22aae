#pragma once
// What a plug-in tells the host about itself, and how imgInfo writes it.

#include "pluginInfoRecord.h"

#include <cstdint>

struct PluginIdentity {
    const char* name;
    const char* author;
    const char* fileFilter;  // patterns, each followed by ';'
    uint32_t stateSize;      // bytes of private state the host provides for each file
    uint16_t capabilities;
    const char* (*qtVersion)();  // null for a plug-in without Qt
};

// Capability bits: a working imgDecode8, a working imgDecodef.
inline constexpr uint16_t canDecode8 = 0x02;
inline constexpr uint16_t canDecodeFloat = 0x20;

inline constexpr const char* imagePluginAuthor = "Render farm image plug-ins";

// Fills the record in the host's order. A record that carries another version word
// gets only the names and versions, and the answer rKQDataVersionConflict.
int fillPluginInfo(_PluginInfo* info, const PluginIdentity& identity);

#pragma once
// The record in which a plug-in tells its host who it is (imgInfo of an image plug-in,
// pInfo of the scene parser). The host is compiled separately and allocates it, so its
// layout is fixed to the byte.

#include "kqString.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

struct _PluginInfo {
    // Each kind of plug-in: its kind, and the version word a host sets and it answers with.
    static constexpr uint16_t sceneParserKind = 1;
    static constexpr uint16_t sceneParserVersion = 0xB005;
    static constexpr uint16_t imageKind = 2;
    static constexpr uint16_t imageVersion = 0xA004;

    uint16_t structId;
    uint16_t kind;
    uint8_t reserved4[14];
    _kqString<50> name;
    _kqString<100> author;
    _kqString<25> pluginVersion;
    _kqString<25> productVersion;
    _kqString<25> qtVersion;
    uint8_t infoFlag;
    uint8_t reserved499[13];
    uint32_t stateSize;
    _kqString<50> fileFilter;
    uint16_t capabilities;
};

#pragma pack(pop)

static_assert(offsetof(_PluginInfo, structId) == 0 && offsetof(_PluginInfo, kind) == 2 &&
              offsetof(_PluginInfo, name) == 18 && offsetof(_PluginInfo, author) == 124 &&
              offsetof(_PluginInfo, pluginVersion) == 330 && offsetof(_PluginInfo, productVersion) == 386 &&
              offsetof(_PluginInfo, qtVersion) == 442 && offsetof(_PluginInfo, infoFlag) == 498 &&
              offsetof(_PluginInfo, stateSize) == 512 && offsetof(_PluginInfo, fileFilter) == 516 &&
              offsetof(_PluginInfo, capabilities) == 622);
static_assert(sizeof(_PluginInfo::name) == 106 && sizeof(_PluginInfo::author) == 206 &&
              sizeof(_PluginInfo::qtVersion) == 56 && sizeof(_PluginInfo::fileFilter) == 106);
static_assert(sizeof(_PluginInfo) == 624);

// What every kind of plug-in writes into the record.
struct PluginInfoFields {
    uint16_t version;  // _PluginInfo::imageVersion or sceneParserVersion
    uint16_t kind;     // _PluginInfo::imageKind or sceneParserKind
    const char* name;
    const char* author;
    const char* productVersion;
    const char* qtVersion;   // null: the text stays as the host set it
    const char* fileFilter;  // patterns, each followed by ';'
};

// Fills the record in the host's order: the names and versions, then the plug-in's version
// word. A record that carried another version word gets only those and the answer
// rKQDataVersionConflict, so that the host can retry with the plug-in's; otherwise the rest
// follows (the caller adds what its kind reports beyond it) and the answer is rSuccessful.
int writePluginInfo(_PluginInfo& info, const PluginInfoFields& fields);

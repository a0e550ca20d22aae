/*
 * Lays out one 1000-byte user record whose every field offset is fixed by the static_asserts.
 * padding365 is its only explicit filler.
 */
#pragma once
// One user of the farm as the server keeps it.

#include "kqString.h"
#include "kqTime.h"

#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 4)

struct _UserSettings {
    _kqString<100> name;
    _kqString8_allSize<100> emailAddress;
    _kqString8_allSize<50> carriedText310;
    quint8 carried364;
    // Without this byte mapUNC would start at 365, not at the 366 its assert requires.
    quint8 padding365;
    _kqString8_allSize<100> mapUNC;
    _kqString8_allSize<50> mapLocal;
    _kqString<50> userGroup;
    _kqString<50> loginUser;
    _kqString8_allSize<50> carriedText736;
    bool emailStatus;
    bool emailError;
    // _kqTime takes 8 bytes here: userAdded at 792, lastUsed at 800, uniqueID at 808.
    _kqTime userAdded;
    _kqTime lastUsed;
    quint16 uniqueID;
    // The number in each carried name is its byte offset in the record, which the asserts below
    // check one by one.
    quint8 carried810[20];
    quint8 carried830[20];
    quint8 carried850[20];
    quint8 carried870[4];
    quint8 carried874[20];
    quint8 carried894[20];
    quint8 carried914[20];
    bool isAdmin;
    // Five bytes bring carried940 to 940, so no padding member is needed. Its 30 pairs end the
    // record at exactly 1000.
    quint8 carried935[5];
    quint8 carried940[30][2];

    _UserSettings();  // every byte zero

    // For a record taken from the wire: every text inside its capacity.
    void clampLengths();
};

#pragma pack(pop)

// Text sizes follow from these offsets: the _kqString<100> name takes 206 bytes, and the
// _kqString8_allSize<100> emailAddress takes 104.
static_assert(sizeof(_UserSettings) == 1000);
static_assert(offsetof(_UserSettings, emailAddress) == 206);
static_assert(offsetof(_UserSettings, carriedText310) == 310);
static_assert(offsetof(_UserSettings, carried364) == 364);
static_assert(offsetof(_UserSettings, mapUNC) == 366);
static_assert(offsetof(_UserSettings, mapLocal) == 470);
static_assert(offsetof(_UserSettings, userGroup) == 524);
static_assert(offsetof(_UserSettings, loginUser) == 630);
static_assert(offsetof(_UserSettings, carriedText736) == 736);
static_assert(offsetof(_UserSettings, emailStatus) == 790);
static_assert(offsetof(_UserSettings, emailError) == 791);
static_assert(offsetof(_UserSettings, userAdded) == 792);
static_assert(offsetof(_UserSettings, lastUsed) == 800);
static_assert(offsetof(_UserSettings, uniqueID) == 808);
static_assert(offsetof(_UserSettings, carried810) == 810);
static_assert(offsetof(_UserSettings, carried830) == 830);
static_assert(offsetof(_UserSettings, carried850) == 850);
static_assert(offsetof(_UserSettings, carried870) == 870);
static_assert(offsetof(_UserSettings, carried874) == 874);
static_assert(offsetof(_UserSettings, carried894) == 894);
static_assert(offsetof(_UserSettings, carried914) == 914);
static_assert(offsetof(_UserSettings, isAdmin) == 934);
static_assert(offsetof(_UserSettings, carried935) == 935);
static_assert(offsetof(_UserSettings, carried940) == 940);

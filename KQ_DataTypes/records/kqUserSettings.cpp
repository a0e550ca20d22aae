/*
 * Gives _UserSettings its zeroed starting state and clamps all eight of its text fields, leaving
 * the other bytes as they are.
 */
#include "kqUserSettings.h"

#include "kqRecord.h"

_UserSettings::_UserSettings() { kqZeroRecord(*this); }

void _UserSettings::clampLengths() {
    name.clampLength();
    emailAddress.clampLength();
    carriedText310.clampLength();
    mapUNC.clampLength();
    mapLocal.clampLength();
    userGroup.clampLength();
    loginUser.clampLength();
    carriedText736.clampLength();
}

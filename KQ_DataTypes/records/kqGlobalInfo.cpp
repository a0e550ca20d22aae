/*
 * Builds the farm-wide info records with every byte zero and keeps their fixed-size texts within
 * capacity. _GlobalInfo also sets its version word and the current time.
 */
#include "kqGlobalInfo.h"

#include "kqRecord.h"

_GlobalInfoList::_GlobalInfoList() { kqZeroRecord(*this); }

void _GlobalInfoList::clampLengths() {
    for (_GlobalInfoListEntry& entry : entries) entry.name.clampLength();
}

_GlobalInfoBlock::_GlobalInfoBlock() { kqZeroRecord(*this); }

void _GlobalInfoBlock::clampLengths() {
    for (_GlobalInfoBlockEntry& entry : entries) {
        entry.carriedText0.clampLength();
        entry.carriedText56.clampLength();
    }
}

_GlobalInfo::_GlobalInfo() {
    kqZeroRecord(*this);
    version = versionWord;
    // Only the outer time is set; the nested block's carriedTime stays zero.
    time.setCurrentTime();
}

void _GlobalInfo::clampLengths() {
    for (_GlobalInfoList& list : lists) list.clampLengths();
    block.clampLengths();
}

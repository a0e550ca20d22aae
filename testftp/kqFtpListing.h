#pragma once
// Reading the lines of a remote folder listing (LIST) into entries: the Unix form
// ("drwxr-xr-x 2 owner group 4096 Mar  5 14:07 name") and the DOS form
// ("03-05-19  10:15PM  <DIR>  name").

#include "kqFtpEntry.h"

#include <QByteArray>
#include <cstdint>

struct _kqFtpListingClock {
    int currentYear = 0;  // the local year (years since 1900) of the run
    int64_t now = 0;      // the local clock at the start of the run, seconds since 1970
};

// Parses the listing (lines separated by "\n"; "\r\n" allowed) and appends one entry
// per accepted line, with an empty folder. Lines that are no entry ("total 12", ".",
// "..", symbolic links, anything unreadable) are skipped. Names are taken as UTF-8
// when they are valid UTF-8, else as Latin-1.
//
// Unix times carry no zone: they are read as local standard time. An "hh:mm" entry has
// no year: it is dated in the current year, or in the year before when that date would
// lie more than a day ahead of `now` (listings show the time only for the last months).
// DOS times are local times; two-digit years 70..99 are 19xx, 00..69 20xx.
// Returns the number of entries appended.
int parseFtpListing(const QByteArray& listing, const _kqFtpListingClock& clock, _kqFtpEntryList& list);

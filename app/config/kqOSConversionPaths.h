#pragma once
// Path conversions between operating systems: one place as seen on Windows, Linux and
// Mac. OSConversion.ini (and a copy in globalconfig.ini) holds each entry as the value
// windows + "?" + linux + "?" + mac.

#include "kqString.h"

#include <QString>

struct _osConversionPaths {
    _kqString8_allSize<200> windowsPath;
    _kqString8_allSize<200> linuxPath;
    _kqString8_allSize<200> macPath;

    void clear();

    // An entry is kept in the files when at least two of its paths are set.
    bool worthKeeping() const;

    QString toValue() const;

    // A value without "?" leaves the entry as it is. Otherwise the text before the first
    // "?" is the Windows path; when another "?" follows, the texts before and after it
    // are the Linux and Mac paths, else those two stay. Paths are Latin-1, cut at 200.
    void fromValue(const QString& value);
};

constexpr int kqOSConversionCount = 60;

#pragma once
// The job-data exclude list: the names of the key jJobDataLocationExclude, parsed.

#include "kqString.h"

#include <QString>
#include <QtGlobal>

struct _excludeList {
    static constexpr int capacity = 20;

    _kqString<50> names[capacity];
    qint32 count = 0;
    quint8 keepCase = 0;  // names keep their case when set; nothing here sets it

    // Replaces the names: the text is split at ";" when it holds one, else at ","; empty
    // parts are dropped; the first 20 parts are trimmed, lower-cased unless keepCase is
    // set, and cut at 50 units. A part of only white space stays as an empty name.
    void fromText(const QString& text);
};

#pragma once
// A list of client names as the client-group file writes them: "a; b; c" or "a,b,c".

#include "kqString.h"

#include <QString>
#include <vector>

struct _ClientNameList {
    static constexpr int capacity = 1500;

    std::vector<_kqString<50>> names;  // at most `capacity`

    int count() const { return int(names.size()); }

    // Split at ";" when the text holds one, else at ","; empty parts skipped; each part
    // trimmed and cut at 50 characters; the first 1500 parts are kept.
    void setFromString(const QString& text);
};

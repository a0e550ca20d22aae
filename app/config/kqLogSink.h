#pragma once
// The one log call of a farm program: a level, flags (kqLogLevels.h) and a text. The
// application object implements it; the configuration and the other parts below it write
// through a pointer to it.

#include "kqLogLevels.h"

#include <QString>

class _kqLogSink {
public:
    virtual void log(int level, int flags, const QString& text) = 0;
    virtual ~_kqLogSink() = default;
};

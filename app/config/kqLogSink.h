#pragma once
// The one log call of a farm program: a level (0 critical failure, 1 error, 2 warning,
// higher levels information), flags and a text. The application object implements it;
// the configuration and the other parts below it write through a pointer to it.

#include <QString>

class _kqLogSink {
public:
    virtual void log(int level, int flags, const QString& text) = 0;
    virtual ~_kqLogSink() = default;
};

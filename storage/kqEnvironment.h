#pragma once
// Environment variables and the millisecond sleep.

#include <QString>

// The variable's value, empty when it is not set. "ProgramFiles" (in any letter case)
// is first looked up as "ProgramW6432", whose value wins when it is set.
QString kqGetEnvironmentVariable(const QString& name);

// Sleeps the calling thread; 0 and negative values return at once.
void kqSleep(int milliseconds);

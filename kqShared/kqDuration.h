#pragma once
// Durations as text.

#include <QString>
#include <QtGlobal>

// Hours (not padded, with a '-' for negative durations), two-digit minutes and seconds:
// "1:00:00" for 3600, "-5:30:00" for -19800, "0:00:07" for 7, "27:46:40" for 100000.
QString kqSec2hms(qint64 seconds);

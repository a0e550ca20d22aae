/*
 * Formats a signed second count from its magnitude, with the sign in front: -59 gives "-0:00:59".
 */
#include "kqDuration.h"

QString kqSec2hms(qint64 seconds) {
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2:%3:%4")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600)
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

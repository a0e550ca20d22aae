// Prints time values for the zone tests, which compare them with Python's. Run under
// TZ (and faketime), so that each run computes the local-time offset afresh.
// Arguments are command names, each followed by its values:
//   offset | texts T... | dates D/M/Y... | yymmdd TEXT... | from32 V... | days A B... |
//   dst SLEEP_SECONDS
#include "kqTime.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

_kqTime timeOf(const QString& text) {
    _kqTime t;
    t.setSeconds(text.toLongLong());
    return t;
}

QString texts(const _kqTime& t) {
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QString::fromLatin1(t.asKQ8StringMt().c_str()), t.asStringShort(), t.asStringHourMinSec())
        .arg(t.asLocalSeconds());
}

QString date(const QString& dayMonthYear) {
    const QStringList parts = dayMonthYear.split(u'/');
    _kqTime t;
    t.setDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    return QString::number(t.seconds);
}

QString yymmdd(const QString& text) {
    _kqTime t(true);
    const bool ok = t.fromYYMMDD(text);
    return QStringLiteral("%1 %2").arg(int(ok)).arg(t.seconds);
}

QString from32(const QString& value) {
    _kqTime local, utc;
    local.setFromUint32(value.toUInt(), false);
    utc.setFromUint32(value.toUInt(), true);
    return QStringLiteral("%1 %2").arg(local.seconds).arg(utc.seconds);
}

// The cached offset is not refreshed while the process runs: a switch of daylight-saving
// time shows as a difference until the cache is corrected.
QString acrossSwitch(const QString& sleepSeconds) {
    const int before = _kqTime::getTime_Start_OffSet();
    std::this_thread::sleep_for(std::chrono::seconds(sleepSeconds.toInt()));
    const int difference = _kqTime::testIfOfsetIsRight(false);
    const int stillCached = _kqTime::getTime_Start_OffSet();
    const int remaining = _kqTime::testIfOfsetIsRight(true);
    return QStringLiteral("%1 %2 %3 %4 %5").arg(before).arg(difference).arg(stillCached).arg(remaining)
        .arg(_kqTime::getTime_Start_OffSet());
}

}  // namespace

int main(int argc, char** argv) {
    QString command;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLatin1(argv[i]);
        if (arg == u"offset") {
            const int offset = _kqTime::getTime_Start_OffSet();
            print(QStringLiteral("%1 %2").arg(offset).arg(_kqTime::testIfOfsetIsRight(false)));
        } else if (arg.at(0).isLetter()) {
            command = arg;
        } else if (command == u"texts") {
            print(texts(timeOf(arg)));
        } else if (command == u"dates") {
            print(date(arg));
        } else if (command == u"yymmdd") {
            print(yymmdd(arg));
        } else if (command == u"from32") {
            print(from32(arg));
        } else if (command == u"days" && i + 1 < argc) {
            print(QString::number(daysBetween(timeOf(arg), timeOf(QString::fromLatin1(argv[++i])))));
        } else if (command == u"dst") {
            print(acrossSwitch(arg));
        } else {
            return 2;
        }
    }
    return 0;
}

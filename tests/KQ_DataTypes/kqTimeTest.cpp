// The time type, its texts and the stopwatch. Local time is checked against Python in
// several zones (TZ) and across switches of daylight-saving time (faketime).
#include "kqTime.h"
#include "kqTestProcess.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The same commands as the probe, answered by Python's time module.
const char* const pythonTimes = R"py(
import sys, time
offset = time.localtime().tm_gmtoff
def midnight(year, month, day):
    return int(time.mktime((year, month, day, 0, 0, 0, 0, 0, -1)))
def day_number(t):
    return (t + offset) // 86400
args, command, i = sys.argv[1:], None, 0
while i < len(args):
    a = args[i]; i += 1
    if a == "offset":
        print(offset, 0)
    elif a[0].isalpha():
        command = a
    elif command == "texts":
        t = int(a); lt = time.localtime(t)
        mt = "-.-" if t <= 0 else time.strftime("%b %d. %H:%M.%S", lt)
        print("%s|%s|%s|%d" % (mt, time.strftime("%m.%d %H:%M.%S", lt),
                               time.strftime("%H:%M.%S", time.gmtime(t + offset)), t + offset))
    elif command == "dates":
        d, m, y = map(int, a.split("/")); print(midnight(y, m, d))
    elif command == "yymmdd":
        print(1, midnight(2000 + int(a[:2]), int(a[2:4]), int(a[4:])))
    elif command == "from32":
        print(int(a) - offset, int(a))
    elif command == "days":
        print(abs(day_number(int(a)) - day_number(int(args[i])))); i += 1
    elif command == "dst":
        start = int(time.mktime(time.strptime(a, "%Y-%m-%d %H:%M:%S")))
        sleep = int(args[i]); i += 1
        before, after = time.localtime(start).tm_gmtoff, time.localtime(start + sleep).tm_gmtoff
        print(before, after - before, before, 0, after)
)py";

const QStringList zoneTable = {
    "offset",
    // 1970, a day in March, summer, around New Year in UTC, 2038 and after, no time.
    "texts", "1", "86399", "1709647629", "1719792000", "1704067199", "1704067200", "2147483647", "2182000000",
    "4102444800", "0", "-1",
    // Ordinary days, switch days of Berlin and Auckland, a day that rolls over, 2040.
    "dates", "5/3/2024", "31/3/2024", "27/10/2024", "29/9/2024", "7/4/2024", "31/2/2024", "1/7/2040", "15/1/1995",
    "yymmdd", "240131", "400701",
    "from32", "3600", "2147483647", "4000000000",
    "days", "1709647629", "1709665629", "1704067199", "1704067200", "1709647629", "1719792000", "2147483000",
    "2147570000",
};

void requireZone(const QString& zone) {
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + zone)) << "tzdata is missing: " << zone.toStdString();
}

TEST(LocalTime, AgreesWithPythonInEveryZone) {
    const QStringList zones = {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Kathmandu", "Pacific/Auckland",
                               "Pacific/Kiritimati"};
    for (const QString& zone : zones) {
        requireZone(zone);
        const QStringList environment = {QStringLiteral("TZ=") + zone};
        const QByteArray ours = runProgram(QStringLiteral(KQ_TIME_PROBE), zoneTable, environment);
        const QByteArray python = runPython(pythonTimes, zoneTable, environment);
        EXPECT_EQ(ours.toStdString(), python.toStdString()) << zone.toStdString();
    }
}

// The offset is computed once; a switch of daylight-saving time while the process runs
// shows as a difference until testIfOfsetIsRight(true) corrects the cache. Auckland
// moves to UTC+13 here, which must not come out a day off.
TEST(LocalTime, CachedOffsetAcrossDaylightSavingSwitches) {
    // Each run starts two hours before a switch and sleeps three; faketime runs the clock
    // 1,000 times faster, which leaves the probe 7 s to start before the switch (seconds
    // even on a busy machine, under the sanitizer) and takes 11 s. The three run at once.
    struct Switch {
        const char *zone, *start;
    } switches[] = {{"Europe/Berlin", "2024-03-31 00:00:00"},
                    {"Europe/Berlin", "2024-10-27 01:00:00"},
                    {"Pacific/Auckland", "2024-09-29 00:00:00"}};
    const QString sleep = QStringLiteral("10800");
    std::vector<std::unique_ptr<QProcess>> probes;
    for (const Switch& s : switches) {
        requireZone(QString::fromLatin1(s.zone));
        // faketime preloads its library ahead of AddressSanitizer's in sanitizer builds.
        probes.push_back(startProgram(
            QStringLiteral("faketime"),
            {"-f", QStringLiteral("@%1 x1000").arg(s.start), QStringLiteral(KQ_TIME_PROBE), "dst", sleep},
            {QStringLiteral("TZ=") + s.zone, "ASAN_OPTIONS=verify_asan_link_order=0"}));
    }
    for (size_t i = 0; i < probes.size(); ++i) {
        const Switch& s = switches[i];
        const QByteArray ours = outputOf(*probes[i]);
        const QByteArray python = runPython(pythonTimes, {"dst", s.start, sleep}, {QStringLiteral("TZ=") + s.zone});
        EXPECT_EQ(ours.toStdString(), python.toStdString()) << s.zone << " " << s.start;
        EXPECT_NE(python.split(' ').at(1), "0") << "no switch while sleeping from " << s.start;
    }
}

TEST(TimeType, TwoDigitAndOutOfRangeDatePartsAreClamped) {
    const auto midnight = [](int day, int month, int year) {
        _kqTime t(true);
        t.setDate(day, month, year);
        return t.seconds;
    };
    EXPECT_EQ(midnight(31, 1, 24), midnight(31, 1, 2024));
    EXPECT_EQ(midnight(0, 13, 2024), midnight(1, 12, 2024));
    EXPECT_EQ(midnight(40, -2, -7), midnight(31, 1, 2014));
    EXPECT_EQ(midnight(1, 1, 5000), midnight(1, 1, 3000));
    EXPECT_EQ(midnight(15, 6, 1950), midnight(15, 6, 2050));  // years before 1990 count from 2000

    _kqTime t(true);
    EXPECT_TRUE(t.fromYYMMDD(QStringLiteral("241331")));
    EXPECT_EQ(t.seconds, midnight(31, 12, 2024));
    EXPECT_TRUE(t.fromYYMMDD(QStringLiteral("xx0101")));
    EXPECT_EQ(t.seconds, midnight(1, 1, 2000));
    EXPECT_FALSE(t.fromYYMMDD(QStringLiteral("24013")));
    EXPECT_EQ(t.seconds, 0);
}

TEST(TimeType, TextsOfNoTime) {
    _kqTime none;
    EXPECT_EQ(none.seconds, 0);
    EXPECT_STREQ(none.asKQ8StringMt().c_str(), "-.-");
    none.setSeconds(-5);
    EXPECT_STREQ(none.asKQ8StringMt().c_str(), "-.-");
    EXPECT_EQ(_kqTime(false).seconds, 0);
}

TEST(TimeType, NowAndIntervals) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const _kqTime now(true);
    _kqTime later;
    later.setCurrentTime(120);
    EXPECT_LE(before - 1, now.seconds);  // time() may lag a clock tick behind Qt's clock
    EXPECT_LE(now.seconds, QDateTime::currentSecsSinceEpoch());
    EXPECT_GE(later.seconds - now.seconds, 120);
    EXPECT_LT(now, later);

    _kqTime longAgo;
    longAgo.setSeconds(now.seconds - 100);
    EXPECT_TRUE(isTimeOver(longAgo, 10));
    EXPECT_FALSE(isTimeOver(longAgo, 1000));

    _kqTime fromQt;
    fromQt = QDateTime::fromSecsSinceEpoch(1709647629);
    EXPECT_EQ(fromQt.seconds, 1709647629);
    std::tm fields;
    fromQt.to_tm(fields);
    EXPECT_EQ(fromQt.asString(), QDateTime::fromSecsSinceEpoch(1709647629).toString(u"yyyy-MM-dd HH:mm:ss"));
}

TEST(TimeType, FileTimes) {
    EXPECT_EQ(fileTimeToUnix(0xD53E8000u, 0x019DB1DEu), 0);  // 1970-01-01 00:00:00 UTC
    EXPECT_EQ(fileTimeToUnix(0xD53E8000u + 10000000u, 0x019DB1DEu), 1);
    EXPECT_EQ(fileTimeToUnix(0, 0), -11644473600);
}

TEST(TimeType, DurationTexts) {
    struct Case {
        int ms;
        bool withSeconds;
        const char* text;
    } cases[] = {{5, false, ".005"}, {999, false, ".999"}, {1000, false, "1.000"}, {1500, false, "1.500"},
                 {5, true, "0.005"}, {61042, true, "61.042"}};
    for (const Case& c : cases) EXPECT_EQ(msToSecondsText(c.ms, c.withSeconds), QString::fromLatin1(c.text)) << c.ms;
}

TEST(Timer, ElapsedStaysNonNegativeAcrossATickWrap) {
    EXPECT_EQ(kqTimer::ticksBetween(0xFFFFFF00u, 0x100u), 0x200);
    EXPECT_EQ(kqTimer::ticksBetween(1000, 1250), 250);

    kqTimer timer;
    EXPECT_GE(timer.elapsed(), 0);
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_TRUE(timer.restartAndString().endsWith(QLatin1String(" s")));
}

}  // namespace

// Runs INI store operations in a process of its own, for the tests that need several
// processes, a fake clock or a process killed in the middle of a save.
//
//   kqIniProbe count <file> <times>      adds 1 to Counter/n that many times, each under the lock
//   kqIniProbe saves <file> <times>      that many saves of Data/step, each opened for writing
//   kqIniProbe rewrite <file> <keys>     saves ever new generations of a large file until killed

#include "kqIniSettings.h"

#include <QString>
#include <cstdio>
#include <cstring>

namespace {

// Says why the store failed, for the test that started the probe, and gives `code`.
int failed(const _iniSettings& ini, int code) {
    std::fprintf(stderr, "%s", ini.errorText().toLocal8Bit().constData());
    return code;
}

int count(const QString& path, int times) {
    for (int i = 0; i < times; ++i) {
        _iniSettings ini(path, QStringLiteral("count"), QStringLiteral("probe"), QStringLiteral("kqIniProbe"));
        if (!ini.openForWrite(20000, false)) return failed(ini, 2);
        ini.setValue(QStringLiteral("Counter/n"), ini.value(QStringLiteral("Counter/n"), 0).toInt() + 1);
        if (!ini.save(-1, true)) return failed(ini, 3);
    }
    return 0;
}

int saves(const QString& path, int times) {
    for (int i = 0; i < times; ++i) {
        _iniSettings ini(path, QStringLiteral("step text"), QStringLiteral("render user"), QStringLiteral("kqIniProbe"));
        if (!ini.openForWrite(1000, false)) return 2;
        ini.setValue(QStringLiteral("Data/step"), i);
        if (!ini.save(i == 0 ? 805 : -1, true)) return 3;
    }
    return 0;
}

// Every key of a generation holds the generation's number.
int rewrite(const QString& path, int keys) {
    for (int generation = 1;; ++generation) {
        _iniSettings ini(path, QString(), QString(), QString());
        for (int k = 0; k < keys; ++k) ini.setValue(QStringLiteral("Big/key%1").arg(k, 6, 10, QLatin1Char('0')), generation);
        if (!ini.save(generation, true)) return 3;
        std::printf("saved %d\n", generation);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 1;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int number = std::atoi(argv[3]);
    if (!std::strcmp(argv[1], "count")) return count(path, number);
    if (!std::strcmp(argv[1], "saves")) return saves(path, number);
    if (!std::strcmp(argv[1], "rewrite")) return rewrite(path, number);
    return 1;
}

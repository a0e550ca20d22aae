// Loading a client statistics file (the whole 38 MB image from its container) against
// zlib's own gzread of the same file into a buffer of the same size, in the same
// process.

#include "kqBenchTiming.h"
#include "kqClientStats.h"
#include "kqContainer.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <zlib.h>

namespace {

constexpr int runs = 9;

// 180 days of a busy client: every sample set, a few job threads at work.
std::unique_ptr<_kqClientStats_data> busyClient() {
    auto stats = _kqClientStats_data::create();
    stats->clear();
    std::mt19937 random(11);
    for (int d = 0; d < _kqClientStats_data::dayCount; ++d) {
        _ClientStatsDay& day = stats->days[d];
        day.daySet = 1;
        day.day = 16000 + d;
        for (_ClientStatsDayData& sample : day.samples) {
            sample.userLoggedIn = random() % 2;
            sample.cpuTotal = quint8(random() % 256);
            sample.memTotal10MB = qint16(1000 + random() % 200);
            for (int t = 0; t < 3; ++t) {
                _ClientStatsDayDataJobthread& thread = sample.jobThreads[t];
                thread.status = qint8(random() % 5);
                thread.cpuRender = quint8(random() % 256);
                thread.memRender10MB = quint16(300 + random() % 50);
                thread.jobIDShort = 0x1200 + quint32(d % 7);
            }
        }
        for (_ClientStatsDayDataHourly& hour : day.hourly) hour.jobThreads[0] = {quint16(random() % 100), 0, 0, 1, 0};
    }
    return stats;
}

}  // namespace

int main() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("client.kqz"));
    {
        const auto stats = busyClient();
        if (const int code = writeContainerFile(path, true, stats.get(), sizeof *stats, nullptr, 0)) {
            std::fprintf(stderr, "cannot write %s: %d\n", qPrintable(path), code);
            return 1;
        }
    }
    const QByteArray nativePath = path.toLocal8Bit();
    const auto ours = _kqClientStats_data::create();
    const auto reference = std::make_unique<char[]>(4 + sizeof(_kqClientStats_data));

    const Comparison load = alternate(
        runs,
        [&] {
            if (!ours->loadFromFile(path)) std::abort();
        },
        [&] {
            gzFile file = gzopen(nativePath.constData(), "rb");
            gzbuffer(file, 256 * 1024);  // the container reader's buffer size
            const unsigned size = 4 + sizeof(_kqClientStats_data);
            if (!file || gzread(file, reference.get(), size) != int(size)) std::abort();
            gzclose(file);
        });
    printBench("client statistics load, 38 MB", load, "zlib gzread of the same file");
    return 0;
}

// Loading a client statistics file (the whole 38 MB image from its container) against
// zlib's own gzread of the same file into a buffer of the same size, in the same
// process. Runs alternate between the two; the medians and their ratio are printed.

#include "kqClientStats.h"
#include "kqContainer.h"

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>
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

double secondsOf(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    std::vector<double> ourTimes, referenceTimes;
    for (int run = 0; run < runs; ++run) {
        ourTimes.push_back(secondsOf([&] {
            if (!ours->loadFromFile(path)) std::abort();
        }));
        referenceTimes.push_back(secondsOf([&] {
            gzFile file = gzopen(nativePath.constData(), "rb");
            gzbuffer(file, 256 * 1024);  // the container reader's buffer size
            const unsigned size = 4 + sizeof(_kqClientStats_data);
            if (!file || gzread(file, reference.get(), size) != int(size)) std::abort();
            gzclose(file);
        }));
    }
    const double ourMedian = median(ourTimes), referenceMedian = median(referenceTimes);
    std::printf("%-34s %9.2f ms   %-28s %9.2f ms   ratio %.2f\n", "client statistics load (38 MB)", ourMedian * 1e3,
                "gzread of the same file", referenceMedian * 1e3, ourMedian / referenceMedian);
    return 0;
}

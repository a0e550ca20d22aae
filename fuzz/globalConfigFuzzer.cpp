// globalconfig.ini from outside: the input is the file's content. Loading must keep
// every number in its range and every text in its capacity. For one input in eight the
// table is then written and loaded into a second table, which must read the same
// parameters, log levels and path conversions back.
#include "kqGlobalConfig.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct QuietSink : _kqLogSink {
    void log(int, int, const QString&) override {}
};

// In memory where the system has room for it (saves flush to disk), and the store's
// working copies beside the files.
const QTemporaryDir& folder() {
    static const QTemporaryDir dir = [] {
        const QString memory = QStringLiteral("/dev/shm");
        QTemporaryDir made(QDir(memory).exists() ? memory + QStringLiteral("/kqGlobalConfigFuzz-XXXXXX")
                                                 : QDir::tempPath() + QStringLiteral("/kqGlobalConfigFuzz-XXXXXX"));
        qputenv("TEMP", made.path().toLocal8Bit());
        return made;
    }();
    return dir;
}

std::unique_ptr<_globalConfig> definedConfig(QuietSink& sink) {
    auto config = std::make_unique<_globalConfig>();
    config->defineGlobalConfigKeys(&sink);
    return config;
}

void checkRanges(const _globalConfig& config) {
    for (int slot = 0; slot < config.count(); ++slot) {
        const _globalConfigParam& param = config.param(slot);
        if (param.type == gctInt && (param.intValue < param.minimum || param.intValue > param.maximum)) std::abort();
        if (param.type == gctFloat && !(param.floatValue >= kqDecodeFloatLimit(param.minimum) &&
                                        param.floatValue <= kqDecodeFloatLimit(param.maximum)))
            std::abort();
        if (param.textValue.length > 200 || param.textValue.units[param.textValue.length] != 0) std::abort();
    }
    if (config.excludeList.count < 0 || config.excludeList.count > _excludeList::capacity) std::abort();
}

QStringList keptConversions(const _globalConfig& config) {
    QStringList values;
    for (const _osConversionPaths& entry : config.osConversion)
        if (entry.worthKeeping()) values.append(entry.toValue());
    return values;
}

bool sameValue(const _globalConfigParam& a, const _globalConfigParam& b) {
    switch (a.type) {
    case gctBool: return a.boolValue == b.boolValue;
    case gctInt: return a.intValue == b.intValue;
    case gctFloat: return std::llround(double(a.floatValue) * 1e6) == std::llround(double(b.floatValue) * 1e6);
    default: return a.textValue.toQString() == b.textValue.toQString();
    }
}

void checkWrittenFileReadsBack(_globalConfig& config, const QString& path) {
    QuietSink sink;
    if (!config.saveToFile(path, QStringLiteral("fuzz"), QStringLiteral("fuzz"), QStringLiteral("fuzz"))) std::abort();
    const auto again = definedConfig(sink);
    if (!again->loadFromFile(path)) std::abort();
    for (int slot = 0; slot < config.count(); ++slot) {
        const _globalConfigParam& param = config.param(slot);
        int other = 0;
        while (other < again->count() && !param.key.isEqualSameCase(again->param(other).key)) ++other;
        if (other == again->count() || !sameValue(param, again->param(other))) std::abort();
    }
    for (int level = 0; level < 10; ++level)
        if (config.logLevelFile[level] != again->logLevelFile[level] || config.logLevelUI[level] != again->logLevelUI[level])
            std::abort();
    for (int level = 0; level < _globalConfig::emailLogLevelCount; ++level)
        if (config.logLevelEmail[level] != again->logLevelEmail[level]) std::abort();
    if (keptConversions(config) != keptConversions(*again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = folder().filePath(QStringLiteral("globalconfig.ini"));
    QFile::remove(folder().filePath(QStringLiteral("OSConversion.ini")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    QuietSink sink;
    const auto config = definedConfig(sink);
    if (!config->loadFromFile(path)) return 0;
    checkRanges(*config);
    if (size > 0 && data[0] % 8 == 0) checkWrittenFileReadsBack(*config, path);
    return 0;
}

// globalconfig.ini from outside: the input is the file's content, taken as the file reader
// takes a file's. Loading must keep every number in its range and every text in its
// capacity, and the table written again must read back as the same parameters, log levels
// and path conversions. The file around the text (its lock, working copy and backups) reads
// nothing of the input and has its own tests: the inputs stay in memory, so that thousands
// run a second.
#include "kqGlobalConfig.h"
#include "kqIniSettings.h"
#include "kqStringQt.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

struct QuietSink : _kqLogSink {
    void log(int, int, const QString&) override {}
};

// A store of no file: what it reads and writes is the text alone.
struct TextStore : _iniSettings {
    TextStore() : _iniSettings(QString(), QString(), QString(), QString()) {}
};

// The defined table with the settings of the text, as loadFromFile leaves it. The table is
// made anew in storage kept from input to input: a fresh block of its size would be
// mapped and faulted in each time.
_globalConfig& loadInto(std::optional<_globalConfig>& table, const QByteArray& text, QuietSink& sink) {
    TextStore store;
    store.takeContent(text);
    _globalConfig& config = table.emplace();
    config.defineGlobalConfigKeys(&sink);
    config.readSettings(store, true);
    config.convertOldSettings();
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
    default: return a.textValue.isEqualSameCase(b.textValue);
    }
}

// The parameter of the key in the other table: mostly in the same slot, as both tables
// were defined alike.
const _globalConfigParam* counterpart(const _globalConfig& other, int slot, const _globalConfigParam& param) {
    const kqConfigName key(param.key);
    if (slot < other.count() && key.matches(other.param(slot).key)) return &other.param(slot);
    for (int i = 0; i < other.count(); ++i)
        if (key.matches(other.param(i).key)) return &other.param(i);
    return nullptr;
}

void checkWrittenTableReadsBack(_globalConfig& config, QuietSink& sink) {
    config.setCurrentVersion();
    TextStore written;
    config.writeSettings(written);
    static std::optional<_globalConfig> readBack;
    const _globalConfig& again = loadInto(readBack, written.writeIniText(), sink);
    for (int slot = 0; slot < config.count(); ++slot) {
        const _globalConfigParam& param = config.param(slot);
        const _globalConfigParam* read = counterpart(again, slot, param);
        if (!read || !sameValue(param, *read)) std::abort();
    }
    // Levels 10 and above of the file and window tables are not written.
    for (int level = 0; level < 10; ++level)
        if (config.logLevelFile[level] != again.logLevelFile[level] || config.logLevelUI[level] != again.logLevelUI[level])
            std::abort();
    for (int level = 0; level < _globalConfig::emailLogLevelCount; ++level)
        if (config.logLevelEmail[level] != again.logLevelEmail[level]) std::abort();
    if (keptConversions(config) != keptConversions(again)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietSink sink;
    static std::optional<_globalConfig> loaded;
    _globalConfig& config =
        loadInto(loaded, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), sink);
    checkRanges(config);
    // The round trip writes and reads back the whole table, the work of about eight loads:
    // one input in sixteen keeps it at a third of the target's time. Chosen by its size,
    // which every mutation can change (the first byte of a seed is mostly the same letter).
    if (size % 16 == 0) checkWrittenTableReadsBack(config, sink);
    return 0;
}

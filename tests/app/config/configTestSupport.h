#pragma once
// What the configuration tests share: a log sink that keeps every line, and a
// configuration with every key defined.

#include "kqGlobalConfig.h"

#include <QString>
#include <QStringList>
#include <memory>

struct RecordingSink : _kqLogSink {
    struct Line {
        int level;
        int flags;
        QString text;
    };
    QList<Line> lines;

    void log(int level, int flags, const QString& text) override { lines.append({level, flags, text}); }

    QStringList texts() const {
        QStringList result;
        for (const Line& line : lines) result.append(line.text);
        return result;
    }
    bool holds(const QString& text) const { return texts().contains(text); }
};

// A configuration after defineGlobalConfigKeys, logging into the sink.
inline std::unique_ptr<_globalConfig> definedConfig(RecordingSink& sink) {
    auto config = std::make_unique<_globalConfig>();
    config->defineGlobalConfigKeys(&sink);
    return config;
}

// The first slot of the key, -1 when the table does not hold it.
inline int slotOf(const _globalConfig& config, const char* key) {
    for (int slot = 0; slot < config.count(); ++slot)
        if (config.param(slot).key.toQString() == QLatin1String(key)) return slot;
    return -1;
}

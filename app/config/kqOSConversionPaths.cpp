/*
 * Converts one path-conversion entry to and from its "?"-joined value, and tells whether it holds
 * enough paths to be written.
 */
#include "kqOSConversionPaths.h"

#include "kqConfigText.h"

void _osConversionPaths::clear() {
    windowsPath.clear();
    linuxPath.clear();
    macPath.clear();
}

bool _osConversionPaths::worthKeeping() const {
    // For example, Windows and Mac set with Linux empty counts as two and is kept.
    return int(windowsPath.hasData()) + int(linuxPath.hasData()) + int(macPath.hasData()) >= 2;
}

QString _osConversionPaths::toValue() const {
    return windowsPath.toQString() + u'?' + linuxPath.toQString() + u'?' + macPath.toQString();
}

void _osConversionPaths::fromValue(const QString& value) {
    const qsizetype first = value.indexOf(u'?');
    if (first < 0) return;
    kqSetText(windowsPath, value.left(first));
    const QString rest = value.mid(first + 1);
    const qsizetype second = rest.indexOf(u'?');
    if (second < 0) return;
    kqSetText(linuxPath, rest.left(second));
    kqSetText(macPath, rest.mid(second + 1));
}

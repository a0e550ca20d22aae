#include "kqRenderApp.h"

#include "kqRecord.h"
#include "kqStringQt.h"

#include <QStringList>

namespace kqJ {

namespace {
constexpr int minorLength = 5;
}

_RenderAppBasic::_RenderAppBasic() { kqZeroRecord(*this); }

void _RenderAppBasic::clearBasic() {
    type = "3D";
    name.clear();
    rendererName.clear();
    rendererVersion.clear();
    versionMinor.clear();
    version = 0;
    executeType = 0;
    renderConfigListID = -1;
}

void _RenderAppBasic::setVersionMinor(const QString& text) {
    versionMinor = text.left(minorLength);
    while (versionMinor.length < minorLength) versionMinor.append("0");
}

void _RenderAppBasic::setVersionBoth(QString text) {
    text.remove(u'v');
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0) {
        version = qint16(text.toInt());
        return;
    }
    version = qint16(text.left(dot).toInt());
    const QString rest = text.mid(dot + 1);
    const QStringList parts = rest.split(u'.');
    if (parts.size() == 1) {
        setVersionMinor(rest);
        return;
    }
    // p1, then p2 when there are three parts or more, then the last part used
    // (p2 of two parts, p3 of more) unless it is empty; later parts are dropped.
    QString minor = parts[0];
    if (parts.size() >= 3) minor += u'.' + parts[1];
    const QString& last = parts.size() == 2 ? parts[1] : parts[2];
    if (!last.isEmpty()) minor += u'.' + last;
    setVersionMinor(minor);
}

void _RenderAppBasic::clampLengths() {
    name.clampLength();
    rendererName.clampLength();
    carriedText.clampLength();
    type.clampLength();
    rendererVersion.clampLength();
    versionMinor.clampLength();
}

}  // namespace kqJ

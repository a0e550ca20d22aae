/*
 * Turns a computer name into the farm's form of it: the domain part is cut, an empty name or
 * "localhost" is replaced, the length is limited and the case is evened out. lookupHostName
 * applies this to the platform's host name.
 */
#include "kqHostName.h"

#include "kqPlatformEnvironment.h"

#include <cstdlib>

namespace {

constexpr int hostNameCapacity = 75;

QString capitalised(QString name) {
    if (!name.isEmpty()) name[0] = name.at(0).toUpper();
    return name;
}

}  // namespace

QString kqFarmHostName(QString name) {
    // The search starts at index 1, so a leading dot does not cut the name to nothing.
    const qsizetype dot = name.indexOf(u'.', 1);
    if (dot > 0) name.truncate(dot);
    if (name.isEmpty() || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("NoHostNameSet_%1").arg(std::rand());
    name = QString::fromLatin1(name.toLatin1().left(hostNameCapacity));

    bool hasUpper = false, hasLower = false;
    for (const QChar c : name) {
        hasUpper |= c.isUpper();
        hasLower |= c.isLower();
    }
    if (hasUpper && hasLower) return name;
    if (hasLower) return capitalised(name);

    // For example, "RENDER-NODE_07" becomes "render-node_07", then "Render-node_07", and the loop
    // below turns it into "Render-Node_07"; a name with no letters also takes this path.
    name = capitalised(name.toLower()).replace(QLatin1String("render"), QLatin1String("Render"));
    for (qsizetype at = 1; at + 1 < name.size(); ++at)
        if (name.at(at) == u'-' || name.at(at) == u'_') name[at + 1] = name.at(at + 1).toUpper();
    return name;
}

QString lookupHostName() { return kqFarmHostName(QString::fromLocal8Bit(kqPlatform::hostName())); }

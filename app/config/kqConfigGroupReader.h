#pragma once
// Reading the keys of one group of a configuration file: the group is looked up once for
// all its keys, a key is named without building its path, and the store is not changed
// (a missing group is not created).

#include "kqConfigKeyPath.h"
#include "kqIniSettings.h"

#include <QLatin1StringView>
#include <QString>
#include <string_view>

class kqConfigGroupReader {
public:
    // group: a name of the store's current group's children (not split at "/").
    kqConfigGroupReader(const _iniSettings& store, std::string_view group)
        : group(store.findGroup(QLatin1StringView(group.data(), qsizetype(group.size())))) {}

    // The value of the key, null when the group or the key is missing.
    const QString* find(std::string_view key) const {
        return group ? group->findValue(QByteArrayView(key.data(), qsizetype(key.size()))) : nullptr;
    }
    // The value of "<key><number>", the number in two digits at least.
    const QString* find(std::string_view key, int number) const { return find(kqView(kqNumberedName(key, number))); }

private:
    const kqIniGroup* group;
};

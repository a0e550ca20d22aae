#pragma once
// Reading the keys of one group of a configuration file: the group is looked up once for
// all its keys, a key is named without building its path, and the store is not changed
// (a missing group is not created).

#include "kqIniSettings.h"

#include <QByteArrayView>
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

    // Hands the value of each key "<key><number>" (the number in two digits at least, see
    // kqNumberedName) with a number from `first` to before `end` to use(number, value):
    // one pass over the group's keys instead of a look-up for each number.
    template <class Use>
    void forEachNumbered(std::string_view key, int first, int end, Use use) const {
        if (!group) return;
        for (const auto& [name, value] : group->keys())
            if (const int number = numberAfter(name, key); number >= first && number < end) use(number, value);
    }

private:
    // The number the name gives after the prefix, -1 when it is no numbered name of it.
    static int numberAfter(QByteArrayView name, std::string_view prefix);

    const kqIniGroup* group;
};

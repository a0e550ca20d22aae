/*
 * Answers questions about the program's arguments by scanning argv from index 1. Each argument is
 * decoded from XML escapes and compared, ignoring case, on its first 100 characters; a value is
 * returned as it was given, without decoding.
 */
#include "kqCommandLine.h"

#include "kqXmlText.h"

namespace {

constexpr qsizetype lookupWidth = 100;

}  // namespace

QString _kqCommandLine::raw(int index) const { return has(index) ? QString::fromLocal8Bit(argv[index]) : QString(); }

QString _kqCommandLine::decoded(int index) const { return fromXmlString(raw(index)); }

bool _kqCommandLine::isSwitch(int index, QLatin1String name) const {
    return decoded(index).compare(name, Qt::CaseInsensitive) == 0;
}

bool _kqCommandLine::getCommandLineValue(QLatin1String name, QString& value) const {
    // The bound i + 1 < argc skips a switch in last place, because no value follows it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (decoded(i).left(lookupWidth).compare(name, Qt::CaseInsensitive) != 0) continue;
        value = raw(i + 1).left(lookupWidth);
        return true;
    }
    return false;
}

bool _kqCommandLine::hasCommandLineSwitch(QLatin1String name) const {
    if (name.isEmpty()) return false;
    for (int i = 1; i < argc; ++i)
        if (decoded(i).left(lookupWidth).compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

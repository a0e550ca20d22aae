/*
 * Turns the configuration's UIcolor and then the command-line switches into a kqStyleChoice; the
 * switches are read in order, so a later switch overrides an earlier one.
 */
#include "kqStyleChoice.h"

#include "kqCommandLine.h"

kqStyleChoice chooseStyle(int uiColor, bool defaultDark, const _kqCommandLine& commandLine) {
    kqStyleChoice choice;
    if (uiColor == 2)
        choice.viola = true;
    else
        choice.dark = uiColor == 1 || (uiColor != 0 && defaultDark);

    for (int i = 1; i < commandLine.count(); ++i) {
        const QString argument = commandLine.raw(i);
        const auto holds = [&](const char* name) {
            return argument.contains(QLatin1String(name), Qt::CaseInsensitive);
        };
        // Matching is by substring, and -easterUI is tested first, so an argument holding both
        // -easterUI and -darkUI gives easter and not dark.
        if (holds("-easterUI")) {
            choice.easter = true;
            choice.dark = false;
        } else if (holds("-darkUI")) {
            choice.dark = true;
        } else if (holds("-girlyUI") || holds("-violaUI")) {
            choice.viola = true;
        } else if (holds("-lightUI")) {
            choice.dark = false;
        } else if (argument.compare(QLatin1String("-defaultFontSize"), Qt::CaseInsensitive) == 0 &&
                   commandLine.has(i + 1)) {
            // The value is not skipped: it is tested like any other argument.
            bool decimal = false;
            const int size = commandLine.raw(i + 1).toInt(&decimal, 10);
            // A value that is not a decimal integer, such as "12pt", leaves fontSize unset.
            if (decimal) choice.fontSize = size;
        }
    }
    return choice;
}

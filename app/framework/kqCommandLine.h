#pragma once
// Read access to a farm program's command line. Element 0 is the program; switches are
// looked for after it. Arguments are taken as local 8-bit text; "decoded" means with
// XML escapes undone (fromXmlString).

#include <QString>

class _kqCommandLine {
public:
    _kqCommandLine(int argc, char** argv) : argc(argv ? argc : 0), argv(argv) {}

    int count() const { return argc; }
    bool has(int index) const { return index >= 0 && index < argc && argv[index]; }
    QString raw(int index) const;  // empty outside the command line
    QString decoded(int index) const;

    // The decoded argument equals the switch, ignoring case.
    bool isSwitch(int index, QLatin1String name) const;

    // The argument after the first occurrence of the switch (compared on the decoded
    // argument cut to 100 Latin-1 characters, ignoring case), as given, cut to 100
    // characters. False when the switch is missing or is the last argument.
    bool getCommandLineValue(QLatin1String name, QString& value) const;
    // True when the switch is present (same comparison); an empty switch is never present.
    bool hasCommandLineSwitch(QLatin1String name) const;

private:
    int argc;
    char** argv;
};

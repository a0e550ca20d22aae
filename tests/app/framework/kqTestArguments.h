#pragma once
// A command line for the code under test, kept alive as long as the object.

#include "kqCommandLine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <vector>

class Arguments {
public:
    explicit Arguments(const QStringList& arguments = {}) {
        for (const QString& argument : arguments) bytes.append(argument.toLocal8Bit());
        for (QByteArray& argument : bytes) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    int argc() const { return int(bytes.size()); }
    char** argv() { return pointers.data(); }
    _kqCommandLine commandLine() { return _kqCommandLine(argc(), argv()); }

private:
    QList<QByteArray> bytes;
    std::vector<char*> pointers;
};

#pragma once
// Runs a helper program (Python, the time probe, faketime) and returns what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Starts the program, so that several can run at once. Environment entries are "NAME=value".
inline std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments,
                                              const QStringList& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment) env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    return process;
}

// What the started program printed, once it ended well.
inline QByteArray outputOf(QProcess& process) {
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << process.program().toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline QByteArray runProgram(const QString& program, const QStringList& arguments, const QStringList& environment = {}) {
    return outputOf(*startProgram(program, arguments, environment));
}

inline QByteArray runPython(const char* script, const QStringList& arguments, const QStringList& environment = {}) {
    return runProgram(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments,
                      environment);
}

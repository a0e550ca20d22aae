/*
 * A gtest fixture that builds a fresh application object for each test, hands it a command line,
 * points its log folder at a temporary directory and reads the log files back. make() must run
 * first, because nameLogs(), read() and the level accessors all dereference app. The Arguments
 * object stays alive in commandLine because the application is given its argc and argv.
 */
#pragma once
// An application object for a test: its command line, and its log files in a temporary
// folder, named after the host "Testhost".

#include "kqApplication.h"
#include "kqGlobalConfig.h"
#include "kqLogFile.h"
#include "kqStringQt.h"
#include "kqTestArguments.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class AppObjectTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    // A new application object; arguments follow the program name.
    __KQ& make(const QStringList& arguments = {}) {
        // The old application object is destroyed before the Arguments it was given are replaced,
        // so it never outlives them.
        app.reset();
        commandLine = std::make_unique<Arguments>(QStringList{"kqTest"} + arguments);
        app = std::make_unique<__KQ>(_kqString<50>("kqTest"));
        app->appInfo.argc = commandLine->argc();
        app->appInfo.argv = commandLine->argv();
        app->paths.log = temp.path() + u'/';
        return *app;
    }

    void nameLogs() {
        app->appInfo.hostName = "Testhost";
        app->setupLogFiles(false, true);
    }

    // Flushing each open log first makes buffered lines visible; a missing or unreadable file
    // reads as an empty string.
    QString read(const char* name) {
        for (_kqLogfile* log : {app->logMain.get(), app->logError.get(), app->logDetails.get()})
            if (log) log->flush();
        QFile file(temp.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QString mainLog() { return read("TEST_Testhost.txt"); }
    QString errorLog() { return read("_ERROR.txt"); }
    QString detailsLog() { return read("TEST_Testhost_details.txt"); }

    bool* fileLevels() { return app->globalConfig->logLevelFile; }
    bool* uiLevels() { return app->globalConfig->logLevelUI; }

    QTemporaryDir temp;
    std::unique_ptr<Arguments> commandLine;
    std::unique_ptr<__KQ> app;
};

#pragma once
// File modes for the tests of unreadable folders and files, made to hold even for a
// test that runs as root.

#include <QByteArray>
#include <QString>

#include <linux/capability.h>
#include <sys/types.h>

// While it lives, file modes hold for this thread even when it runs as root: it lowers
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH in the thread's effective set (they stay
// permitted) and raises them again when it goes. The mirror runs on the test's thread.
class FileModesHold {
public:
    FileModesHold();
    ~FileModesHold();
    FileModesHold(const FileModesHold&) = delete;
    FileModesHold& operator=(const FileModesHold&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool lowered_ = false;
};

// A file's or folder's mode, set for a test and restored when it goes (so that the
// temporary folder can be removed by any account).
class ModeChange {
public:
    ModeChange(const QString& path, mode_t mode);
    ~ModeChange();
    ModeChange(const ModeChange&) = delete;
    ModeChange& operator=(const ModeChange&) = delete;

private:
    QByteArray path;
    mode_t before = 0755;
};

// Whether this thread is kept out of a file or folder by its mode.
bool keptOut(const QString& path);

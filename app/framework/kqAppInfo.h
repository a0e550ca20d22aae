#pragma once
// _appInfo: the record that describes the running farm program (memory only).

#include "kqString.h"
#include "kqTime.h"
#include "kqVersion.h"

#include <QtGlobal>
#include <atomic>

class QThread;

// Application types: 6 for the programs of this framework (their log files start with
// "TEST_"); a program of type 1 writes globalconfig.ini when it cannot load one.
inline constexpr qint32 kqAppTypeTest = 6;
inline constexpr qint32 kqAppTypeWritesConfig = 1;

// Entries of the network-adapter tables.
inline constexpr int kqNetworkAdapterCount = 16;

struct _appInfo {
    quint8 consoleMode = 0;
    quint8 serviceNoUI = 0;   // no UI signal and no Qt message display; only with consoleMode
    quint8 guiAvailable = 0;  // message boxes need it; set by the start-up
    _kqTime startTime{true};
    quint8 is64Bit = 1;
    // The network adapters' values and names: cleared at start-up, filled by no program here.
    qint32 nicValue[kqNetworkAdapterCount] = {};
    _kqString8_allSize<75> hostName{"NoHostNameSet"};
    _kqString<100> userName{"UnknownUser"};
    _kqString8_allSize<12> nicName[kqNetworkAdapterCount];
    _kqString8_allSize<10> cloudIdA, cloudIdB;  // the two parts of the -cloud value
    std::atomic<quint8> holdFileLog{1};         // while set, no log line reaches a file
    quint8 serviceMode = 0;
    quint8 cloudMode = 0;
    qint32 appType = kqAppTypeTest;
    _kqString<50> appName{"kqApp"};
    QThread* creatorThread = nullptr;
    int argc = 0;
    char** argv = nullptr;
    _kqString<50> version{"--"};  // first line of version.info
    quint8 allowMappingWithoutService = 0;
    quint8 hostFromCommandLine = 0;
    quint8 localCopyMode = 0;
    quint64 processId = 0;
    // From -user; the password is held in memory only and never logged.
    _kqString8_allSize<75> domain, loginUser, password;

    void clearNetworkAdapters() {
        for (int i = 0; i < kqNetworkAdapterCount; ++i) {
            nicValue[i] = 0;
            nicName[i].clear();
        }
    }
};

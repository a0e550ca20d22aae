#pragma once
// The names of the farm programs' worker threads, as they appear in log lines. The FTP
// upload tester runs only the FTP worker. The locale name "C" that goes with them is the
// job model's defaultLocaleName (kqConstants.h).

#include "kqString.h"

inline const _kqString8_allSize<50> ftpThreadName("FtpThread");
inline const _kqString8_allSize<50> emailThreadName("EmailThread");
inline const _kqString8_allSize<50> mainLoopThreadName("MainLoopThread");
inline const _kqString8_allSize<50> watchThreadName("WatchThread");
inline const _kqString8_allSize<50> configThreadName("ConfigThread");
inline const _kqString8_allSize<50> jobCheckFilesThreadName("JobCheckFilesThread");
inline const _kqString8_allSize<50> eventThreadName("EventThread");
inline const _kqString8_allSize<50> jpegThreadName("JpegThread");

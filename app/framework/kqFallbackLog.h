#pragma once
// The log file of last resort: where the main log goes when it was never named.

#include <QString>

// "korvaq_<account>.txt" in the temporary folder: one name per account, so that one
// account's file never takes another's place (the folder is shared by all of them).
QString kqFallbackLogPath();

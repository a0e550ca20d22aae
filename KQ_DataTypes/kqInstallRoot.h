#pragma once
// The farm's installation root: the test whether a folder is one, and the lookup
// through the environment variable KQ_ROOT and the installation's relink_win.cfg.

#include <QByteArray>
#include <QString>
#include <optional>

// True when the root (ending with the separator) holds any of, in this order:
// sub\cfg_global\globalconfig.ini, the folder sub\cfg_global,
// bin\win\kqClientconsole.exe, bin\win\kqServerconsole.exe,
// sub\cfg_global\relink_win.cfg, or that file below the root with every "_debug"
// replaced by "_release". False for an empty root.
bool IsValidKQ_Root(const QString& root);

// The folder a relink file's first line names ("Root=<folder>", "Root" in any case, the
// folder trimmed); nothing when the line names none.
std::optional<QString> kqRelinkRootValue(const QByteArray& firstLine);

// How the look-up through KQ_ROOT ended, for callers that tell the reasons apart.
struct InstallRootLookup {
    enum Outcome { found, noVariable, notAnInstallation, relinkUnreadable };
    Outcome outcome = noVariable;
    // The root found; for notAnInstallation the folder tested (KQ_ROOT with its
    // trailing separator and "_release").
    QString root;
};

// KQ_ROOT with a trailing separator and "_debug" replaced by "_release", when it is an
// installation root; then, when the root's relink_win.cfg starts with "Root=<folder>",
// that folder instead.
InstallRootLookup lookUpInstallRoot();

// The root lookUpInstallRoot found; empty when KQ_ROOT is unset or empty, is no
// installation root, or the relink file cannot be read.
QString installRootFromEnvironment();

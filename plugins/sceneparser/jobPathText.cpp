/*
 * Rewrites job path and name texts: square-bracket variables become angle-bracket ones, a path is
 * cut to a numbered folder or up to one, and sequence, shot and version parts are split off a
 * name. The folder functions work on copies. They first strip a leading drive root, a "/", or a
 * two-unit start whose second unit is "/", then count folders from the front. getSSV takes its
 * parts in order from one working copy, so each prefix is searched for after the previous part.
 * Two fixed lists of log types sort log entries.
 */
#include "jobPathText.h"

#include "jobRecord0409.h"
#include "kqStringQt.h"

#include <algorithm>
#include <array>

namespace kqJ {

namespace {

// Each name is replaced together with its brackets, so "[Camera]" and "[Camera_no.]" never match
// each other.
constexpr std::array squareBracketNames = {"User",   "LocalHost",   "CompanyProject", "Layer",
                                           "Channel", "Camera",     "Camera_no.",     "Scene",
                                           "SceneFolder", "Database", "DatabaseName"};

// The log types that end a client's segment.
constexpr std::array segmentClosingTypes = {
    lClientRenderSuccessful, lClientRenderAborted, lClientRenderAbortedLowMem, lClientRenderAbortedFrozen,
    lClientRenderError, lClientRenderAbortedHighCpu, lAbortedFrameTime, lClientRenderAbortedWorkinghours,
    lClientRenderAbortedProcessFound, lClientRenderAbortedReservedClient, lClientRenderAbortedHighPriorityJob,
    lClientRenderAbortedkqControl, lClientRenderAbortedAveraging, lClientRenderAbortedLicenseBlock,
    lClientRenderAbortedLocalMachine, lClientRenderAbortedDisabled, lCrashedKSOLogError,
    lClientRenderSuccessfulNoFrames,
};
// Further types that name a frame segment without closing it.
constexpr std::array frameSegmentTypes = {lReceiveJob, lClientSegmentLessThanXs, lClientAssignmentLost,
                                          lClientAssignmentWrong, lFrameSendTooManyTimes};

bool isOneOf(_logMessage type, const auto& types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Drops everything up to and including the first "/"; false when there is none.
bool dropFirstFolder(QString& path) {
    const qsizetype slash = path.indexOf(u'/');
    if (slash < 0) return false;
    path.remove(0, slash + 1);
    return true;
}

// Joins `count` folders: the first count - 1 "/" become `joint`; false when too few remain.
bool joinFolders(QString& path, int count, const QString& joint) {
    for (int i = 1; i < count; ++i) {
        const qsizetype slash = path.indexOf(u'/');
        if (slash < 0) return false;
        // The joint must contain no "/", or the next search would find it again; "_" and "%#%"
        // contain none.
        path.replace(slash, 1, joint);
    }
    return true;
}

// True for "C:/x" and for "C:/"; it needs at least three units.
bool hasDriveRoot(const QString& path) { return path.size() > 2 && path[1] == u':' && path[2] == u'/'; }

struct PartRule {
    const QString& prefix;
    const QString& end;
    int fixedLength;
    bool tryAngleBracket;
};

// One part of getSSV; false when its prefix is absent, which ends the parts before the next.
bool takePart(QString& name, _kqString<50>& out, const PartRule& rule) {
    out.clear();
    if (!rule.prefix.isEmpty()) {
        const qsizetype at = name.indexOf(rule.prefix, 0, Qt::CaseInsensitive);
        // When the prefix is absent, the output stays cleared and the name is left unchanged.
        if (at < 0) return false;
        name.remove(0, at + rule.prefix.size());
    }
    qsizetype length = name.size();
    const qsizetype endAt = rule.end.isEmpty() ? -1 : name.indexOf(rule.end, 0, Qt::CaseInsensitive);
    // The first rule that applies sets the length: a fixed length, then the end marker, then the
    // first "_", "<" (shot only) or "." after index 0, and otherwise all that is left. With
    // "sq010_sh020_v003.exr" and prefixes "sq", "sh" and "v", the parts come out as "010", "020"
    // and "003".
    if (rule.fixedLength > 0) length = rule.fixedLength;
    else if (endAt >= 0) length = endAt;
    else if (name.indexOf(u'_') > 0) length = name.indexOf(u'_');
    else if (rule.tryAngleBracket && name.indexOf(u'<') > 0) length = name.indexOf(u'<');
    else if (name.indexOf(u'.') > 0) length = name.indexOf(u'.');
    out = name.left(length);
    // Only what out took is removed; an end marker stays at the front, where the next prefix
    // search passes over it.
    name.remove(0, out.length);
    return true;
}

}  // namespace

void replaceSquareBracketVariablesSub(_kqString<1000>& text) {
    const QString original = text.toQString();
    // Without both a "[" and a "]" the text is left untouched.
    if (!original.contains(u'[') || !original.contains(u']')) return;
    QString result = original;
    for (const char* name : squareBracketNames)
        result.replace(u'[' + QLatin1String(name) + u']', u'<' + QLatin1String(name) + u'>');
    text = result;
}

void _JobBasics_largePath::replaceSquareBracketVariables() {
    replaceSquareBracketVariablesSub(imageFileName);
    replaceSquareBracketVariablesSub(imageDir);
    for (Channel& channel : channels) replaceSquareBracketVariablesSub(channel.fileName);
}

// Paths of 4 units or fewer come back unchanged. "C:/a/b/c/d" with no 2 and count 2 loses its
// drive root, drops "a/", joins "b_c" and stops at the next "/", giving "b_c". A no of 0 or 1 both
// give the first folder.
QString getDirectoryNo(QString path, int no, int count) {
    if (path.size() <= 4) return path;
    no = std::max(no, 0);
    // When the second unit is "/", the first two units go, so a server name after "//" counts as
    // folder 1.
    if (path[1] == u'/') path.remove(0, 2);
    if (path.startsWith(u'/')) path.remove(0, 1);
    if (hasDriveRoot(path)) path.remove(0, 3);
    // When folders run out, the path as cut so far is returned.
    for (int i = 1; i < no; ++i)
        if (!dropFirstFolder(path)) return path;
    if (!joinFolders(path, count, QStringLiteral("_"))) return path;
    const qsizetype slash = path.indexOf(u'/');
    if (slash > 0) path.truncate(slash);
    return path;
}

QString getDirectoryUntilNo(QString path, int no, int count) {
    const QString input = path;
    if (path.size() <= 4) return input;
    no = std::max(no, 0);
    if (path[1] == u'/') {
        path.remove(0, 2);
        if (!dropFirstFolder(path)) return input;  // the server name
        --no;
    }
    if (path.startsWith(u'/')) path.remove(0, 1);
    if (hasDriveRoot(path)) path.remove(0, 3);
    for (int i = 1; i < no; ++i)
        if (!dropFirstFolder(path)) return input;
    if (!joinFolders(path, count, QStringLiteral("%#%"))) return input;
    const qsizetype slash = path.indexOf(u'/');
    QString remainder = slash > 0 ? path.mid(slash + 1) : QString();
    remainder.replace(QStringLiteral("%#%"), QStringLiteral("/"));
    // The remainder is an untouched tail of the input, so its length marks the cut: "C:/a/b/c"
    // with no 2 and count 1 leaves remainder "c" and returns "C:/a/b/".
    return input.left(input.size() - remainder.size());
}

void getSSV(QString name, _kqString<50>& sequence, _kqString<50>& shot, _kqString<50>& version,
            const QString& sequencePrefix, const QString& shotPrefix, const QString& versionPrefix,
            const QString& sequenceEnd, const QString& shotEnd, const QString& versionEnd, int sequenceLength,
            int shotLength) {
    const QString none = QStringLiteral("none");
    if (sequencePrefix != none) takePart(name, sequence, {sequencePrefix, sequenceEnd, sequenceLength, false});
    if (shotPrefix != none) takePart(name, shot, {shotPrefix, shotEnd, shotLength, true});
    if (versionPrefix != none) takePart(name, version, {versionPrefix, versionEnd, 0, false});
}

bool log_IsClientSegmentClosed(const _LogMessage& entry) { return isOneOf(entry.logType, segmentClosingTypes); }

// Every closing type also counts as carrying a frame segment.
bool log_hasFrameSegment(const _LogMessage& entry) {
    return log_IsClientSegmentClosed(entry) || isOneOf(entry.logType, frameSegmentTypes);
}

}  // namespace kqJ

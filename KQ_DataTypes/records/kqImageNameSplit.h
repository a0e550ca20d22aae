#pragma once
// Taking a full output-image path apart into directory, file-name part, frame-number
// padding and extension, the way every farm program does it:
//
//   C:\out\beauty.####.exr   ->  C:\out\ | beauty. | padding 4 | .exr
//   C:\out\beauty.%04d.exr   ->  the same, when percent padding is asked for
//   C:\out\beauty.0001.exr   ->  C:\out\ | beauty. | padding unchanged | .exr
//   C:\out\film.mov          ->  C:\out\ | film.mov | single output file
//
// Folders of the scene and of its database at the start of the directory become the
// variables <SceneFolder> (with up to three "..") and <Database>.
//
// One algorithm for every pair of capacities: the directory and the scene texts hold
// DirCapacity characters, the file-name part FileCapacity.

#include "kqPath.h"
#include "kqString.h"
#include "kqStringQt.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kqJ {

// Which extensions mark a single output file for all frames: the movie and sound
// formats, or those and ".file" as well.
enum class kqSingleFileExtensions { movies, moviesAndDotFile };

namespace imageNameSplit {

// "\" when the name holds a backslash, "/" otherwise; with both, the one that comes first.
char16_t separatorOf(const QString& name);

// The frame number and extension read from a file name (step by step: printf-style
// "%04d" when asked for, "#" runs, or the digits before the last dot).
struct FrameNumber {
    QString file;
    QString ext;
    std::optional<quint8> padding;  // set when the name shows the digit count
    bool shown = false;  // the name marks where the frame number goes
};
std::optional<FrameNumber> readFrameNumber(const QString& name, bool percentPadding);

bool isSingleFileExtension(const QString& ext, bool frameNumberShown, bool extensionGiven,
                           kqSingleFileExtensions extensions);

// Runs of separators become one; a leading pair (a network path) stays.
template <int N>
void collapseSeparators(_kqString<N>& text, bool collapseSlashRuns) {
    const _kqString<4> fourBackslashes("\\\\\\\\"), twoBackslashes("\\\\"), fourSlashes("////"), twoSlashes("//");
    for (int p; (p = text.indexOfCaseSen(fourBackslashes)) >= 0;) text.remove(p, 2);
    if (collapseSlashRuns)
        for (int p; (p = text.indexOfCaseSen(fourSlashes)) >= 0;) text.remove(p, 2);
    for (int p; (p = text.indexOfCaseSen(twoBackslashes, 2)) >= 0;) text.remove(p, 1);
    for (int p; (p = text.indexOfCaseSen(twoSlashes, 2)) >= 0;) text.remove(p, 1);
}

template <int N>
void useSeparator(_kqString<N>& text, char16_t separator) {
    text.replace(separator == u'\\' ? u'/' : u'\\', separator);
}

template <int M, int N>
bool endsWithIgnoringCase(const _kqString<M>& text, const _kqString<N>& suffix) {
    return suffix.hasData() && suffix.length <= text.length &&
           kqFixedText::equalUnits(text.units + text.length - suffix.length, suffix.units, suffix.length,
                                   kqFixedText::upper);
}

// The directory's scene and database folders as variables.
template <int N>
void putFolderVariables(_kqString<N>& dir, char16_t separator, const _kqString<N>& sceneDatabaseDir,
                        const _kqString<N>& sceneName) {
    constexpr int shortestFolder = 11;  // folders of 10 characters or fewer stay
    const _kqString<15> sceneFolder("<SceneFolder>");
    QString sceneDir;
    if (sceneName.hasData()) {
        sceneDir = kqGetDirName(sceneName.toQString(), QChar(separator));
        const _kqString<N> folder(sceneDir);
        if (folder.length >= shortestFolder && dir.startsWithCaseSen(folder)) dir.replaceCaseSen(folder, sceneFolder);
    }
    if (sceneDatabaseDir.hasData()) {
        _kqString<N> withBackslash(sceneDatabaseDir);
        if (!withBackslash.endsWith(u'\\')) withBackslash.append("\\");
        if (dir.startsWithCaseSen(withBackslash)) dir.replaceCaseSen(sceneDatabaseDir, _kqString<15>("<Database>"));
    }
    if (sceneName.isEmpty()) return;
    _kqString<30> variable;
    variable.append(sceneFolder);
    for (int level = 1; level <= 3; ++level) {
        sceneDir = kqGetDirName(sceneDir, QChar(separator));
        variable.append("..").append(&separator, 1);
        const _kqString<N> folder(sceneDir);
        if (folder.length >= shortestFolder && dir.startsWithCaseSen(folder)) {
            dir.replaceCaseSen(folder, variable);
            return;
        }
    }
}

}  // namespace imageNameSplit

// Splits `file` (a name, maybe with a path) into `dir`, `file`, `padding` and `ext`.
// `dir` and `ext` come in as what is already known (or empty); with `singleFile` set on
// entry the extension is only put back onto the name. The scene texts are copies: the
// directory is compared with them after their separators are made the name's.
template <int DirCapacity, int FileCapacity, kqSingleFileExtensions singleFileExtensions = kqSingleFileExtensions::movies>
void template_splitImageFileInto_DirFileExt(const bool& percentPadding, _kqString<FileCapacity>& file,
                                            _kqString<DirCapacity>& dir, _kqString<25>& ext, bool& singleFile,
                                            quint8& padding, _kqString<DirCapacity> sceneDatabaseDir,
                                            _kqString<DirCapacity> sceneName) {
    using namespace imageNameSplit;

    const char16_t separator = separatorOf(file.toQString());
    useSeparator(file, separator);
    useSeparator(dir, separator);
    useSeparator(sceneName, separator);
    useSeparator(sceneDatabaseDir, separator);

    collapseSeparators(file, true);
    file = _kqString<FileCapacity>(kqPathResolve(file.toQString()));

    // The directory ends at the last separator before the first variable that may
    // itself hold separators.
    if (dir.isEmpty() && file.indexOf(separator) >= 0) {
        const int variable = file.indexOfFirstOcc(_kqString<15>("<Layer>"), _kqString<15>("<Channel"),
                                                  _kqString<15>("<Camera>"), _kqString<15>("userpass>"),
                                                  _kqString<15>("<removeVar"), _kqString<15>("<ValueVar"));
        const int cut = file.lastIndexOf(separator, variable);
        if (cut >= 0) {
            dir.append(file.units, cut + 1);
            file.remove(0, cut + 1);
        }
    }

    // C:temp\ becomes C:\temp\.
    if (dir.length > 3 && dir.units[1] == u':' && dir.units[2] != separator) {
        _kqString<1> separatorText;
        dir.insert(2, separatorText.append(&separator, 1));
    }

    const _kqString<FileCapacity> nameBefore(file);
    const _kqString<25> extensionGiven(ext);

    if (singleFile) {
        if (ext.hasData()) {
            file.append(ext);
            ext.clear();
        }
    } else {
        bool frameNumberShown = false;
        if (ext.isEmpty() && !file.endsWith(".file")) {
            if (const std::optional<FrameNumber> frame = readFrameNumber(file.toQString(), percentPadding)) {
                file = frame->file;
                ext = frame->ext;
                if (frame->padding) padding = *frame->padding;
                frameNumberShown = frame->shown;
            }
        }
        if (isSingleFileExtension(ext.toQString(), frameNumberShown, extensionGiven.hasData(), singleFileExtensions)) {
            file = nameBefore;
            file.append(extensionGiven);
            ext.clear();
            singleFile = true;
        } else if (endsWithIgnoringCase(file, ext)) {
            file.remove(file.length - ext.length, ext.length);
        }
    }

    putFolderVariables(dir, separator, sceneDatabaseDir, sceneName);
    collapseSeparators(dir, false);
    if (dir.hasData() && !dir.endsWith(separator)) dir.append(&separator, 1);
}

}  // namespace kqJ

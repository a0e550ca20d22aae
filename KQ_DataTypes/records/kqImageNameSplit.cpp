#include "kqImageNameSplit.h"

#include <algorithm>
#include <iterator>

namespace kqJ::imageNameSplit {

namespace {

// Extensions of outputs that hold every frame in one file.
const char* const movieExtensions[] = {".AVI", ".MOV", ".WMV", ".DV",  ".FLV", ".MPEG", ".MPG",
                                       ".MP4", ".MPE", ".OMF", ".OMFI", ".MXF", ".WMA",  ".WAV",
                                       ".MP3", ".VOB", ".ASF", ".SWF",  ".SWFT", ".SVG"};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A digit count as the byte the record holds it in.
quint8 paddingOf(qsizetype digits) { return quint8(std::clamp<qsizetype>(digits, 1, 255)); }

// "beauty.%04d.exr": the text before the last "%", the number before the next "d" and
// what follows it.
FrameNumber percentForm(const QString& name) {
    const qsizetype percent = name.lastIndexOf(u'%');
    const QString rest = name.mid(percent + 1);
    const qsizetype d = rest.indexOf(u'd');
    // A number that does not read (or reads as 0) means one digit.
    const int digits = rest.left(d).toInt();
    return {name.left(percent), rest.mid(d + 1).remove(u'#'), paddingOf(digits == 0 ? 1 : digits), true};
}

// "beauty.####.exr", also written "beauty.[####].exr".
FrameNumber hashForm(QString name) {
    name.replace(QStringLiteral("[#"), QStringLiteral("#")).replace(QStringLiteral("#]"), QStringLiteral("#"));
    const qsizetype first = name.indexOf(u'#');
    qsizetype end = first;
    while (end < name.size() && name.at(end) == u'#') ++end;
    return {name.left(first), name.mid(end), paddingOf(end - first), true};
}

// "beauty.0001.exr" or "shot10.exr": the digits before the last dot are the frame number.
FrameNumber dotForm(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    QString base = name.left(dot);
    while (base.size() > 1 && isAsciiDigit(base.back())) base.chop(1);
    return {base, name.mid(dot), std::nullopt, false};
}

}  // namespace

char16_t separatorOf(const QString& name) {
    const qsizetype backslash = name.indexOf(u'\\');
    const qsizetype slash = name.indexOf(u'/');
    if (backslash >= 0 && slash >= 0) return backslash < slash ? u'\\' : u'/';
    return backslash >= 0 ? u'\\' : u'/';
}

std::optional<FrameNumber> readFrameNumber(const QString& name, bool percentPadding) {
    if (percentPadding && name.contains(u'%') && name.contains(u'd') && name.lastIndexOf(u'%') < name.lastIndexOf(u'd'))
        return percentForm(name);
    if (name.contains(u'#')) return hashForm(name);
    if (name.contains(u'.')) return dotForm(name);
    return std::nullopt;
}

bool isSingleFileExtension(const QString& ext, bool frameNumberShown, bool extensionGiven,
                           kqSingleFileExtensions extensions) {
    _kqString<25> upper(ext);
    upper.makeUpper();
    const QString key = upper.toQString();
    if (std::any_of(std::begin(movieExtensions), std::end(movieExtensions),
                    [&](const char* movie) { return key == QLatin1String(movie); }))
        return true;
    if (extensions == kqSingleFileExtensions::moviesAndDotFile && key == QLatin1String(".FILE")) return true;
    // A scene file of a renderer: one file, unless the name shows a frame number.
    return key == QLatin1String(".VRSCENE") && !frameNumberShown && !extensionGiven;
}

}  // namespace kqJ::imageNameSplit

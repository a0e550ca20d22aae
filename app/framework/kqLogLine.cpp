/*
 * Builds the text of one log line from its level, flags and message: an escaped message, an
 * optional time head, a source prefix, a level tag or indent, and indented continuation lines. It
 * also offers a message-box tidy-up of a line and the crash test.
 */
#include "kqLogLine.h"

#include "kqText.h"

namespace {

constexpr int continuationIndent = 22;
constexpr int blankTimeWidth = 17;

// A message that already carries a tag of its own ("ERR x", "FTP y") gets no blank tag.
bool looksTagged(const QString& message) {
    // The third character must be a capital and the fourth a blank: "ERR x" counts as tagged, "err
    // x" does not.
    return message.size() > 3 && message.at(3) == u' ' && message.at(2).isUpper();
}

QString levelTag(int level) {
    switch (level) {
    case kqLogCritical: return QLatin1String(kqCriticalTag);
    case kqLogError: return QStringLiteral("ERR ");
    case kqLogWarning: return QStringLiteral("WRN ");
    default: return QString();
    }
}

}  // namespace

QString kqFormatLogLine(int level, int flags, const QString& text, QChar separator, const QString& timeOfDay) {
    // Shown escaped before the tagging, whose bytes would read as characters of their own.
    QString message = tagUtf8Runs(kqShownText(text, true));
    const bool raw = hasLogFlag(flags, kqlfRaw);

    QString head;
    if (hasLogFlag(flags, kqlfBlankTime))
        head = QString(blankTimeWidth, u' ');
    else if (!raw)
        head = timeOfDay + separator;

    QString prefix;
    // A separator in second place marks a source prefix: with '|', "F| copied" gives the prefix
    // "F|" and the message "copied".
    if (message.size() > 2 && message.at(1) == separator) {
        prefix = message.left(2);
        message.remove(0, 2);
        if (message.startsWith(u' ')) message.remove(0, 1);
    }

    // Levels from critical to warning always get their own tag, even when the message already
    // carries one.
    if (level >= kqLogCritical && level <= kqLogWarning)
        message.prepend(levelTag(level));
    else if (!looksTagged(message) && !raw)
        message.prepend(QLatin1String("    "));

    if (raw) return head + message;
    QString line = head + prefix + u' ' + message;
    // Raw lines return above with their line feeds as they are; here every further line starts
    // after 22 blanks.
    return line.replace(u'\n', QLatin1String("\n") + QString(continuationIndent, u' '));
}

QString kqTidyForMessageBox(QString line) {
    // The longest forms are replaced first, so that no blanks are left behind after a ';'.
    for (const char* spaced : {";   ", ";  ", "; "}) line.replace(QLatin1String(spaced), QLatin1String(";"));
    line.replace(u';', u'\n');
    return line.remove(QLatin1String("()"));
}

bool kqIsCrashMessage(int level, const QString& text) {
    if (level == kqLogCritical) return true;
    for (const char* crashText : {"Access violation", "PAGE_FAULT", "std::bad_alloc:bad allocation"})
        if (text.contains(QLatin1String(crashText))) return true;
    return false;
}

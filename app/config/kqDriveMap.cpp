/*
 * Reads and writes the drive-map entries of globalconfig.ini as lines of separated fields.
 * fromLine takes the older "@" form when the line holds an "@" and the current "~" form otherwise.
 * Both forms are parsed through LineFields, whose fields count from 1 and read as empty past the
 * end, so a short line fills only the fields it has. toLine writes only the current form, so an
 * entry read from an older line is saved in the newer layout.
 */
#include "kqDriveMap.h"

#include "kqConfigText.h"

#include <QStringList>

const char* const kqDriveMapGroups[kqDriveMapCount] = {"UNC", "UNCws", "UNCrf", "UNCou", "UNCwrm"};

namespace {

// The fields of a line; a field past the end reads as empty.
class LineFields {
public:
    LineFields(const QString& line, QChar separator) : fields(line.split(separator)) {}

    int count() const { return int(fields.size()); }
    // Fields count from 1. With "a~b~", count is 3 and field 3 is the empty text after the last
    // "~".
    QString text(int field) const { return field <= count() ? fields.at(field - 1) : QString(); }
    bool flag(int field) const { return text(field).startsWith(u'1'); }
    // Only the low eight bits are kept: "300" gives 44, and text that is not a number gives 0.
    quint8 number(int field) const { return quint8(text(field).toInt() & 0xFF); }

    // The first character upper-cased (ASCII letters), 0 when there is none or when it
    // does not fit in 8 bits.
    char driveLetter(int field) const {
        const QString value = text(field);
        if (value.isEmpty() || value.at(0).unicode() > 255) return 0;
        return char(kqFixedText::upper(value.at(0).unicode()));
    }

    void fillFlags(_driveMapBlock& block, int firstField) const {
        block.enabled = flag(firstField);
        block.textKeptOut = flag(firstField + 1);
        block.extra = flag(firstField + 2);
    }

private:
    QStringList fields;
};

// Older form: letter@share@option@active@ then per block three flags and the text.
void fillFromOlderLine(_driveMapEntry& entry, const LineFields& fields) {
    // A line with a single field, or with an empty letter field, leaves the entry as it was.
    if (fields.count() < 2 || fields.text(1).isEmpty()) return;
    entry.driveLetter = fields.driveLetter(1);
    kqSetText(entry.sharePath, fields.text(2));
    if (fields.count() >= 3) entry.option = fields.flag(3);
    // Three fields mean the line ends after the option with no trailing "@", so activity follows
    // whether a share path was given; with four or more fields the fourth decides.
    if (fields.count() == 3) entry.active = entry.sharePath.hasData();
    if (fields.count() >= 4) entry.active = fields.flag(4);
    // Older blocks have no number field. Block 1 is fields 5 to 8 and block 2 is fields 9 to 12,
    // and each block is read only when its text field exists.
    if (fields.count() >= 8) {
        fields.fillFlags(entry.blocks[0], 5);
        kqSetText(entry.blocks[0].text, fields.text(8));
    }
    if (fields.count() >= 12) {
        fields.fillFlags(entry.blocks[1], 9);
        kqSetText(entry.blocks[1].text, fields.text(12));
    }
}

void fillFromCurrentLine(_driveMapEntry& entry, const LineFields& fields) {
    // A line with no "~" has a single field and leaves the entry unchanged.
    if (fields.count() < 2) return;
    kqSetText(entry.sharePath, fields.text(1));
    kqSetText(entry.secondPath, fields.text(2));
    if (fields.count() >= 3) {
        entry.driveLetter = fields.driveLetter(3);
        entry.option = fields.flag(4);
        entry.active = fields.flag(5);
    }
    // Block 1 takes fields 6–10 and block 2 takes fields 11–15. Because toLine ends every field
    // with "~", a line holding only block 1 splits into 11 fields: 11 ≥ 10 reads block 1, and 11 <
    // 15 stops before block 2.
    for (int block = 0; block < 2; ++block) {
        const int first = 6 + 5 * block;
        if (fields.count() < first + 4) break;
        fields.fillFlags(entry.blocks[block], first);
        kqSetText(entry.blocks[block].text, fields.text(first + 3));
        entry.blocks[block].number = fields.number(first + 4);
    }
}

QString flagField(bool value) { return value ? QStringLiteral("1~") : QStringLiteral("0~"); }

QString blockFields(const _driveMapBlock& block) {
    return flagField(block.enabled) + flagField(block.textKeptOut) + flagField(block.extra) +
           block.text.toQString() + u'~' + QString::number(block.number) + u'~';
}

}  // namespace

void _driveMapEntry::clear() {
    sharePath.clear();
    secondPath.clear();
    blocks[0].text.clear();
    blocks[1].text.clear();
}

void _driveMapEntry::fromLine(const QString& line) {
    if (line.contains(u'@'))
        fillFromOlderLine(*this, LineFields(line, u'@'));
    else
        fillFromCurrentLine(*this, LineFields(line, u'~'));
}

QString _driveMapEntry::toLine() const {
    // A missing letter is written as an empty field, never as a zero character.
    const QString letter = driveLetter ? QString(QChar(char16_t(static_cast<unsigned char>(driveLetter)))) : QString();
    QString line = sharePath.toQString() + u'~' + secondPath.toQString() + u'~' + letter + u'~' + flagField(option) +
                   flagField(active);
    // Block 1 is written whenever block 2 is enabled, even when block 1 is not. This keeps block 2
    // at fields 11 to 15, where fillFromCurrentLine looks for it.
    if (blocks[0].enabled || blocks[1].enabled) line += blockFields(blocks[0]);
    if (blocks[1].enabled) line += blockFields(blocks[1]);
    return line;
}

void _driveMapEntry::dropKeptOutTexts() {
    // toLine writes each block's text as it is held, so calling this first is what keeps those
    // texts out of the line.
    for (_driveMapBlock& block : blocks)
        if (block.textKeptOut) block.text.clear();
}

void _driveMap::reset() {
    serverConnect = true;
    for (_driveMapEntry& entry : entries) {
        entry.sharePath.clear();
        entry.driveLetter = 'A';
        entry.active = false;
        entry.option = false;
        for (_driveMapBlock& block : entry.blocks) {
            block.text.clear();
            block.enabled = false;
            block.extra = false;
            // A block missing from the next loaded line keeps this flag set and so keeps its text
            // out.
            block.textKeptOut = true;
        }
    }
}

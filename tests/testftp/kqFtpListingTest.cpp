// The listing parser: Unix and DOS lines, years, the day-ahead rule, PM times, lines
// that are no entry, names it refuses, listings read block by block and listings cut.

#include "kqFtpListing.h"
#include "kqStringQt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class FtpListing : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }

    // 2024-01-10 12:00 UTC: a run in January, when last December's "hh:mm" entries
    // must not be dated in the new year.
    static _kqFtpListingClock january() { return {124, 1704888000}; }

    static QString dateText(int64_t time) {
        const std::time_t value = std::time_t(time);
        std::tm fields{};
        gmtime_r(&value, &fields);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &fields);
        return QString::fromLatin1(text);
    }
};

struct ListingCase {
    const char* line;
    const char* name;
    bool isDir;
    uint32_t size;
    const char* date;
};

TEST_F(FtpListing, ReadsUnixAndDosLines) {
    const ListingCase cases[] = {
        // The year when given; an unknown month is January.
        {"drwxr-xr-x 2 owner group 4096 Mar 5 2019 old", "old", true, 4096, "2019-03-05 00:00"},
        {"-rw-r--r-- 1 owner group 10 Foo 5 2019 x.htm", "x.htm", false, 10, "2019-01-05 00:00"},
        // hh:mm: this year unless that is more than a day ahead of the run.
        {"-rw-r--r-- 1 owner group 1234 Dec 20 14:07 late.htm", "late.htm", false, 1234, "2023-12-20 14:07"},
        {"-rw-r--r-- 1 owner group 1 Jan 11 08:00 soon.htm", "soon.htm", false, 1, "2024-01-11 08:00"},
        {"-rw-r--r-- 1 owner group 1 Jan 12 08:00 ahead.htm", "ahead.htm", false, 1, "2023-01-12 08:00"},
        {"-rw-r--r-- 1 owner group 1 Jan 10 11:59 now.htm", "now.htm", false, 1, "2024-01-10 11:59"},
        // Older than six months the server writes the year, newer ones the time.
        {"-rw-r--r-- 1 owner group 7 Jun 30 2023 june.htm", "june.htm", false, 7, "2023-06-30 00:00"},
        {"-rw-r--r-- 1 owner group 7 Aug 15 10:30 august.htm", "august.htm", false, 7, "2023-08-15 10:30"},
        // Without the group column (8 fields) and names with spaces (10 fields and more).
        {"-rw-r--r-- 1 owner 512 Mar 5 2019 nogroup.htm", "nogroup.htm", false, 512, "2019-03-05 00:00"},
        {"-rw-r--r-- 1 owner group 77 Mar  5 2019 a b#.htm", "a b#.htm", false, 77, "2019-03-05 00:00"},
        {"-rw-r--r-- 1 owner 77 Mar 5 2019 two  spaces.htm", "two  spaces.htm", false, 77, "2019-03-05 00:00"},
        {"-rw-r--r--\t1 owner\tgroup 5 Mar 5 2019 tabs", "tabs", false, 5, "2019-03-05 00:00"},
        {"-rw-r--r-- 1 owner group 4294967297 Mar 5 2019 huge", "huge", false, 1, "2019-03-05 00:00"},
        // DOS: PM times, 12 AM and PM, two- and four-digit years, folders with size 0.
        {"03-05-19  10:15PM       <DIR>          site", "site", true, 0, "2019-03-05 22:15"},
        {"03-05-19  10:15PM                 1234 a.jpg", "a.jpg", false, 1234, "2019-03-05 22:15"},
        {"03-05-19  12:05AM                    1 midnight", "midnight", false, 1, "2019-03-05 00:05"},
        {"03-05-19  12:30PM                    1 noon", "noon", false, 1, "2019-03-05 12:30"},
        {"12-31-99  11:59PM                    1 y2k", "y2k", false, 1, "1999-12-31 23:59"},
        {"03-05-2021  09:00AM                  2 four", "four", false, 2, "2021-03-05 09:00"},
        {"01-02-24  17:45                      3 h24", "h24", false, 3, "2024-01-02 17:45"},
        {"01-02-24  09:00AM                   10 my file.htm", "my file.htm", false, 10, "2024-01-02 09:00"},
    };
    for (const ListingCase& c : cases) {
        _kqFtpEntryList list;
        ASSERT_EQ(parseFtpListing(QByteArray(c.line) + "\r\n", january(), list), 1) << c.line;
        const _FtpFileEntry& entry = list[0];
        EXPECT_STREQ(entry.name.c_str(), c.name) << c.line;
        EXPECT_EQ(bool(entry.isDir), c.isDir) << c.line;
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(dateText(entry.time), QString::fromLatin1(c.date)) << c.line;
        EXPECT_TRUE(entry.folder.isEmpty());
    }
}

// The name begins at its column: one blank after the time or year (Unix) or the size,
// ten after "<DIR>" (DOS). Blanks beyond that are the name's own.
TEST_F(FtpListing, KeepsTheBlanksANameBeginsWith) {
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"-rw-r--r--   1 owner    group           8 Mar  5 14:07  lead.htm", " lead.htm"},
        {"-rw-r--r--   1 owner    group           8 Mar  5  2019   two.htm", "  two.htm"},
        {"drwxr-xr-x 2 owner group 4096 Mar 5 2019  dir", " dir"},
        {"-rw-r--r-- 1 owner 512 Mar 5 2019  nogroup.htm", " nogroup.htm"},
        {"-rw-r--r-- 1 owner group 5 Mar 5 2019\t tab", " tab"},
        {"03-05-19  10:15PM       <DIR>           lead", " lead"},
        {"03-05-19  10:15PM       <DIR>          site", "site"},
        {"03-05-19  10:15PM <DIR> short", "short"},  // fewer blanks than the column: from its first character
        {"03-05-19  10:15PM                 1234  lead.jpg", " lead.jpg"},
    };
    for (const auto& c : cases) {
        _kqFtpEntryList list;
        ASSERT_EQ(parseFtpListing(QByteArray(c.line) + "\r\n", january(), list), 1) << c.line;
        EXPECT_STREQ(list[0].name.c_str(), c.name) << c.line;
    }
}

// A year in place of the time gives the day only; the entry says so.
TEST_F(FtpListing, MarksTheEntriesThatGiveTheirDayOnly) {
    const struct {
        const char* line;
        bool dayOnly;
    } cases[] = {
        {"-rw-r--r-- 1 owner group 7 Dec  1  2023 old.htm", true},
        {"drwxr-xr-x 2 owner group 4096 Mar 5 2019 old", true},
        {"-rw-r--r-- 1 owner group 7 Dec  1 14:07 new.htm", false},
        {"03-05-19  10:15PM                 1234 a.jpg", false},
    };
    for (const auto& c : cases) {
        _kqFtpEntryList list;
        ASSERT_EQ(parseFtpListing(QByteArray(c.line), january(), list), 1) << c.line;
        EXPECT_EQ(list[0].dayOnly, c.dayOnly ? 1 : 0) << c.line;
    }
}

TEST_F(FtpListing, SkipsLinesThatAreNoEntry) {
    const char* const lines[] = {
        "total 12",
        "",
        "abc",
        "drwxr-xr-x 2 owner group 4096 Mar 5 12:00 .",
        "drwxr-xr-x 2 owner group 4096 Mar 5 12:00 ..",
        "-rw-r--r-- 1 owner group many Mar 5 2019 size",
        "-rw-r--r-- 1 owner group 1 Mar x 2019 day",
        "-rw-r--r-- 1 owner group 1 Mar 32 2019 day",
        "-rw-r--r-- 1 owner group 1 Mar 5 24:00 hour",
        "-rw-r--r-- 1 owner group 1 Mar 5 12:60 minute",
        "-rw-r--r-- 1 owner group 1 Mar 5 1:2:3 clock",
        "-rw-r--r-- 1 owner group 1 Mar 5 soon name",
        "-rw-r--r-- 1 owner group 1 Mar 5 2019",
        "13-05-19  10:15PM  1 month",
        "03-05-19  13:15PM  1 hour",
        "03-05-19  10:15PM  big size",
        "03/05/19  10:15PM  1 slashes",
        "03-05-19  10:15PM       <DIR>          .",
    };
    for (const char* line : lines) {
        _kqFtpEntryList list;
        EXPECT_EQ(parseFtpListing(QByteArray(line), january(), list), 0) << line;
    }
}

// A link is an entry of its own kind, named by what comes before " -> ", never a folder
// or a file, whatever it leads to; a name that holds " -> " twice cannot be told from
// where it leads. A Unix line gives its permission bits, a DOS line none.
TEST_F(FtpListing, ReadsLinksAndModes) {
    const struct {
        const char* line;
        const char* name;  // null: refused
        uint8_t isDir;
        uint16_t mode;
    } cases[] = {
        {"lrwxrwxrwx 1 owner group 12 Mar 5 2019 job1 -> ../elsewhere", "job1", kqFtpLink, 0777 | kqFtpModeShown},
        {"lrwxrwxrwx 1 owner group 9 Mar 5 2019 page.htm -> /etc/passwd", "page.htm", kqFtpLink, 0777 | kqFtpModeShown},
        {"lrwxrwxrwx 1 owner group 9 Mar 5 2019 bare", "bare", kqFtpLink, 0777 | kqFtpModeShown},
        {"lrwxrwxrwx 1 owner group 9 Mar 5 2019 a -> b -> c", nullptr, 0, 0},
        {"-rw-r--r-- 1 owner group 9 Mar 5 2019 a -> b.htm", "a -> b.htm", 0, 0644 | kqFtpModeShown},
        {"-rw------- 1 owner group 9 Mar 5 2019 secret.htm", "secret.htm", 0, 0600 | kqFtpModeShown},
        {"-rwxr-sr-t 1 owner group 9 Mar 5 2019 cgi.pl", "cgi.pl", 0, 0755 | kqFtpModeShown},
        {"-rwSr-Sr-T 1 owner group 9 Mar 5 2019 odd.htm", "odd.htm", 0, 0644 | kqFtpModeShown},
        {"drwxr-x--x+ 2 owner group 4096 Mar 5 2019 acl", "acl", 1, 0751 | kqFtpModeShown},
        {"-rw-r--r-q 1 owner group 9 Mar 5 2019 unknown.htm", "unknown.htm", 0, 0},
        {"-rw-r-- 1 owner group 9 Mar 5 2019 short.htm", "short.htm", 0, 0},
        {"03-05-19  10:15PM                 1234 a.jpg", "a.jpg", 0, 0},
    };
    for (const auto& c : cases) {
        _kqFtpEntryList list;
        _kqFtpListingReader reader(january(), list);
        reader.read(QByteArray(c.line));
        reader.finish();
        if (!c.name) {
            EXPECT_EQ(list.count(), 0) << c.line;
            EXPECT_EQ(reader.refusedCount(), 1) << c.line;
            continue;
        }
        ASSERT_EQ(list.count(), 1) << c.line;
        EXPECT_STREQ(list[0].name.c_str(), c.name) << c.line;
        EXPECT_EQ(list[0].isDir, c.isDir) << c.line;
        EXPECT_EQ(list[0].mode, c.mode) << c.line;
    }
}

TEST_F(FtpListing, ReadsWholeListingsAndNameEncodings) {
    const QByteArray listing =
        "total 3\r\n"
        "drwxr-xr-x 2 owner group 4096 Jan  9 10:00 job1\r\n"
        "-rw-r--r-- 1 owner group 12 Jan  9 10:00 caf\xC3\xA9.htm\r\n"
        "-rw-r--r-- 1 jos\xE9 group 12 Jan  9 10:00 na\xC3\xAFve.htm\n"
        "-rw-r--r-- 1 owner group 12 Jan  9 10:00  leading\r\n"
        "-rw-r--r-- 1 owner group 12 Jan  9 10:00 in  blanks";
    _kqFtpEntryList list;
    ASSERT_EQ(parseFtpListing(listing, january(), list), 5);
    EXPECT_STREQ(list[0].name.c_str(), "job1");
    EXPECT_STREQ(list[1].name.c_str(), "caf\xE9.htm");   // UTF-8 on the wire, Latin-1 in the entry
    EXPECT_STREQ(list[2].name.c_str(), "na\xEFve.htm");  // the owner's name is no UTF-8, the name is
    // Exactly as listed: the blanks of a name are its own.
    EXPECT_STREQ(list[3].name.c_str(), " leading");
    EXPECT_STREQ(list[4].name.c_str(), "in  blanks");
}

// Refused: names that could reach another folder or that the entry would hold changed.
TEST_F(FtpListing, RefusesNamesItCannotActOn) {
    const QByteArray prefix = "-rw-r--r-- 1 o g 1 Mar 5 2019 ";
    const struct {
        QByteArray name;
        const char* reason;
    } cases[] = {
        {"../outside.txt", "holds a path separator"},
        {"sub/inner.htm", "holds a path separator"},
        {"back\\..\\slash.txt", "holds a path separator"},
        {"evil\rDELE x", "holds a control character"},
        {QByteArray("index.htm\0x", 11), "holds a control character"},
        {"in\ttabs", "holds a control character"},
        {"bell\x07.htm", "holds a control character"},
        {"del\x7f.htm", "holds a control character"},
        {QByteArray(101, 'n'), "longer than 100 characters"},
        {"\xE4\xB8\xAD.htm", "holds a character outside Latin-1"},
        // Commands go out in UTF-8: they would name another file.
        {"latin\xE9.htm", "not valid UTF-8"},
        {"\xE4\xB8.htm", "not valid UTF-8"},
        // Servers that drop trailing dots and blanks take these for "index.htm".
        {"index.htm.", "ends with a dot or a blank"},
        {"index.htm ", "ends with a dot or a blank"},
        {"index.htm\xC2\xA0", "ends with a dot or a blank"},
    };
    for (const auto& c : cases) {
        _kqFtpEntryList list;
        _kqFtpListingReader reader(january(), list);
        reader.read(prefix + c.name + "\r\n");
        reader.finish();
        EXPECT_EQ(list.count(), 0) << c.name.constData();
        ASSERT_EQ(reader.refusedNames().size(), 1) << c.name.constData();
        EXPECT_STREQ(reader.refusedNames()[0].reason, c.reason) << c.name.constData();
        EXPECT_EQ(reader.refusedNames()[0].name, c.name);  // as listed, for the log to show
    }

    // A name listed twice (the same line twice, with two sizes, as a file and a folder, or
    // once more with a "\r" that a listing whose lines end with "\n" alone puts beside it):
    // neither line is an entry, and the name is refused once. "." and ".." are no fault.
    const QByteArray dots = "drwxr-xr-x 2 o g 4096 Mar 5 2019 .\ndrwxr-xr-x 2 o g 4096 Mar 5 2019 ..\n";
    const QByteArray twiceCases[] = {
        prefix + "twice\n" + prefix + "twice\n",
        prefix + "twice\n" + "-rw-r--r-- 1 o g 4 Mar 5 2019 twice\n",
        prefix + "twice\n" + "drwxr-xr-x 2 o g 4096 Mar 5 2019 twice\n",
        prefix + "twice\n" + prefix + "twice\r\n",
    };
    for (const QByteArray& twice : twiceCases) {
        _kqFtpEntryList list;
        _kqFtpListingReader reader(january(), list);
        reader.read(dots + prefix + "a.htm\n" + twice + prefix + QByteArray(100, 'n') + "\n");
        reader.finish();
        ASSERT_EQ(list.count(), 2) << twice.constData();
        EXPECT_STREQ(list[0].name.c_str(), "a.htm");
        EXPECT_EQ(list[1].name.length, 100);  // 100 characters fit whole
        EXPECT_EQ(reader.refusedCount(), 1) << twice.constData();
        ASSERT_EQ(reader.refusedNames().size(), 1);
        EXPECT_EQ(reader.refusedNames()[0].name, "twice");
        EXPECT_STREQ(reader.refusedNames()[0].reason, "listed twice");
        EXPECT_EQ(reader.namesListedTwice(), QList<QString>{QStringLiteral("twice")});
        EXPECT_TRUE(reader.listedDotEntries());
    }

    // A server that finds names whatever their case cannot tell these apart either: each
    // pair is refused once. Without that rule they are two names.
    for (const bool foldsCase : {false, true}) {
        _kqFtpEntryList folded;
        _kqFtpListingReader foldingReader(january(), folded, foldsCase);
        foldingReader.read(prefix + "Index.htm\n" + prefix + "index.HTM\n" + prefix + "\xC3\xA9t\xC3\xA9.htm\n" + prefix +
                           "\xC3\x89T\xC3\x89.htm\n" + prefix + "other.htm\n");
        foldingReader.finish();
        EXPECT_EQ(folded.count(), foldsCase ? 1 : 5);
        EXPECT_EQ(foldingReader.refusedCount(), foldsCase ? 2 : 0);
        const QList<QString> twice{QStringLiteral("Index.htm"), QStringLiteral("\u00E9t\u00E9.htm")};
        EXPECT_EQ(foldingReader.namesListedTwice(), foldsCase ? twice : QList<QString>());
        EXPECT_FALSE(foldingReader.listedDotEntries());
    }
}

// What a listing shows of its folder: "." or "..", and whether it held entries besides,
// taken or refused (a line that is no entry holds none). MLSD's facts show the folder's
// own entry by "type=cdir" (the parent's, "type=pdir", shows no entry), in any case, and
// hold an entry wherever a line is anything else; they append nothing.
TEST_F(FtpListing, TellsWhatAListingShowsOfItsFolder) {
    const QByteArray dot = "drwxr-xr-x 2 o g 4096 Mar 5 2019 .\r\n";
    const QByteArray file = "-rw-r--r-- 1 o g 3 Mar 5 2019 a.htm\r\n";
    const struct {
        const char* listing;
        QByteArray lines;
        _kqFtpListingForm form;
        bool dotEntries, heldEntries;
    } cases[] = {
        {"empty", "", _kqFtpListingForm::list, false, false},
        {"no entry line", "total 0\r\n", _kqFtpListingForm::list, false, false},
        {"dots alone", dot + "drwxr-xr-x 3 o g 4096 Mar 5 2019 ..\r\n", _kqFtpListingForm::list, true, false},
        {"entries alone", file, _kqFtpListingForm::list, false, true},
        {"a refused name alone", "-rw-r--r-- 1 o g 3 Mar 5 2019 a\x01b\r\n", _kqFtpListingForm::list, false, true},
        {"dots and entries", dot + file, _kqFtpListingForm::list, true, true},
        {"MLSD, the folder and its parent",
         "modify=20240105120000;perm=flcdmpe;type=cdir;UNIX.mode=0755; .\r\n"
         "modify=20240105120000;perm=flcdmpe;type=pdir;UNIX.mode=0755; ..\r\n",
         _kqFtpListingForm::facts, true, false},
        {"MLSD, the folder in capitals", "Type=CDIR;Modify=20240105120000; .\r\n", _kqFtpListingForm::facts, true, false},
        {"MLSD, the parent alone", "type=pdir;modify=20240105120000; ..\r\n", _kqFtpListingForm::facts, false, false},
        {"MLSD, the folder and a file", "type=cdir; .\r\ntype=file;size=3; a.htm\r\n", _kqFtpListingForm::facts, true,
         true},
        {"MLSD, a line without facts", "type=cdir; .\r\na.htm\r\n", _kqFtpListingForm::facts, true, true},
        {"MLSD, a name that says type=cdir", "size=3; type=cdir\r\n", _kqFtpListingForm::facts, false, true},
        {"LIST read as facts", dot, _kqFtpListingForm::facts, false, true},
    };
    for (const auto& c : cases) {
        _kqFtpEntryList list;
        _kqFtpListingReader reader(january(), list, false, c.form);
        ASSERT_TRUE(reader.read(c.lines));
        reader.finish();
        EXPECT_EQ(reader.listedDotEntries(), c.dotEntries) << c.listing;
        EXPECT_EQ(reader.heldEntries(), c.heldEntries) << c.listing;
        if (c.form == _kqFtpListingForm::facts) {
            EXPECT_EQ(list.count(), 0) << c.listing;
        }
    }
}

TEST_F(FtpListing, ReadsAListingInAnyBlocks) {
    QByteArray listing;
    for (int i = 0; i < 300; ++i) listing += "-rw-r--r-- 1 o g 1 Mar 5 2019 page" + QByteArray::number(i) + ".htm\r\n";
    // A line too long to be an entry is skipped whole; the lines around it are read.
    listing += "-rw-r--r-- 1 o g 1 Mar 5 2019 " + QByteArray(5000, 'x') + "\r\n";
    listing += "-rw-r--r-- 1 o g 1 Mar 5 2019 after.htm";
    _kqFtpEntryList whole;
    ASSERT_EQ(parseFtpListing(listing, january(), whole), 301);
    EXPECT_STREQ(whole[300].name.c_str(), "after.htm");

    for (const qsizetype blockSize : {1, 7, 4096, 65536}) {
        _kqFtpEntryList list;
        _kqFtpListingReader reader(january(), list);
        for (qsizetype at = 0; at < listing.size(); at += blockSize)
            ASSERT_TRUE(reader.read(QByteArrayView(listing).sliced(at, std::min(blockSize, listing.size() - at))));
        reader.finish();
        ASSERT_EQ(list.count(), whole.count()) << blockSize;
        for (int i = 0; i < list.count(); ++i)
            EXPECT_EQ(std::memcmp(&list[i], &whole[i], sizeof(_FtpFileEntry)), 0) << blockSize << ' ' << i;
    }

    // Refused names are all counted; the first hundred are kept for the log.
    _kqFtpEntryList list;
    _kqFtpListingReader reader(january(), list);
    for (int i = 0; i < 150; ++i) reader.read("-rw-r--r-- 1 o g 1 Mar 5 2019 ../x" + QByteArray::number(i) + "\n");
    reader.finish();
    EXPECT_EQ(reader.refusedCount(), 150);
    EXPECT_EQ(reader.refusedNames().size(), _kqFtpListingReader::maxRefusedNamesKept);
}

// Servers end every line of a listing: one whose last line has no end was cut there,
// whatever the server said of it. So was one whose lines end with "\r\n" but its last,
// with a "\n" alone: that stood in the last name, where the listing was cut; libcurl
// hands the reader such a listing with every "\r\n" turned into "\n", the line ends the
// server sent come apart (readSent).
TEST_F(FtpListing, TellsALastLineThatWasCut) {
    const QByteArray line = "-rw-r--r-- 1 o g 1 Mar 5 2019 page.htm";
    const QByteArray tooLong = "-rw-r--r-- 1 o g 1 Mar 5 2019 " + QByteArray(5000, 'x');
    const struct {
        QByteArray listing;
        bool cut;
    } cases[] = {
        {"", false},
        {line + "\r\n", false},
        {line + "\n" + line + "\n", false},
        {line + "\r\n" + line.first(20), true},
        {tooLong + "\r\n", false},
        {line + "\r\n" + tooLong, true},
        {line + "\r\n" + line + "\r\n" + line.first(35) + "\n", true},
        {line + "\n", false},
        {line + "\n" + line + "\r\n", false},
        {line + "\r\n" + tooLong + "\r\n" + line + "\r\n", false},
    };
    for (const auto& c : cases) {
        for (const bool converted : {false, true}) {
            _kqFtpEntryList list;
            _kqFtpListingReader reader(january(), list);
            reader.readSent(c.listing);
            ASSERT_TRUE(reader.read(converted ? QByteArray(c.listing).replace("\r\n", "\n") : c.listing));
            reader.finish();
            EXPECT_EQ(reader.lastLineCut(), c.cut) << c.listing.right(40).toStdString() << ' ' << converted;
        }
    }
}

TEST_F(FtpListing, StopsAtTheListCapacity) {
    _kqFtpEntryList list;
    while (list.count() < _kqFtpEntryList::maxEntries - 1) list.append();
    const QByteArray three = "-rw 1 o g 1 Mar 5 2019 a\n-rw 1 o g 1 Mar 5 2019 b\n-rw 1 o g 1 Mar 5 2019 c\n";
    _kqFtpListingReader reader(january(), list);
    EXPECT_FALSE(reader.read(three));  // the listing cannot be taken whole
    EXPECT_EQ(list.count(), _kqFtpEntryList::maxEntries);
    EXPECT_STREQ(list[list.count() - 1].name.c_str(), "a");
}

}  // namespace

// The full job record: defaults against a Python image, the resets, frame and preview
// numbering, the job list's text filter and the merge of changed settings.
#include "records/kqJobSend.h"
#include "kqConstants.h"
#include "kqJobID.h"
#include "kqStringQt.h"
#include "recordImages.h"

#include <QtEndian>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using kqJ::_ContainsTerms;
using kqJ::_JobSend;
using kqJ::_JobSettings;
using namespace kqRS;

// Same as basicsFrom, for the full record.
std::unique_ptr<_JobSend> sendFrom(const QString& image) {
    auto job = _JobSend::create();
    const QByteArray bytes = recordImage(image);
    EXPECT_TRUE(job->copyFromWire(bytes.constData(), bytes.size()));
    return job;
}

// The record's bytes with the times that follow the clock set to 0.
QByteArray withoutClockTimes(const _JobSend& job) {
    // Each of the three places holds 8 bytes. Replacing them with an 8-byte array keeps the
    // length, so the rest still lines up with the image.
    QByteArray bytes = bytesOf(job);
    for (int at : {35052, 75904, 77372}) bytes.replace(at, 8, QByteArray(8, '\0'));
    return bytes;
}

TEST(JobSend, NewRecordHoldsTheDefaults) {
    // The two readings bracket create(), so every clock time it sets must lie between them.
    const qint64 before = _kqTime(true).seconds;
    auto job = _JobSend::create();
    const qint64 after = _kqTime(true).seconds;

    // With the clock times zeroed, the record must equal the stored fresh image.
    EXPECT_EQ(withoutClockTimes(*job), recordImage("jobsend_fresh.bin"));
    for (const qint64 now : {qint64(job->carriedTime35052.seconds), qint64(job->info.lastInfoChanged.seconds)}) {
        EXPECT_GE(now, before);
        EXPECT_LE(now, after);
    }
    // A new record's next check lies 10 seconds after its creation.
    EXPECT_GE(qint64(job->nextCheck.seconds), before + 10);
    EXPECT_LE(qint64(job->nextCheck.seconds), after + 10);
    // The info change time was just set, so no whole day has passed.
    EXPECT_EQ(job->daysSinceLastInfoChanged(), 0);

    EXPECT_EQ(job->submit.userName.toQString(), "none");
    EXPECT_EQ(job->jobFilesFolderName.toQString(), "none");
    EXPECT_EQ(job->submit.customShotName.toQString(), "<auto>");
    EXPECT_EQ(job->framesTotal, 1);
    EXPECT_EQ(job->framesLeft, 1);
    EXPECT_EQ(job->info.previewStart, -1);
}

TEST(JobSend, ClearInfoKeepsThePreviewCountInRange) {
    // Pairs of the preview count set and the count kept. Values from 2 to 20 stay, anything below
    // 2 becomes 3 and anything above 20 becomes 20; for example 1 gives 3 and 21 gives 20.
    const std::pair<qint32, qint32> previews[] = {{0, 3}, {1, 3}, {-5, 3}, {2, 2}, {7, 7}, {20, 20}, {21, 20}, {25, 20}};
    auto job = _JobSend::create();
    for (const auto& [given, kept] : previews) {
        job->submit.params[kqpPreviewNumberOfFrames] = given;
        // clearInfo applies that range on every call, not only to a fresh record.
        job->clearInfo();
        EXPECT_EQ(job->submit.params[kqpPreviewNumberOfFrames], kept) << given;
    }

    // A zero step, done frames, a status, a carried frame and a zeroed structure ID are set, so
    // the next clearInfo can be seen to reset each one.
    job->basics.scene.seqStep = 0;
    job->info.framesDone = 12;
    job->info.status = 3;
    job->info.carriedFrames[749].carried0 = 9;
    job->basics.structureIDInfo = 0;
    job->clearInfo();
    // A step of 0 comes back as 1.
    EXPECT_EQ(job->basics.scene.seqStep, 1);
    EXPECT_EQ(job->info.framesDone, 0);
    EXPECT_EQ(job->info.status, 0);
    EXPECT_EQ(job->info.carriedFrames[749].carried0, 0);
    // The info structure ID is written back as 0x0612, and carried23674 is set to 20.
    EXPECT_EQ(job->basics.structureIDInfo, 0x0612);
    EXPECT_EQ(job->info.carried23674, 20);
}

// A job list holds a job sent as basics by its basics alone: they must come out of the
// resets exactly as the basics of a full record do.
TEST(JobSend, BasicsAloneTakeTheResetsOfAFullRecord) {
    auto basics = kqJ::_JobBasics::create();
    fillFrom(*basics, recordImage("jobbasics_channels.bin"));
    // Each of these values is one the resets change, so both paths must change them alike.
    basics->scene.seqStep = 0;
    basics->imageFormatOverride = "EXR";
    basics->structureIDInfo = 7;
    basics->variablesIDDefaults = 9;
    auto job = _JobSend::create();
    // The job gets the same basics, so both paths start from equal bytes.
    job->basics = *basics;
    job->setDefaults();
    job->clearInfo();
    // The static forms act on a bare basics record and must give what setDefaults and clearInfo
    // give inside the job.
    _JobSend::setBasicsDefaults(*basics);
    _JobSend::clearBasicsInfo(*basics);
    EXPECT_EQ(bytesOf(*basics), bytesOf(job->basics));
    EXPECT_EQ(basics->scene.seqStep, 1);
    // The resets empty imageFormatOverride.
    EXPECT_EQ(basics->imageFormatOverride.length, 0);
    // defaultSubmit must equal the submit part of a new record, byte for byte.
    EXPECT_EQ(bytesOf(_JobSend::defaultSubmit()), bytesOf(_JobSend::create()->submit));
}

TEST(JobSend, NextCheckComesEarlierOrWhenForced) {
    auto job = _JobSend::create();
    const qint64 now = _kqTime(true).seconds;
    // Forced, the check is set an hour ahead whatever was there before.
    job->setNextCheck(3600, true);
    const qint64 inAnHour = job->nextCheck.seconds;
    EXPECT_GE(inAnHour, now + 3600);
    job->setNextCheck(7200, false);
    EXPECT_EQ(qint64(job->nextCheck.seconds), inAnHour) << "a later check does not replace an earlier one";
    // An unforced earlier time does replace the one held.
    job->setNextCheck(60, false);
    EXPECT_LT(qint64(job->nextCheck.seconds), inAnHour);
    // A delay of 0 sets the time itself to 0, not to the present moment.
    job->setNextCheck(0, false);
    EXPECT_EQ(qint64(job->nextCheck.seconds), 0);
}

TEST(JobSend, FrameCountersAndNumberMaps) {
    auto job = sendFrom("jobsend_sequence.bin");
    // Derives the counts from the stored sequence: 50 frames per image set and 100 in all, of
    // which 70 are left.
    job->resetFrameCounters();
    EXPECT_EQ(job->framesTotalNonMulti, 50);
    EXPECT_EQ(job->framesTotal, 100);
    EXPECT_EQ(job->framesTotalCopy, 100);
    EXPECT_EQ(job->framesLeft, 70);

    qint8 multiID = -1;
    // Job number 51 is frame 1 of the second image set (51 - 50). Job number 0 giving file 1.0 and
    // this giving 3.0 shows the sequence starts at 1 and steps by 2.
    EXPECT_EQ(job->jobNumber2fileNumber(51, &multiID), 3.0);
    EXPECT_EQ(multiID, 1);
    EXPECT_EQ(job->jobNumber2fileNumber(0), 1.0);
    // The reverse map gives back 51 from file 3.0 in set 1.
    EXPECT_EQ(job->fileNumber2jobNumber(3.0, 1), 51);
    // File 4.0 lies (4 - 1) / 2 = 1.5 frames in.
    EXPECT_EQ(job->fileNumber2jobNumber(4.0, 0), 2) << "1.5 is rounded away from zero";
    // (0.5 - 1) / 2 is below 0, which answers -1.
    EXPECT_EQ(job->fileNumber2jobNumber(0.5, 0), -1) << "before the first frame";
    // A file past the end answers framesTotal - 1, here 99.
    EXPECT_EQ(job->fileNumber2jobNumber(1000.0, 1), 99) << "after the last frame";

    // Ten frames per image set, three sets.
    job->basics.scene.seqEnd = 19.0;
    job->basics.imageMulti = 3;
    job->resetFrameCounters();
    ASSERT_EQ(job->framesTotalNonMulti, 10);
    // Rows of job number, file number and image set. Job number 13 is frame 3 of set 1, so file 1
    // + 3 × 2 = 7; 25 is frame 5 of set 2, file 11.
    const std::tuple<int, double, int> maps[] = {{3, 7.0, 0}, {13, 7.0, 1}, {25, 11.0, 2}};
    for (const auto& [jobNumber, fileNumber, set] : maps) {
        EXPECT_EQ(job->jobNumber2fileNumber(jobNumber, &multiID), fileNumber) << jobNumber;
        EXPECT_EQ(multiID, set) << jobNumber;
    }

    // A negative image count counts as one image set.
    job->basics.imageMulti = -2;
    job->resetFrameCounters();
    EXPECT_EQ(job->framesTotal, 10);
}

TEST(JobSend, NumberMapsStayDefinedOnCountersFromOutside) {
    auto job = _JobSend::create();
    job->basics.scene.seqStep = 0;  // as a server may send it: counts as 1
    job->basics.scene.seqStart = 10.0;
    // An end before the start gives an empty sequence.
    job->basics.scene.seqEnd = 9.5;
    job->resetFrameCounters();
    EXPECT_EQ(job->framesTotalNonMulti, 0);
    qint8 multiID = 5;
    // The map still answers start plus number times step, 10 + 7 × 1 = 17, in set 0, though the
    // sequence is empty.
    EXPECT_EQ(job->jobNumber2fileNumber(7, &multiID), 17.0);
    EXPECT_EQ(multiID, 0);
    // Preview names are "p" and five digits of the file number, here the start, 10.
    EXPECT_EQ(job->previewFrameName(0), "p00010");
    EXPECT_EQ(job->fileNumber2jobNumber(12.0, 3), -1) << "past the (empty) sequence: framesTotal - 1";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A NaN end counts as an empty sequence, and a NaN file number maps to job number 0.
    job->basics.scene.seqEnd = nan;
    job->resetFrameCounters();
    EXPECT_EQ(job->framesTotalNonMulti, 0);
    EXPECT_EQ(job->fileNumber2jobNumber(nan, 0), 0);

    // An infinite end with 100 image sets and a negative done count leaves all three counters at
    // the largest qint32.
    job->basics.scene.seqEnd = infinity;
    job->basics.imageMulti = 100;
    job->info.framesDone = -5;
    job->resetFrameCounters();
    EXPECT_EQ(job->framesTotalNonMulti, std::numeric_limits<qint32>::max());
    EXPECT_EQ(job->framesTotal, std::numeric_limits<qint32>::max());
    EXPECT_EQ(job->framesLeft, std::numeric_limits<qint32>::max());
    // Infinite or huge file numbers map to framesTotal - 1, even with image set -128. Minus
    // infinity maps to -1.
    EXPECT_EQ(job->fileNumber2jobNumber(infinity, 0), std::numeric_limits<qint32>::max() - 1);
    EXPECT_EQ(job->fileNumber2jobNumber(-infinity, 0), -1);
    EXPECT_EQ(job->fileNumber2jobNumber(1e300, -128), std::numeric_limits<qint32>::max() - 1);
    // A preview name is still produced with these counters.
    EXPECT_FALSE(job->previewFrameName(-1).isEmpty());

    // With a negative per-set count, the smallest int as job number still maps to the start, 10.
    job->framesTotalNonMulti = -1;
    EXPECT_EQ(job->jobNumber2fileNumber(std::numeric_limits<int>::min(), &multiID), 10.0);
    job->basics.imageMulti = -1;
    // With the smallest preview count and the smallest id, previewID2FrameNr answers the largest
    // qint32.
    job->submit.params[kqpPreviewNumberOfFrames] = std::numeric_limits<qint32>::min();
    EXPECT_EQ(job->previewID2FrameNr(std::numeric_limits<int>::min()), std::numeric_limits<qint32>::max());
    EXPECT_FALSE(job->previewFrameName(-3).isEmpty());
}

TEST(JobSend, PreviewFrames) {
    struct Case {
        // Each row gives the preview count, the preview start and step, the image sets, the
        // contiguous option, seqDivideEnabled, then the preview id and the frame expected.
        qint32 previews, previewStart, previewStep;
        qint8 imageMulti;
        bool contiguous;
        quint8 divided;
        int id, frame;
    };
    // Frames 0 to 99 in one set. Without a preview start, or with division off, id 3 is 3 × 20 =
    // 60. With both, id 0 and the last id are the ends, 0 and 99, id 1 is the start, 10, and id 3
    // is 10 + 2 × 20 = 50. With imageMulti 3 the same ids land 100 later, in the second image set.
    const Case cases[] = {
        // Not divided, or no preview start: every previewStep-th frame, image set by image set.
        {5, -1, 20, 0, false, 1, 3, 60},
        {5, -1, 20, 2, false, 1, 3, 120},
        {5, 10, 20, 0, false, 0, 3, 60},
        // From the preview start; the first and last previews are the sequence's ends.
        {5, 10, 20, 0, false, 1, 0, 0},
        {5, 10, 20, 0, false, 1, 4, 99},
        {5, 10, 20, 0, false, 1, 1, 10},
        {5, 10, 20, 0, false, 1, 3, 50},
        {5, 10, 20, 3, false, 1, 0, 100},
        {5, 10, 20, 3, false, 1, 4, 199},
        {5, 10, 20, 3, false, 1, 1, 110},
        // Contiguous: a run around the middle.
        {5, 10, 20, 0, true, 1, 1, 48},
        {5, 10, 20, 0, true, 1, 3, 50},
        {10, 10, 20, 0, true, 1, 1, 25},
        {10, 10, 20, 0, true, 1, 8, 75},
        {10, 10, 20, 0, true, 1, 2, 48},
        {10, 10, 20, 0, true, 1, 5, 51},
        {10, 10, 20, 0, true, 1, 9, 99},
        {1, 10, 20, 0, true, 1, 3, 51},
    };
    auto job = _JobSend::create();
    job->basics.scene.seqStart = 0.0;
    job->basics.scene.seqEnd = 99.0;
    for (const Case& c : cases) {
        // Each row sets its image sets and recomputes the counters; the ASSERT shows imageMulti
        // leaves the 100 frames per set alone in every row.
        job->basics.imageMulti = c.imageMulti;
        job->resetFrameCounters();
        ASSERT_EQ(job->framesTotalNonMulti, 100);
        job->submit.params[kqpPreviewNumberOfFrames] = c.previews;
        job->info.previewStart = c.previewStart;
        job->info.previewStep = c.previewStep;
        // The contiguous flag is a submit option, set through kqOption_Set.
        job->submit.kqOption_Set(kqoPreviewContiguous, c.contiguous);
        job->seqDivideEnabled = c.divided;
        EXPECT_EQ(job->previewID2FrameNr(c.id), c.frame)
            << c.previews << " previews from " << c.previewStart << ", id " << c.id;
    }
}

TEST(JobSend, PreviewNames) {
    auto job = _JobSend::create();
    job->basics.scene.seqStart = 0.0;
    job->basics.scene.seqEnd = 99.0;
    job->resetFrameCounters();
    // Eight previews from frame 10, step 20, over frames 0 to 99.
    job->submit.params[kqpPreviewNumberOfFrames] = 8;
    job->info.previewStart = 10;
    job->info.previewStep = 20;
    // Rows of preview id and name. Ids 0 and 9 name the ends, 0 and 99, and negative ids also map
    // to names, -7 giving the same name as -2.
    const std::pair<int, QString> names[] = {
        {-1, "p00030"}, {-2, "p00070"}, {-7, "p00070"}, {9, "p00099"}, {0, "p00000"},
        // Job numbers 110 and 150 lie in the second image set: frames 10 and 50.
        {-3, "p00010"}, {8, "p00050"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(job->previewFrameName(id), name) << id;

    // An offset of 0.5 turns frame 0 into file 0.5, which is named as 1.
    job->basics.scene.seqFileOffset = 0.5;
    EXPECT_EQ(job->previewFrameName(0), "p00001") << "0.5 is rounded away from zero";

    job->basics.scene.seqFileOffset = 0.0;
    job->basics.scene.seqStart = 12.0;
    job->info.previewStart = -1;
    // Preview files live in the job files folder, which gets a separator added.
    job->jobFilesFolderName = R"(X:\jobs\A1)";
    EXPECT_EQ(job->previewFolder(), R"(X:\jobs\A1\)");
    // Without a preview start, id 0 is the sequence start, 12. The three files differ only by
    // their suffix.
    EXPECT_EQ(job->previewFilenameThumbnail(0), R"(X:\jobs\A1\p00012_t.jpg)");
    EXPECT_EQ(job->previewFilenameRGB(0), R"(X:\jobs\A1\p00012.jpg)");
    EXPECT_EQ(job->previewFilenameA(0), R"(X:\jobs\A1\p00012_a.jpg)");
}

// ---- the job list's text filter

_ContainsTerms terms(std::initializer_list<QString> texts) {
    // Adds the texts in order through add, which decides what is kept.
    _ContainsTerms result;
    for (const QString& text : texts) result.add(text);
    return result;
}

TEST(JobSend, ContainsTermsKeepBothForms) {
    const _ContainsTerms held = terms({"", "A", QString(60, u'B'), QStringLiteral("\u0141X"), "C", "D", "E", "F", "G",
                                       "H", "I", "J"});
    // The empty text is not kept and only ten fit, so "J", the twelfth, is dropped.
    EXPECT_EQ(held.count, 10);
    EXPECT_EQ(held.wide[0].toQString(), "A");
    // A 60-unit text is held at 50 units.
    EXPECT_EQ(held.wide[1].length, 50);
    EXPECT_EQ(held.wide[2].toQString(), QStringLiteral("\u0141X"));
    // The narrow form keeps one byte per unit.
    EXPECT_EQ(QByteArray(held.narrow[2].c_str(), held.narrow[2].length), QByteArray("AX")) << "the low byte of U+0141";
    EXPECT_EQ(held.wide[9].toQString(), "I");
}

TEST(JobSend, ContainsFilterLooksWhereUsersLook) {
    const quint64 id = 0x0001E24000050701u;
    // The ID term is three characters of the ID's text in upper case, from the second on.
    const QString idTerm = kqJ::ID2str(id).toUpper().mid(1, 3);
    using Setter = std::function<void(_JobSend&)>;
    // Each setter puts the token, in some mix of cases, into one field the filter searches.
    const std::pair<const char*, Setter> searched[] = {
        {"ID", [&](_JobSend& j) { j.basics.ID = id; }},
        {"sceneName", [](_JobSend& j) { j.basics.sceneName = R"(P:\a\my_token.mb)"; }},
        {"imageDir", [](_JobSend& j) { j.basics.imageDir = R"(P:\Token\)"; }},
        {"imageFileName", [](_JobSend& j) { j.basics.imageFileName = "tOkEn."; }},
        {"imageExtension", [](_JobSend& j) { j.basics.imageExtension = ".token"; }},
        {"rendererName", [](_JobSend& j) { j.basics.renderApp.rendererName = "Token"; }},
        {"customVersionName", [](_JobSend& j) { j.submit.customVersionName = "v_token"; }},
        {"customSeqName", [](_JobSend& j) { j.submit.customSeqName = "token"; }},
        {"customShotName", [](_JobSend& j) { j.submit.customShotName = "token"; }},
        {"camera", [](_JobSend& j) { j.basics.camera = "cam_token"; }},
        {"layer", [](_JobSend& j) { j.basics.layer = "token"; }},
        {"channel", [](_JobSend& j) { j.basics.channel = "token"; }},
        {"custom data value", [](_JobSend& j) { j.basics.scene.customData.customDataSet_Str("Note", "a token"); }},
    };
    // Fields holding the token that the filter does not search; a custom data name is not
    // searched, unlike its value.
    const std::pair<const char*, Setter> notSearched[] = {
        {"requiredLicenses", [](_JobSend& j) { j.basics.requiredLicenses = "token"; }},
        {"userName", [](_JobSend& j) { j.submit.userName = "token"; }},
        {"custom data name", [](_JobSend& j) { j.basics.scene.customData.customDataSet_Str("Token", "x"); }},
    };
    for (const auto& [field, set] : searched) {
        auto job = _JobSend::create();
        set(*job);
        // Upper-case terms still find "tOkEn." and "Token", so the search ignores the case of the
        // field.
        const QString term = QString(field) == "ID" ? idTerm : QStringLiteral("TOKEN");
        // A term of the second list that is found lets the job through.
        EXPECT_TRUE(job->matchesContainsFilter(terms({}), terms({term}))) << field;
        // The same term in the first list rejects the job.
        EXPECT_FALSE(job->matchesContainsFilter(terms({term}), terms({}))) << field;
        // A second term found nowhere fails the match, so every term of the second list must be
        // present.
        EXPECT_FALSE(job->matchesContainsFilter(terms({}), terms({term, "ELSEWHERE"}))) << field;
    }
    for (const auto& [field, set] : notSearched) {
        auto job = _JobSend::create();
        set(*job);
        EXPECT_FALSE(job->matchesContainsFilter(terms({}), terms({"TOKEN"}))) << field;
    }
}

TEST(JobSend, ContainsFilterCombinesItsTerms) {
    auto job = _JobSend::create();
    job->basics.sceneName = R"(P:\proj\shot010_comp.mb)";
    // Two empty lists pass any job.
    EXPECT_TRUE(job->matchesContainsFilter(terms({}), terms({})));
    EXPECT_TRUE(job->matchesContainsFilter(terms({}), terms({"SHOT010"})));
    // Both terms of the second list appear in the scene name and the first list's term does not,
    // so the job matches.
    EXPECT_TRUE(job->matchesContainsFilter(terms({"LIGHT"}), terms({"SHOT010", "COMP"})));
    // A term of the first list found in the job rejects it even when the second list is met.
    EXPECT_FALSE(job->matchesContainsFilter(terms({"COMP"}), terms({"SHOT010"})));
    // One found term among several in the first list is enough to reject.
    EXPECT_FALSE(job->matchesContainsFilter(terms({"LIGHT", "PROJ"}), terms({})));

    job->basics.sceneName = R"(P:\proj\shot020.mb)";
    // A required term that is absent fails the match.
    EXPECT_FALSE(job->matchesContainsFilter(terms({}), terms({"SHOT010"})));
}

// ---- merging a change set

TEST(JobSend, EntryNames) {
    // Pairs of entry names and whether they count as the same. The row comments give the rules,
    // and the last row, "00" against "0", does not match.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"PRERENDER", "Pre Render", true},  // blanks and case do not count
        {"COLOR_ID", "Color_ID", true},
        {"OSX10", "osX1", true},  // reduced: prefix "os", capitals and digits but 0
        {"AB0", "AB", true},
        {"PPSCR", "ppScr", true},
        {"COA1", "co-a1", false},
        {"COLOR_ID", "Col_ID", false},  // Color_ID takes no "co" prefix
        {"COMPOSITINGSTEP", "compositing_step", false},  // long names must be equal
        {"00", "0", false},
    };
    for (const auto& [a, b, match] : cases)
        EXPECT_EQ(kqJ::entryNamesMatch(_kqString8_allSize<50>(a), _kqString8_allSize<50>(b)), match) << a << " / " << b;
}

// Each merge test starts from the job, the new values and the flags built in SetUp. A field is
// merged only where flags marks it.
struct MergeFixture : ::testing::Test {
    std::unique_ptr<_JobSend> job;
    std::unique_ptr<_JobSettings> newValues;
    std::unique_ptr<_JobSettings> flags;

    // A job with custom data, two pre/post commands and a custom option; new values
    // for every field; no field marked.
    void SetUp() override {
        job = _JobSend::create();
        newValues = std::make_unique<_JobSettings>();
        flags = std::make_unique<_JobSettings>();
        // Two custom data entries: Renderer, which the new values change, and Keep, which they
        // lack.
        kqJ::_CustomDataBlock& data = job->basics.scene.customData;
        data.customDataSet_Str("Renderer", "vray");
        data.customDataSet_Str("Keep", "1");
        job->submit.prePostCommands[0].command = "PreRender script";
        job->submit.prePostCommands[1].command = "Post";
        // The entry counts the merge reads cover the two commands and the one option.
        job->submit.prePostCommandMax = 2;
        job->submit.customOptions[0].name = "OSX1";
        job->submit.customOptionsMax = 1;
        // Set so the server-block case can be seen to clear it.
        job->submit.carried5636[0] = 7;
        // Colour 3 in the job, 12 in the new values.
        job->submit.params[kqpColor] = 3;

        kqJ::_JobSettingsScene& scene = newValues->scene;
        // The new values differ from the job's, so any field taken shows in the bytes.
        scene.seqStart = -9.0;
        scene.seqEnd = 20.0;
        scene.seqFileOffset = 100.5;
        scene.seqStep = 3;
        scene.seqFrameSet = "1-10";
        scene.customData.customDataSet_Str("Renderer", "arnold");
        scene.customData.customDataSet_Str("New", "x");
        kqJ::_JobSettingsSubmit& submit = newValues->submit;
        submit.priority = 99;
        submit.userName = "bob";
        submit.customSeqName = "seq";
        submit.customShotName = "shot";
        submit.customVersionName = "v2";
        submit.companyProjectName = "proj";
        submit.notifyFinish = "mail";
        submit.notifyFinishClientName = "render01";
        submit.notifyFinishWhen = 2;
        submit.notifyFinishParam = -3;
        submit.timeToEnable.setSeconds(1700000000);
        submit.seqDivMin = 7;
        submit.seqDivMax = 30;
        for (int i = 0; i < 44; ++i) submit.options[i] = 1;
        // Each parameter gets 1000 plus its index, so the value taken shows which one it was.
        for (int i = 0; i < 28; ++i) submit.params[i] = 1000 + i;
        submit.params[kqpColor] = 12;
        // This command differs from the job's "PreRender script" only in blanks and case. "Other"
        // matches nothing.
        submit.prePostCommands[5].command = "prerenderscript";
        submit.prePostCommands[5].carried60 = 55;
        submit.prePostCommands[6].command = "Other";
        // "osX10" reduces to the job's "OSX1"; "Fresh" matches no option.
        submit.customOptions[2].name = "osX10";
        submit.customOptions[2].carried56 = 22;
        submit.customOptions[3].name = "Fresh";
        // The first row of carried5396 is filled with 0x11.
        std::fill(std::begin(submit.carried5396[0]), std::end(submit.carried5396[0]), 0x11);
    }

    // The job after the merge, compared byte by byte with the job before it changed only
    // by `expect`.
    void expectMerge(const std::function<void(_JobSend&)>& expect) {
        // Starts from a copy of the job, lets expect apply what the merge should change, runs the
        // merge on the real job and compares every byte, so any change not expected fails.
        auto expected = _JobSend::create();
        *expected = *job;
        expect(*expected);
        job->applyModifiedSettings(*newValues, *flags);
        EXPECT_EQ(bytesOf(*job), bytesOf(*expected));
    }
};

TEST_F(MergeFixture, NothingMarkedChangesNothing) {
    // With every flag zero or empty, the merge leaves the job as it was.
    expectMerge([](_JobSend&) {});
}

TEST_F(MergeFixture, EachMarkedFieldIsTaken) {
    using Mark = std::function<void(_JobSettings&)>;
    using Expect = std::function<void(_JobSend&, const _JobSettings&)>;
    // Rows of field, mark in flags and change expected. The mark's value is never the value taken:
    // a seqStart mark of 1.0 takes -9.0. Negative marks such as -0.5 or -1 also mark these fields,
    // unlike parameters.
    const std::tuple<const char*, Mark, Expect> cases[] = {
        {"seqStart", [](_JobSettings& f) { f.scene.seqStart = 1.0; },
         [](_JobSend& j, const _JobSettings& n) {
             // Taking the start recomputes the counters: -9 to the job's end is 11 frames.
             j.basics.scene.seqStart = double(n.scene.seqStart);
             j.framesTotalNonMulti = j.framesTotal = j.framesLeft = 11;
         }},
        {"seqEnd", [](_JobSettings& f) { f.scene.seqEnd = -0.5; },
         [](_JobSend& j, const _JobSettings&) {
             // Only the end is taken, 20; with the job's start and step that is 20 frames.
             j.basics.scene.seqEnd = 20.0;
             j.framesTotalNonMulti = j.framesTotal = j.framesLeft = 20;
         }},
        {"seqFileOffset", [](_JobSettings& f) { f.scene.seqFileOffset = 1.0; },
         [](_JobSend& j, const _JobSettings&) { j.basics.scene.seqFileOffset = 100.5; }},
        {"seqStep", [](_JobSettings& f) { f.scene.seqStep = 1; }, [](_JobSend& j, const _JobSettings&) { j.basics.scene.seqStep = 3; }},
        {"seqFrameSet", [](_JobSettings& f) { f.scene.seqFrameSet = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.basics.scene.seqFrameSet = n.scene.seqFrameSet; }},
        {"priority", [](_JobSettings& f) { f.submit.priority = -1; }, [](_JobSend& j, const _JobSettings&) { j.submit.priority = 99; }},
        {"userName", [](_JobSettings& f) { f.submit.userName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.userName = n.submit.userName; }},
        {"customSeqName", [](_JobSettings& f) { f.submit.customSeqName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.customSeqName = n.submit.customSeqName; }},
        {"customShotName", [](_JobSettings& f) { f.submit.customShotName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.customShotName = n.submit.customShotName; }},
        {"customVersionName", [](_JobSettings& f) { f.submit.customVersionName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.customVersionName = n.submit.customVersionName; }},
        {"companyProjectName", [](_JobSettings& f) { f.submit.companyProjectName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.companyProjectName = n.submit.companyProjectName; }},
        {"notifyFinish", [](_JobSettings& f) { f.submit.notifyFinish = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.notifyFinish = n.submit.notifyFinish; }},
        {"notifyFinishClientName", [](_JobSettings& f) { f.submit.notifyFinishClientName = "x"; },
         [](_JobSend& j, const _JobSettings& n) { j.submit.notifyFinishClientName = n.submit.notifyFinishClientName; }},
        {"notifyFinishWhen", [](_JobSettings& f) { f.submit.notifyFinishWhen = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.notifyFinishWhen = 2; }},
        {"notifyFinishParam", [](_JobSettings& f) { f.submit.notifyFinishParam = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.notifyFinishParam = -3; }},
        {"timeToEnable", [](_JobSettings& f) { f.submit.timeToEnable.setSeconds(-1); },
         [](_JobSend& j, const _JobSettings&) { j.submit.timeToEnable.setSeconds(1700000000); }},
        {"seqDivMin", [](_JobSettings& f) { f.submit.seqDivMin = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.seqDivMin = j.info.seqDivMinCopy = 7; }},
        {"seqDivMax", [](_JobSettings& f) { f.submit.seqDivMax = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.seqDivMax = j.info.seqDivMaxCopy = 30; }},
        {"an option that may change", [](_JobSettings& f) { f.submit.options[kqoLittleJob] = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.options[kqoLittleJob] = 1; }},
        {"a parameter that may change", [](_JobSettings& f) { f.submit.params[kqpMaxCrashes] = 1; },
         [](_JobSend& j, const _JobSettings&) { j.submit.params[kqpMaxCrashes] = 1005; }},
        {"the colour parameter, derived again", [](_JobSettings& f) { f.submit.params[kqpColor] = 1; },
         [](_JobSend& j, const _JobSettings&) {
             // The value taken, 12, is then derived again.
             j.submit.params[kqpColor] = 12;
             j.updateColorParam();
         }},
        {"custom data", [](_JobSettings& f) {
             f.scene.customData.customDataSet_Str("Renderer", "1");
             f.scene.customData.customDataSet_Str("New", "1");
             f.scene.customData.customDataSet_Str("keep", "1");  // absent from the new values: removed
             f.scene.customData.customDataSet_Str("Gone", "1");
         },
         [](_JobSend& j, const _JobSettings&) {
             // The marked Renderer and New take their new values and the marked Keep goes. Gone is
             // in neither and adds nothing.
             j.basics.scene.customData.customDataSet_All({"Renderer", "New"}, {"arnold", "x"});
         }},
        {"custom data named in another case", [](_JobSettings& f) { f.scene.customData.customDataSet_Str("renderer", "1"); },
         [](_JobSend& j, const _JobSettings&) { j.basics.scene.customData.customDataSet_All({"Keep"}, {"1"}); }},
        {"pre/post commands", [](_JobSettings& f) {
             // The mark is byte carried54 of an entry; marked entries are merged into the job's
             // list by name.
             f.submit.prePostCommands[5].carried54 = 1;
             f.submit.prePostCommands[6].carried54 = 1;
         },
         [](_JobSend& j, const _JobSettings& n) {
             // Entry 5 matches the job's first command and replaces it; entry 6 is new and goes
             // after the two the job had.
             j.submit.prePostCommands[0] = n.submit.prePostCommands[5];
             j.submit.prePostCommands[2] = n.submit.prePostCommands[6];
             j.submit.prePostCommandMax = 3;
         }},
        {"custom options", [](_JobSettings& f) {
             f.submit.customOptions[2].carried54 = 1;
             f.submit.customOptions[3].carried54 = 1;
         },
         [](_JobSend& j, const _JobSettings& n) {
             // Option 2 replaces the matching first option; option 3 is appended.
             j.submit.customOptions[0] = n.submit.customOptions[2];
             j.submit.customOptions[1] = n.submit.customOptions[3];
             j.submit.customOptionsMax = 2;
         }},
        {"the server's block", [](_JobSettings& f) { f.submit.carried5396[0][7] = 1; },
         [](_JobSend& j, const _JobSettings& n) {
             // Marking one byte of the first 8 copies the whole block, sets status 40 and clears
             // carried5636[0].
             std::memcpy(j.submit.carried5396, n.submit.carried5396, sizeof j.submit.carried5396);
             j.info.status = 40;
             j.submit.carried5636[0] = 0;
         }},
    };
    for (const auto& [field, mark, expect] : cases) {
        SCOPED_TRACE(field);
        // SetUp runs again, so each row starts from a fresh job and unmarked flags.
        SetUp();
        mark(*flags);
        expectMerge([&](_JobSend& j) { expect(j, *newValues); });
    }
}

TEST_F(MergeFixture, FieldsThatMayNotChangeStay) {
    // Options and parameters the merge must not take even when marked.
    for (int option : {3, 6, 8, 18, 22, 24, 25}) flags->submit.options[option] = 1;
    for (int param : {0, 13, 14}) flags->submit.params[param] = 1;  // defined without the change flag
    flags->submit.params[kqpRequiredMemoryGB] = -1;  // only a positive flag marks a parameter
    flags->submit.options[kqoTotalkqOptions] = 1;  // past the named options
    flags->submit.params[kqpTotalkqParameter] = 1;
    flags->submit.prePostCommands[7].carried60 = 1;  // not the flag byte
    flags->submit.carried5396[0][8] = 1;  // past the first 8 bytes
    // A text and a flag outside the merged fields.
    flags->submit.carriedText = "x";
    flags->scene.seqIsFloatFrames = true;
    expectMerge([](_JobSend&) {});
}

TEST_F(MergeFixture, TextsOfAChangeSetFromOutsideArriveCut) {
    // Lengths beyond what the strings hold, as a change set from outside may carry them.
    newValues->submit.userName.length = 999;
    newValues->submit.prePostCommands[6].command.length = 300;
    flags->submit.prePostCommands[6].command.length = 300;
    flags->submit.prePostCommands[6].carried54 = 1;
    flags->submit.userName = "x";
    job->applyModifiedSettings(*newValues, *flags);
    // userName is cut to 25 units and the command to 50.
    EXPECT_EQ(job->submit.userName.length, 25);
    // The marked command 6 matches nothing and is appended as third entry, so its cut text sits in
    // slot 2.
    EXPECT_EQ(job->submit.prePostCommandMax, 3);
    EXPECT_EQ(job->submit.prePostCommands[2].command.length, 50);
}

TEST_F(MergeFixture, EntriesAreAddedOnlyWhileThereIsRoom) {
    // With every slot named "Busy", the marked entries match nothing and find no free slot, so
    // neither is added.
    job->submit.prePostCommandMax = 40;
    job->submit.customOptionsMax = 255;  // more than the record holds, as a server may send it
    for (auto& entry : job->submit.prePostCommands) entry.command = "Busy";
    for (auto& entry : job->submit.customOptions) entry.name = "Busy";
    flags->submit.prePostCommands[6].carried54 = 1;
    flags->submit.customOptions[3].carried54 = 1;
    expectMerge([](_JobSend&) {});

    // With 29 options counted one slot is free, and the marked option goes into slot 29.
    job->submit.customOptionsMax = 29;
    expectMerge([&](_JobSend& j) {
        j.submit.customOptions[29] = newValues->submit.customOptions[3];
        j.submit.customOptionsMax = 30;
    });
}

TEST(JobSend, ColourParameterFromANameOfTheJob) {
    auto job = _JobSend::create();
    // A reference into the job's parameters, so each assignment and update acts on the record.
    qint32& colour = job->submit.params[kqpColor];
    // Colours up to 10, negative ones included, are kept; 15 and above are cleared to 0. Values 11
    // to 14 are replaced by a derived colour, below.
    for (const qint32 kept : {0, 1, 7, 10, -4}) {
        colour = kept;
        job->updateColorParam();
        EXPECT_EQ(colour, kept);
    }
    for (const qint32 cleared : {15, 200}) {
        colour = cleared;
        job->updateColorParam();
        EXPECT_EQ(colour, 0);
    }

    // Colours worked out in Python from the definition of the byte-sum hash.
    job->basics.sceneName = "shot010";
    job->submit.userName = "shot010";
    job->submit.companyProjectName = "MayaArnold2024";
    job->basics.renderApp.name = "Maya";
    job->basics.renderApp.rendererName = "Arnold";
    job->basics.renderApp.version = 2024;
    const std::pair<qint32, qint32> derived[] = {{11, 4}, {13, 4}, {12, 3}, {14, 3}};
    for (const auto& [source, derivedColour] : derived) {
        colour = source;
        job->updateColorParam();
        EXPECT_EQ(colour, derivedColour) << source;
    }
}

}  // namespace

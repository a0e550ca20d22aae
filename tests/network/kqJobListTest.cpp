// The local job list against the peer's job table: the request that asks for it, full
// and incremental updates, the filter, the request-time rule, the job changes and every
// failure of the answer.

#include "connectionFixture.h"

#include "kqJobID.h"

#include <QtEndian>
#include <tuple>
#include <vector>
#include <zlib.h>

namespace {

constexpr qint64 farmStart = 1700000000;  // the peer's clock before the first change

class JobListPeer : public PeerConnection {
protected:
    // A job in the peer's queue; returns the farm clock after it.
    qint64 addJob(quint64 id, QJsonObject fields, int at = -1) {
        fields["id"] = QString::number(id);
        QJsonObject command{{"cmd", "addJob"}, {"job", fields}};
        if (at >= 0) command["at"] = at;
        return peer.command(command)["clock"].toInteger();
    }
    qint64 changeJob(quint64 id, const QJsonObject& changes) {
        return peer.command({{"cmd", "changeJob"}, {"id", QString::number(id)}, {"changes", changes}})["clock"]
            .toInteger();
    }
    void removeJob(quint64 id) { control({{"cmd", "removeJob"}, {"id", QString::number(id)}}); }
    void nextAnswer(const QJsonObject& once) {
        QJsonObject command = once;
        command["cmd"] = "jobListAnswer";
        control(command);
    }

    _JobList& jobs() { return client->jobList(); }
    std::vector<quint64> queuedIDs() {
        std::vector<quint64> ids;
        for (int i = 0; i < jobs().getMaxJobs(); ++i) ids.push_back(jobs().getJobMinInfo_queue(i)->ID);
        return ids;
    }
    std::vector<quint64> filteredIDs() {
        std::vector<quint64> ids;
        for (int i = 0; i < jobs().getMaxJobsFiltered(); ++i) ids.push_back(jobs().getJobMinInfo_filterQueue(i)->ID);
        return ids;
    }
    QString scene(quint64 id) { return jobs().getJobBasic(id)->sceneName.toQString(); }

    // What a script can read of the list: it stays when an answer is not taken.
    std::vector<std::string> listState() {
        std::vector<std::string> state{
            QStringLiteral("generation %1, %2 jobs, %3 listed, server time %4, request time %5")
                .arg(jobs().generation())
                .arg(jobs().getMaxJobs())
                .arg(jobs().getMaxJobsFiltered())
                .arg(jobs().serverTime().seconds)
                .arg(jobs().requestTime().seconds)
                .toStdString()};
        for (const quint64 id : queuedIDs())
            state.push_back(QStringLiteral("%1: kind %2, updated %3, scene %4")
                                .arg(id)
                                .arg(jobs().getJobDataType(id))
                                .arg(jobs().getJobUpdatedTime(id).seconds)
                                .arg(scene(id))
                                .toStdString());
        return state;
    }

    // A job held by its basics shows what the resets of a full record leave in them.
    static void expectBasicsAsReset(const kqJ::_JobBasics& basics) {
        EXPECT_EQ(basics.structureIDDefaults, 0x050B);
        EXPECT_EQ(basics.structureIDInfo, 0x0612);
        EXPECT_EQ(basics.scene.seqStep, 1);
    }
};

constexpr qint64 listHead = 15392020;   // the first block of an answer
constexpr qint64 fullRecord = 77468;
constexpr qint64 basicsRecord = 29184;
constexpr qint64 largestList = listHead + 32767 * fullRecord;

constexpr quint64 jobA = 0x0001000200030004ull;
constexpr quint64 jobB = 0x00010002000300FFull;
constexpr quint64 jobC = 0xFFFFFFFF00000001ull;
constexpr quint64 jobD = 77;

TEST_F(JobListPeer, requestCarriesFilterTimeClassAndJob) {
    client->jobSetFilter(QStringLiteral("Alice"), QStringLiteral("ProjX"), QStringLiteral("MAYA"),
                         QStringLiteral("Shot 10"), 3);
    ASSERT_TRUE(client->jobGetInfoBasic(0)) << error().toStdString();
    EXPECT_EQ(decoded(), (QJsonObject{{"lastUpdate", 0},
                                      {"version", 0xC605},
                                      {"contains", "shot 10"},
                                      {"project", "projx"},
                                      {"user", "alice"},
                                      {"renderApp", "maya"},
                                      {"carriedEmpty", true},
                                      {"filter", 3},
                                      {"dataClass", 1},
                                      {"pad479", 0},
                                      {"jobID", "0"}}));
    EXPECT_EQ(problems(), QJsonArray());
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:0  basicClass:0"));
    const qint64 answered = jobs().serverTime().seconds;
    EXPECT_EQ(answered, farmStart + 1);
    EXPECT_EQ(qint64(jobs().requestTime().seconds), answered);
    EXPECT_EQ(qint64(jobs().serverTimeCopy().seconds), answered);
    EXPECT_GT(qint64(jobs().localTime().seconds), 0);

    // Long filter texts are cut at the request's capacities.
    client->jobSetFilter(QString(30, u'u'), QString(60, u'p'), QString(30, u'r'), QString(90, u'c'), 255);
    ASSERT_TRUE(client->jobGetInfoSend(jobC));
    const QJsonObject read = decoded();
    EXPECT_EQ(read["lastUpdate"].toInteger(), answered);
    EXPECT_EQ(read["user"].toString(), QString(25, u'u'));
    EXPECT_EQ(read["project"].toString(), QString(50, u'p'));
    EXPECT_EQ(read["renderApp"].toString(), QString(25, u'r'));
    EXPECT_EQ(read["contains"].toString(), QString(75, u'c'));
    EXPECT_EQ(read["dataClass"].toInt(), 3);
    EXPECT_EQ(read["jobID"].toString(), QString::number(jobC));
}

// Jobs come, change, lose their full record and go; each answer brings only the changes.
TEST_F(JobListPeer, incrementalUpdates) {
    addJob(jobA, {{"user", "alice"}, {"sceneName", "C:\\a.mb"}, {"submitMachine", "ws01"}});
    addJob(jobB, {{"user", "bob"}, {"sceneName", "C:\\b.mb"}, {"submitMachine", "ws02"}, {"infoTotalSend", 9}});
    addJob(jobC, {{"user", "carol"}, {"sceneName", "C:\\c.mb"}});

    ASSERT_TRUE(client->jobGetInfoBasic(0)) << error().toStdString();
    const qint64 first = jobs().serverTime().seconds;
    EXPECT_EQ(queuedIDs(), (std::vector<quint64>{jobA, jobB, jobC}));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:3  basicClass:3"));
    for (const quint64 id : {jobA, jobB, jobC}) {
        EXPECT_EQ(jobs().getJobDataType(id), _JobList::dkBasics);
        EXPECT_EQ(qint64(jobs().getJobUpdatedTime(id).seconds), first);
    }
    EXPECT_EQ(scene(jobB), QStringLiteral("C:\\b.mb"));
    EXPECT_EQ(jobs().getJobMinInfo(jobB)->userName.toQString(), QStringLiteral("bob"));
    EXPECT_EQ(quint64(jobs().getJobBasic(jobB)->ID), jobB);
    expectBasicsAsReset(*jobs().getJobBasic(jobB));
    const uint64_t afterFirst = jobs().generation();

    // B changes, D comes in front, C goes: only B and D travel.
    changeJob(jobB, {{"sceneName", "C:\\b2.mb"}});
    addJob(jobD, {{"user", "dave"}, {"sceneName", "C:\\d.mb"}}, 0);
    removeJob(jobC);
    ASSERT_TRUE(client->jobGetInfoSend(0)) << error().toStdString();
    const qint64 second = jobs().serverTime().seconds;
    EXPECT_EQ(decoded()["lastUpdate"].toInteger(), first);
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:3  sendClass:2"));
    EXPECT_EQ(queuedIDs(), (std::vector<quint64>{jobD, jobA, jobB}));
    EXPECT_EQ(jobs().getJobDataType(jobA), _JobList::dkBasics);
    EXPECT_EQ(jobs().getJobDataType(jobB), _JobList::dkSend);
    EXPECT_EQ(jobs().getJobDataType(jobD), _JobList::dkSend);
    EXPECT_EQ(jobs().getJobDataType(jobC), _JobList::dkNotHeld) << "a job that left the queue loses its node";
    EXPECT_EQ(qint64(jobs().getJobUpdatedTime(jobC).seconds), 0);
    EXPECT_EQ(scene(jobB), QStringLiteral("C:\\b2.mb"));
    EXPECT_EQ(jobs().getJobSend(jobB)->submitMachine.toQString(), QStringLiteral("ws02"));
    EXPECT_EQ(jobs().getJobSend(jobB)->info.infoTotalSend, 9);
    EXPECT_EQ(qint64(jobs().getJobUpdatedTime(jobB).seconds), second);
    EXPECT_EQ(qint64(jobs().getJobUpdatedTime(jobA).seconds), second) << "listed: touched by the answer's filtering";
    EXPECT_NE(jobs().generation(), afterFirst);

    // Nothing changed: an answer without records.
    ASSERT_TRUE(client->jobGetInfoSend(0));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:3  sendClass:0"));
    EXPECT_EQ(jobs().getJobDataType(jobB), _JobList::dkSend);

    // B changes again and comes as basics: its full record is gone, the defaults are back.
    changeJob(jobB, {{"sceneName", "C:\\b3.mb"}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    EXPECT_EQ(jobs().getJobDataType(jobB), _JobList::dkBasics);
    EXPECT_EQ(scene(jobB), QStringLiteral("C:\\b3.mb"));
    expectBasicsAsReset(*jobs().getJobBasic(jobB));
    EXPECT_EQ(quint64(jobs().getJobSend(jobB)->basics.ID), 0u) << "no full record: the reset spare";

    // One job asked for by its ID comes whatever its change time.
    ASSERT_TRUE(client->jobGetInfoSend(jobA));
    EXPECT_EQ(decoded()["jobID"].toString(), QString::number(jobA));
    EXPECT_EQ(jobs().getJobDataType(jobA), _JobList::dkSend);
    EXPECT_EQ(jobs().getJobSend(jobA)->submitMachine.toQString(), QStringLiteral("ws01"));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:3  sendClass:1"));

    // A job listed without a node, and one not listed at all.
    addJob(jobC, {{"user", "carol"}});
    nextAnswer({{"dataClass", 0}});
    ASSERT_TRUE(client->jobGetInfoSend(0));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:4  minInfoClass:0"));
    EXPECT_EQ(jobs().getJobDataType(jobC), _JobList::dkMinInfo);
    EXPECT_EQ(qint64(jobs().getJobUpdatedTime(jobC).seconds), 0);
    EXPECT_EQ(quint64(jobs().getJobSend(jobC)->basics.ID), 0u);
    kqJ::_JobMinInfo* spare = jobs().getJobMinInfo(12345);
    EXPECT_EQ(quint64(spare->ID), 0u);
    EXPECT_EQ(jobs().getJobDataType(12345), _JobList::dkNotHeld);
    EXPECT_EQ(jobs().getJobMinInfo_queue(4), nullptr);
    EXPECT_EQ(jobs().getJobMinInfo_queue(-1), nullptr);
    EXPECT_GE(client->getMemUsage(), _KQN_TcpClient::fixedMemoryEstimate + 3 * 77500u + 4 * 296u) << "3 nodes";
    EXPECT_EQ(client->connections().at(0).memoryAfter, client->getMemUsage());

    nextAnswer({{"dataClass", 2}, {"jobCount", 0}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:4  noClientClass:0"));
}

TEST_F(JobListPeer, filterDecidesWhatScriptsSee) {
    const struct {
        quint64 id;
        const char* user;
        const char* project;
        const char* renderApp;
        int flags;
        const char* scene;
    } farm[] = {
        {1, "alice", "Forest", "Maya", 1, "C:\\forest\\tree.mb"},
        {2, "Alice", "Desert", "Houdini", 2, "C:\\desert\\dune.hip"},
        {3, "alicia", "Forest", "Maya", 16, "C:\\forest\\leaf.mb"},
        {4, "bob", "forest", "MAYA", 4, "C:\\other\\shot.mb"},
    };
    for (const auto& job : farm)
        addJob(job.id, {{"user", job.user},
                        {"project", job.project},
                        {"renderApp", job.renderApp},
                        {"statusFlags", job.flags},
                        {"sceneName", job.scene}});
    nextAnswer({{"dataClass", 0}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));  // min info only: the contains test has no records yet
    EXPECT_EQ(filteredIDs(), (std::vector<quint64>{1, 2, 3, 4}));

    const QByteArray idText = kqJ::ID2str(4).toLower().toUtf8();  // the short ID text, in any case
    struct Case {
        const char* user;
        const char* project;
        const char* renderApp;
        const char* contains;
        int flags;
        std::vector<quint64> listed;
    } cases[] = {
        {"ALICE", "", "", "", 255, {1, 2}},  // any letter case, whole text only: not alicia
        {"ali", "", "", "", 255, {}},
        {"", "FOREST", "", "", 255, {1, 3, 4}},
        {"", "forest", "maya", "", 255, {1, 3, 4}},
        {"", "", "houdini", "", 255, {2}},
        {"", "", "", "", 0, {}},
        {"", "", "", "", 1 | 16, {1, 3}},
        {"alice", "forest", "", "", 255, {1}},
        {"", "", "", "leaf", 255, {}},  // no record held: only the ID text is searched
        {"", "", "", idText.constData(), 255, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.project + "/" + c.renderApp + "/" + c.contains);
        client->jobSetFilter(QString::fromUtf8(c.user), QString::fromUtf8(c.project), QString::fromUtf8(c.renderApp),
                             QString::fromUtf8(c.contains), uint8_t(c.flags));
        EXPECT_EQ(filteredIDs(), c.listed);
        EXPECT_EQ(jobs().getJobMinInfo_filterQueue(int(c.listed.size())), nullptr);
    }

    // With their records held, the contains text searches them.
    ASSERT_TRUE(client->jobGetInfoSend(3));
    ASSERT_TRUE(client->jobGetInfoBasic(4));
    client->jobSetFilter(QString(), QString(), QString(), QStringLiteral("LEAF"), 255);
    EXPECT_EQ(filteredIDs(), (std::vector<quint64>{3}));
    client->jobSetFilter(QString(), QString(), QString(), QStringLiteral("other"), 255);
    EXPECT_EQ(filteredIDs(), (std::vector<quint64>{4}));
    // A job held by its basics is searched with a new job's custom names ("<auto>"); the
    // full record of job 3 came without them.
    client->jobSetFilter(QString(), QString(), QString(), QStringLiteral("auto"), 255);
    EXPECT_EQ(filteredIDs(), (std::vector<quint64>{4}));
}

// After a filter change the next request asks for changes since the oldest update of a
// listed job, so that changes made while the filter hid a job are fetched too.
TEST_F(JobListPeer, requestTimeFollowsTheFilter) {
    addJob(jobA, {{"user", "alice"}, {"sceneName", "a1"}});
    addJob(jobB, {{"user", "bob"}, {"sceneName", "b1"}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    const qint64 first = jobs().serverTime().seconds;

    client->jobSetFilter(QStringLiteral("alice"), QString(), QString(), QString(), 255);
    EXPECT_EQ(qint64(jobs().requestTime().seconds), first);
    changeJob(jobB, {{"sceneName", "b2"}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    const qint64 second = jobs().serverTime().seconds;
    EXPECT_EQ(decoded()["user"].toString(), QStringLiteral("alice"));
    EXPECT_EQ(qint64(jobs().requestTime().seconds), second);
    EXPECT_EQ(scene(jobB), QStringLiteral("b1")) << "the server sent no record of a job the filter hides";
    EXPECT_EQ(qint64(jobs().getJobUpdatedTime(jobB).seconds), first);

    client->jobSetFilter(QStringLiteral("bob"), QString(), QString(), QString(), 255);
    EXPECT_EQ(qint64(jobs().requestTime().seconds), first) << "back to bob's last update";
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    EXPECT_EQ(decoded()["lastUpdate"].toInteger(), first);
    EXPECT_EQ(scene(jobB), QStringLiteral("b2"));
    EXPECT_EQ(qint64(jobs().requestTime().seconds), qint64(jobs().serverTime().seconds));
}

TEST_F(JobListPeer, jobChangesGoOutAndApplyLocally) {
    client->setLogin(_kqString8_allSize<100>("alice"), _kqString8_allSize<50>("secret"));
    ASSERT_TRUE(peer.setPassword(QStringLiteral("secret")));
    addJob(jobA, {{"priority", 50}});
    addJob(jobB, {{"priority", 50}});
    ASSERT_TRUE(client->jobGetInfoSend(0));
    ASSERT_TRUE(client->jobGetInfoBasic(jobB));  // B held as basics only

    kqJ::_JobSettings newValues, changeFlags;
    newValues.submit.priority = 90;
    changeFlags.submit.priority = 1;
    kqJ::_JobSend* spare = jobs().getJobSend(jobD);
    const auto* heldBasics = reinterpret_cast<const char*>(jobs().getJobBasic(jobB));
    const QByteArray basicsBefore(heldBasics, sizeof(kqJ::_JobBasics));
    ASSERT_TRUE(client->jobModify(std::vector<quint64>{jobA, jobB, jobD}, newValues, changeFlags))
        << error().toStdString();
    const QJsonObject read = decoded();
    EXPECT_EQ(read["version"].toInt(), 0x0905);
    EXPECT_EQ(read["word2"].toInt(), 1);
    EXPECT_EQ(read["word6"].toInt(), 0xFFFF);
    EXPECT_EQ(read["count"].toInt(), 3);
    EXPECT_EQ(read["ids"].toArray(), (QJsonArray{QString::number(jobA), QString::number(jobB), QString::number(jobD)}));
    EXPECT_TRUE(read["unusedZero"].toBool());
    EXPECT_EQ(read["flaggedBytes"].toArray(), (QJsonArray{5162}));
    EXPECT_EQ(read["priority"].toInt(), 90);
    EXPECT_EQ(problems(), QJsonArray()) << "scrambled with the password";
    EXPECT_EQ(functionText(), QStringLiteral("jobModify 3 jobs"));
    EXPECT_EQ(jobs().getJobSend(jobA)->submit.priority, 90) << "applied to the job's full record";
    EXPECT_EQ(QByteArray(heldBasics, sizeof(kqJ::_JobBasics)), basicsBefore) << "a basics node is left alone";
    EXPECT_EQ(spare->submit.priority, 90) << "a job not held: the spare record takes it";

    // The server marked both jobs changed: the next update brings its values.
    ASSERT_TRUE(client->jobGetInfoSend(0));
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:2  sendClass:2"));
    EXPECT_EQ(jobs().getJobSend(jobB)->submit.priority, 90);

    const int before = requestCount();
    EXPECT_FALSE(client->jobModify(std::vector<quint64>(10001, jobA), newValues, changeFlags));
    EXPECT_EQ(error(), QStringLiteral("jobModify: 10001 jobs given, but one request holds at most 10000"));
    EXPECT_EQ(requestCount(), before);
}

// A listed job's record is rewritten where it is; a job that leaves the queue gives its
// record up, and a new job takes it; a job that changes kind gets a record of the new kind.
TEST_F(JobListPeer, recordsAreRewrittenInPlace) {
    addJob(jobA, {{"sceneName", "a1"}});
    addJob(jobB, {{"sceneName", "b1"}});
    addJob(jobC, {{"sceneName", "c1"}});
    ASSERT_TRUE(client->jobGetInfoSend(0)) << error().toStdString();
    const kqJ::_JobSend* recordA = jobs().getJobSend(jobA);
    const kqJ::_JobSend* recordB = jobs().getJobSend(jobB);
    const kqJ::_JobSend* recordC = jobs().getJobSend(jobC);

    changeJob(jobA, {{"sceneName", "a2"}});
    changeJob(jobB, {{"sceneName", "b2"}});
    removeJob(jobC);
    addJob(jobD, {{"sceneName", "d1"}});
    ASSERT_TRUE(client->jobGetInfoSend(0)) << error().toStdString();
    EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:3  sendClass:3"));
    EXPECT_EQ(jobs().getJobSend(jobA), recordA);
    EXPECT_EQ(jobs().getJobSend(jobB), recordB);
    EXPECT_EQ(jobs().getJobSend(jobD), recordC) << "the record job C gave up";
    EXPECT_EQ(jobs().getJobDataType(jobC), _JobList::dkNotHeld);
    for (const auto& [id, text] : {std::pair{jobA, "a2"}, {jobB, "b2"}, {jobD, "d1"}}) {
        EXPECT_EQ(scene(id), QString::fromLatin1(text));
        EXPECT_EQ(quint64(jobs().getJobSend(id)->basics.ID), id);
    }

    changeJob(jobA, {{"sceneName", "a3"}});
    ASSERT_TRUE(client->jobGetInfoBasic(0));
    EXPECT_EQ(jobs().getJobDataType(jobA), _JobList::dkBasics);
    EXPECT_EQ(scene(jobA), QStringLiteral("a3"));
    expectBasicsAsReset(*jobs().getJobBasic(jobA));
    EXPECT_EQ(jobs().getJobSend(jobB), recordB) << "a job the answer brings nothing of keeps its record";
    EXPECT_EQ(scene(jobB), QStringLiteral("b2"));
}

// Every way a job-list answer can be broken gives its text and leaves the list as it was:
// each case's client first takes a list of two jobs (A as basics, B as a full record), then
// asks for A's full record and meets the broken answer. The records it held before are where
// they were and read as they did: a view taken before reads the old values.
TEST_F(JobListPeer, aBrokenAnswerIsDescribedAndChangesNothing) {
    addJob(jobA, {{"sceneName", "a"}});
    addJob(jobB, {{"sceneName", "b"}});
    const QString uncompress = QStringLiteral("jobListReturn: Error uncompressing data");
    const QString sizeDiffers = QStringLiteral("Decompressed data size does not match");
    const QString noList = QStringLiteral("Data send, but Server did not return right data (return was StatusID)");
    const auto announced = [](qint64 sizeRaw) { return fault(25, "wrongSizeRaw", {{"sizeRaw", sizeRaw}}); };
    struct Case {
        const char* what;
        QJsonObject once;    // for the peer's next job-list answer
        QJsonObject queued;  // a fault for it
        QString error;       // the whole text, or its start for the exchange's own texts
    } cases[] = {
        // The size the header announces must be the first block and the job count's records.
        {"announced smaller", {}, announced(1000), sizeDiffers},
        {"announced larger", {}, announced(listHead + fullRecord + 1000000), sizeDiffers},
        {"announced as the largest list", {}, announced(largestList), sizeDiffers},
        {"cut in a record, announced as cut", {{"cutAt", listHead + 100}}, {}, sizeDiffers},
        // The stream must end where the announced size says, whole, and the data with it.
        {"ends in a record", {{"cutAt", listHead + fullRecord - 100}}, announced(listHead + fullRecord), sizeDiffers},
        {"ends before a record", {{"jobCount", 2}}, announced(listHead + 2 * fullRecord), sizeDiffers},
        {"goes on", {{"jobCount", 0}}, announced(listHead), sizeDiffers},
        {"stops without its end", {}, fault(25, "streamEnd", {{"cut", 4}}), sizeDiffers},
        {"wrong check value", {}, fault(25, "badZlib", {{"at", -1}}), uncompress},
        {"bytes after its end", {}, fault(25, "streamEnd", {{"hex", "000102030405060708"}}), uncompress},
        // The first block.
        {"first block cut short", {{"cutAt", 1000000}}, {}, sizeDiffers},
        {"ends in the first block", {{"cutAt", 1000000}}, announced(listHead + fullRecord), sizeDiffers},
        {"nothing", {{"cutAt", 0}}, {},
         QStringLiteral("No answer received. No TCP data received  type:26 number:1 Size:0 SizeSend:0")},
        {"announced as nothing", {}, announced(0), QStringLiteral("No answer received. Data size wrong 0")},
        {"announced, no bytes", {}, {{"forType", 25}, {"dataType", 26}, {"header", QJsonObject{{"sizeRaw", listHead}}}},
         uncompress},
        {"negative count", {{"count", -1}}, {},
         QStringLiteral("jobListReturn: kqServer sent a job list with an invalid count (-1)")},
        {"negative job count", {{"jobCount", -2}}, {},
         QStringLiteral("jobListReturn: kqServer sent a job list with an invalid job count (-2)")},
        {"version", {}, fault(25, "wrongRecordVersion"), QStringLiteral("jobListReturn: Incompatible kqServer version")},
        {"not zlib", {}, fault(25, "badZlib"), uncompress},
        {"refused", {}, {{"forType", 25}, {"status", QJsonObject{{"code", 6}}}}, QStringLiteral("Server is out of memory!")},
        {"bare success", {}, {{"forType", 25}, {"status", QJsonObject{{"code", 1}}}}, noList},
        {"bare success (12)", {}, {{"forType", 25}, {"status", QJsonObject{{"code", 12}}}}, noList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client = std::make_unique<_KQN_TcpClient>(_kqString8_allSize<50>("Render07"));
        client->setTimeoutSeconds(timeoutSeconds);
        ASSERT_TRUE(client->setServer(QStringLiteral("127.0.0.1"), peer.port()));
        ASSERT_TRUE(client->jobGetInfoBasic(0));
        ASSERT_TRUE(client->jobGetInfoSend(jobB));
        const std::vector<std::string> before = listState();
        const kqJ::_JobBasics* viewA = jobs().getJobBasic(jobA);
        const kqJ::_JobSend* viewB = jobs().getJobSend(jobB);
        const QByteArray bytesA(reinterpret_cast<const char*>(viewA), sizeof *viewA);
        const QByteArray bytesB(reinterpret_cast<const char*>(viewB), sizeof *viewB);
        if (!c.once.isEmpty()) nextAnswer(c.once);
        if (!c.queued.isEmpty()) queue(c.queued);
        EXPECT_FALSE(client->jobGetInfoSend(jobA));
        EXPECT_EQ(error(), c.error);
        EXPECT_FALSE(client->connections().at(0).success);
        EXPECT_EQ(listState(), before);
        EXPECT_EQ(jobs().getJobBasic(jobA), viewA);
        EXPECT_EQ(jobs().getJobSend(jobB), viewB);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(viewA), sizeof *viewA), bytesA);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(viewB), sizeof *viewB), bytesB);
    }
}

// Data zlib refuses inside a record names the record's kind: " (2)" for basics, " (3)" for
// full records. Built here with zlib: a first block with one job's entry, flushed whole, and
// then a deflate block of a type that does not exist where the record should begin.
TEST(JobListAnswerStream, dataRefusedInARecordNamesItsKind) {
    for (const auto& [dataClass, recordSize, suffix] :
         {std::tuple{1, basicsRecord, " (2)"}, std::tuple{3, fullRecord, " (3)"}}) {
        SCOPED_TRACE(dataClass);
        QByteArray head(listHead, '\0');
        qToLittleEndian<quint16>(0xC706, head.data());
        qToLittleEndian<qint16>(1, head.data() + 12);
        qToLittleEndian<quint64>(jobA, head.data() + 16);
        qToLittleEndian<qint16>(1, head.data() + listHead - 4);
        head[listHead - 2] = char(dataClass);
        QByteArray wire(int(compressBound(uLong(head.size()))), '\0');
        z_stream stream{};
        ASSERT_EQ(deflateInit(&stream, 1), Z_OK);
        stream.next_in = reinterpret_cast<Bytef*>(head.data());
        stream.avail_in = uInt(head.size());
        stream.next_out = reinterpret_cast<Bytef*>(wire.data());
        stream.avail_out = uInt(wire.size());
        ASSERT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
        wire.resize(int(stream.total_out));
        deflateEnd(&stream);
        wire.append("\x07\x00\x00\x00", 4);  // a last block of type 3

        _KQ_DataBuffer buffer;
        buffer.append(wire.constData(), int(wire.size()));
        _JobList list;
        _kqString<50> text;
        QString error;
        EXPECT_FALSE(list.jobListReturn(buffer, uint32_t(listHead + recordSize), text, error));
        EXPECT_EQ(error, QStringLiteral("jobListReturn: Error uncompressing data") + QLatin1String(suffix));
        EXPECT_EQ(list.generation(), 0u);
        EXPECT_EQ(list.getMaxJobs(), 0);
    }
}

// Some 28,000 full records pass 2^31 bytes: every size up to the largest list the request
// takes (the first block and 32,767 full records) is received and then held against what
// the answer's counts make, a larger one refused unread.
TEST_F(JobListPeer, answerSizesUpToTheLargestListAreReceived) {
    addJob(jobA, {{"sceneName", "a"}});
    constexpr qint64 aboveInt32 = qint64(INT32_MAX) + 1;
    for (const qint64 sizeRaw : {aboveInt32, largestList}) {
        SCOPED_TRACE(sizeRaw);
        queue(fault(25, "hugeSizeRaw", {{"sizeRaw", sizeRaw}}));
        EXPECT_FALSE(client->jobGetInfoSend(0));
        EXPECT_EQ(error(), QStringLiteral("Decompressed data size does not match"));
    }
    // Plain data travels as its sizeRaw bytes: it has the limit of a block on the wire.
    const QJsonObject plainAboveTheWireLimit{{"forType", 25},
                                             {"dataType", 26},
                                             {"dataHex", "00"},
                                             {"header", QJsonObject{{"sizeRaw", 262144001}}}};
    const struct {
        QJsonObject answer;
        qint64 sizeRaw;
    } refused[] = {
        {fault(25, "hugeSizeRaw", {{"sizeRaw", largestList + 1}}), largestList + 1},
        {fault(25, "hugeSizeRaw", {{"sizeRaw", qint64(UINT32_MAX)}}), UINT32_MAX},
        {plainAboveTheWireLimit, 262144001},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sizeRaw);
        queue(c.answer);
        EXPECT_FALSE(client->jobGetInfoSend(0));
        EXPECT_EQ(error(), QStringLiteral("No answer received. Data size wrong %1").arg(c.sizeRaw));
        EXPECT_FALSE(client->connections().at(0).success);
    }
    // An answer above 2^31 bytes cut short fails as cut short.
    queue({{"forType", 25},
           {"dataType", 26},
           {"dataHex", QString(600, u'a')},
           {"header", QJsonObject{{"sizeRaw", aboveInt32}}},
           {"fault", "dataCut"},
           {"params", QJsonObject{{"bytes", 5}}}});
    EXPECT_FALSE(client->jobGetInfoSend(0));
    EXPECT_TRUE(error().contains(QStringLiteral("; Unable to read data from socket. Received: 5 Should be: ")))
        << error().toStdString();
    EXPECT_EQ(client->jobList().getMaxJobs(), 0) << "no answer was taken";
}

// Records of jobs the answer does not list are read past: the listed jobs get theirs, the
// others leave nothing behind.
TEST_F(JobListPeer, recordsOfUnlistedJobsAreNotKept) {
    addJob(jobA, {{"sceneName", "a"}});
    addJob(jobB, {{"sceneName", "b"}});
    for (const bool send : {false, true}) {
        SCOPED_TRACE(send ? "full records" : "basics");
        changeJob(jobA, {{"sceneName", send ? "a3" : "a1"}});
        nextAnswer({{"unlistedRecords", 300}});
        ASSERT_TRUE(send ? client->jobGetInfoSend(0) : client->jobGetInfoBasic(0)) << error().toStdString();
        EXPECT_EQ(functionText(), QStringLiteral("joblist Mininfo:2  %1:%2")
                                      .arg(send ? "sendClass" : "basicClass")
                                      .arg(send ? 301 : 302));
        EXPECT_EQ(scene(jobA), QString::fromLatin1(send ? "a3" : "a1"));
        EXPECT_EQ(jobs().getJobDataType(jobA), send ? _JobList::dkSend : _JobList::dkBasics);
        for (const quint64 unlisted : {0x7000000000000000ull, 0x7000000000000000ull + 299})
            EXPECT_EQ(jobs().getJobDataType(unlisted), _JobList::dkNotHeld);
        EXPECT_LE(jobs().memoryUsed(), 2 * 77500u + 64 * 296u + 64 * 2u) << "two nodes at most";
    }
}

}  // namespace

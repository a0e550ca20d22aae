// The job list's text filter (matchesContainsFilter) over a queue of 52,000 jobs with
// two required and two excluded terms, against a plain byte search (memmem, case as
// given) of the same fields with the same terms. The jobs are 2,600 distinct records
// visited 20 times each: 52,000 whole records would take 4 GB.

#include "kqBenchTiming.h"
#include "kqStringQt.h"
#include "records/kqJobSend.h"

#include <QString>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int queueLength = 52000;
constexpr int distinctJobs = 2600;
constexpr int runs = 11;

std::unique_ptr<kqJ::_JobSend> job(int i) {
    auto job = kqJ::_JobSend::create();
    const QString project = QStringLiteral("proj_%1").arg(QChar(u'a' + i % 3));
    const QString shot = QStringLiteral("shot%1").arg(i % 200, 3, 10, QLatin1Char('0'));
    kqJ::_JobBasics& basics = job->basics;
    basics.ID = (quint64(i) << 24) | 0x0701;
    basics.sceneName = QStringLiteral(R"(P:\projects\%1\scenes\%2_lighting_v%3.mb)").arg(project, shot).arg(i % 7);
    basics.imageDir = QStringLiteral(R"(P:\projects\%1\render\%2\)").arg(project, shot);
    basics.imageFileName = QStringLiteral("%1_beauty.").arg(shot);
    basics.imageExtension = i % 5 == 0 ? ".png" : ".exr";
    basics.renderApp.rendererName = i % 4 == 0 ? "Arnold" : "Redshift";
    basics.camera = "cam_main";
    basics.layer = "beauty";
    basics.channel = "rgba";
    basics.scene.customData.customDataSet_Str("Renderer", i % 4 == 0 ? "arnold" : "redshift");
    basics.scene.customData.customDataSet_Str("Department", "lighting");
    basics.scene.customData.customDataSet_Str("Comment", "final render for client review");
    job->submit.customSeqName = QStringLiteral("seq%1").arg(i % 20);
    job->submit.customShotName = shot;
    job->submit.customVersionName = QStringLiteral("v%1").arg(i % 9, 3, 10, QLatin1Char('0'));
    return job;
}

// The reference: the terms' bytes looked for as they are in the fields' stored bytes.
struct ByteTerm {
    QByteArray wide, narrow;
};

bool holds(const void* bytes, size_t length, const QByteArray& term) {
    return memmem(bytes, length, term.constData(), size_t(term.size())) != nullptr;
}

template <int N>
bool holds(const _kqString<N>& text, const QByteArray& term) {
    return holds(text.units, size_t(text.length) * 2, term);
}

bool occursAsBytes(const kqJ::_JobSend& job, const ByteTerm& term) {
    const kqJ::_JobBasics& b = job.basics;
    const kqJ::_JobSettingsSubmit& s = job.submit;
    const kqJ::_CustomDataBlock& data = b.scene.customData;
    const quint64 id = b.ID;
    return holds(&id, sizeof id, term.wide) || holds(b.sceneName, term.wide) || holds(b.imageDir, term.wide) ||
           holds(b.imageFileName, term.wide) || holds(b.imageExtension, term.wide) ||
           holds(b.renderApp.rendererName, term.wide) || holds(s.customVersionName, term.wide) ||
           holds(s.customSeqName, term.wide) || holds(s.customShotName, term.wide) || holds(b.camera, term.wide) ||
           holds(b.layer, term.wide) || holds(b.channel, term.wide) ||
           holds(data.block + data.valuesStart, size_t(data.end - data.valuesStart), term.narrow);
}

bool matchesAsBytes(const kqJ::_JobSend& job, const std::vector<ByteTerm>& excluded, const std::vector<ByteTerm>& required) {
    for (const ByteTerm& term : required)
        if (!occursAsBytes(job, term)) return false;
    for (const ByteTerm& term : excluded)
        if (occursAsBytes(job, term)) return false;
    return true;
}

}  // namespace

int main() {
    std::vector<std::unique_ptr<kqJ::_JobSend>> jobs;
    for (int i = 0; i < distinctJobs; ++i) jobs.push_back(job(i));

    // The byte search is given each term in the case the jobs hold it, so that both
    // list the same jobs.
    const QStringList requiredTexts = {"proj_b", "v00"}, excludedTexts = {"Arnold", "shot1"};
    kqJ::_ContainsTerms required, excluded;
    std::vector<ByteTerm> requiredBytes, excludedBytes;
    const auto addTerm = [](const QString& text, kqJ::_ContainsTerms& terms, std::vector<ByteTerm>& bytes) {
        terms.add(text.toUpper());
        bytes.push_back({QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), text.toLatin1()});
    };
    for (const QString& text : requiredTexts) addTerm(text, required, requiredBytes);
    for (const QString& text : excludedTexts) addTerm(text, excluded, excludedBytes);

    int filtered = 0, byteMatches = 0;
    const auto filter = [&] {
        filtered = 0;
        for (int i = 0; i < queueLength; ++i) filtered += jobs[i % distinctJobs]->matchesContainsFilter(excluded, required);
    };
    const auto byteSearch = [&] {
        byteMatches = 0;
        for (int i = 0; i < queueLength; ++i)
            byteMatches += matchesAsBytes(*jobs[i % distinctJobs], excludedBytes, requiredBytes);
    };
    const Comparison times = alternate(runs, filter, byteSearch);
    std::printf("jobs listed: %d by the filter, %d by the byte search\n", filtered, byteMatches);
    if (filtered != byteMatches) return 1;
    printBench("contains filter, 52,000 jobs", times, "byte search of the same fields");
    return 0;
}

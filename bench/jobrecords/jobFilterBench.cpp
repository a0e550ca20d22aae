// The job list's text filter (matchesContainsFilter) over a queue of 10,000 jobs, each a
// record of its own, with two required and two excluded terms, against a plain
// case-folding search of the same fields for the same terms: each field upper-cased into
// a scratch buffer, then searched (std::u16string_view::find); the job's ID text made
// only when a term gets that far, as the filter does. Both are given the terms
// upper-cased, as the job list gives them; the jobs' texts are in mixed case. Timed as
// CPU time in this process.

#include "kqBenchTiming.h"
#include "kqStringQt.h"
#include "records/kqJobSend.h"

#include "kqJobID.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// There are 10,000 jobs, and each side is timed over 11 alternating runs.
constexpr int queueLength = 10000;
constexpr int runs = 11;

// Fields vary with i. The project letter cycles through a, b and c; the shot is i % 200 padded to
// three digits; the version is i % 9 padded the same way; Arnold is used when i % 4 == 0. For
// example, i = 205 gives proj_b, shot005, v007 and Redshift. The ID puts i above the low 24 bits.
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

// The reference: each field folded to upper case, then searched.
class FoldingSearch {
public:
    // Resizes the reused scratch string to the field's length and folds each unit, so after the
    // first few jobs no field allocates.
    template <int N>
    bool holds(const _kqString<N>& text, std::u16string_view term) {
        folded.resize(size_t(text.length));
        for (int i = 0; i < text.length; ++i) folded[size_t(i)] = upper(text.units[i]);
        return folded.find(term) != std::u16string::npos;
    }

    // Handles the custom-data bytes: each byte is widened to char16_t for upper and narrowed back,
    // and only a to z change.
    bool holds(std::span<const quint8> bytes, std::string_view term) {
        narrowFolded.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) narrowFolded[i] = char(upper(bytes[i]));
        return narrowFolded.find(term) != std::string::npos;
    }

private:
    // Only ASCII a to z are folded: u'b' (0x62) minus 32 is u'B' (0x42). Other letters pass
    // through unchanged.
    static char16_t upper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? unit - 32 : unit; }
    std::u16string folded;
    std::string narrowFolded;
};

// Each term is kept in both encodings: wide for the UTF-16 fields, narrow for the custom-data
// bytes.
struct Term {
    std::u16string wide;
    std::string narrow;
};

// Tries eleven text fields in order and stops at the first hit. Only then does it turn to the ID
// text, and last to the custom-data value area searched as bytes.
bool occurs(const kqJ::_JobSend& job, const Term& term, FoldingSearch& search, std::optional<QString>& idText) {
    const kqJ::_JobBasics& b = job.basics;
    const kqJ::_JobSettingsSubmit& s = job.submit;
    if (search.holds(b.sceneName, term.wide) || search.holds(b.imageDir, term.wide) ||
        search.holds(b.imageFileName, term.wide) || search.holds(b.imageExtension, term.wide) ||
        search.holds(b.renderApp.rendererName, term.wide) || search.holds(s.customVersionName, term.wide) ||
        search.holds(s.customSeqName, term.wide) || search.holds(s.customShotName, term.wide) ||
        search.holds(b.camera, term.wide) || search.holds(b.layer, term.wide) || search.holds(b.channel, term.wide))
        return true;
    // The ID text lives in the caller's optional, so a job's ID is formatted and upper-cased at
    // most once, however many terms reach this point.
    if (!idText) idText = kqJ::ID2str(b.ID).toUpper();
    if (idText->contains(QString::fromStdU16String(term.wide))) return true;
    return search.holds(b.scene.customData.valuesArea(), term.narrow);
}

// A job fails if any required term is missing, or if any excluded term occurs. Required terms are
// checked first, and with both lists empty every job matches.
bool matchesFolding(const kqJ::_JobSend& job, const std::vector<Term>& excluded, const std::vector<Term>& required,
                    FoldingSearch& search) {
    std::optional<QString> idText;
    for (const Term& term : required)
        if (!occurs(job, term, search, idText)) return false;
    for (const Term& term : excluded)
        if (occurs(job, term, search, idText)) return false;
    return true;
}

}  // namespace

int main() {
    std::vector<std::unique_ptr<kqJ::_JobSend>> jobs;
    for (int i = 0; i < queueLength; ++i) jobs.push_back(job(i));

    const QStringList requiredTexts = {"proj_b", "v00"}, excludedTexts = {"Arnold", "shot1"};
    kqJ::_ContainsTerms required, excluded;
    std::vector<Term> requiredFolded, excludedFolded;
    // Each term is upper-cased once and goes both to the filter's term list and, in both
    // encodings, to the folding search's list.
    const auto addTerm = [](const QString& text, kqJ::_ContainsTerms& terms, std::vector<Term>& folded) {
        const QString upper = text.toUpper();
        terms.add(upper);
        folded.push_back({upper.toStdU16String(), upper.toStdString()});
    };
    for (const QString& text : requiredTexts) addTerm(text, required, requiredFolded);
    for (const QString& text : excludedTexts) addTerm(text, excluded, excludedFolded);

    int filtered = 0, foldedMatches = 0;
    FoldingSearch search;
    // The counter is reset on every run, so the count printed is the last run's.
    const auto filter = [&] {
        filtered = 0;
        for (const auto& job : jobs) filtered += job->matchesContainsFilter(excluded, required);
    };
    const auto foldingSearch = [&] {
        foldedMatches = 0;
        for (const auto& job : jobs) foldedMatches += matchesFolding(*job, excludedFolded, requiredFolded, search);
    };
    // Runs the filter then the folding search, 11 times in turn, as CPU time.
    const Comparison times = alternate(runs, filter, foldingSearch);
    std::printf("jobs listed: %d by the filter, %d by the case-folding search\n", filtered, foldedMatches);
    // Exits with 1 when the two sides disagree or nothing matched, so the timing is printed only
    // for a filter that lists the same jobs as the reference.
    if (filtered != foldedMatches || filtered == 0) return 1;
    printBench("contains filter, 10,000 jobs", times, "case-folding search of the same fields");
    return 0;
}

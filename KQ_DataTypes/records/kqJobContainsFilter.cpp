// The job list's text filter: does a search term occur anywhere a user would look for
// it in a job? Runs over every job on every job-list update, so the texts that cost
// something to make (the ID text, the custom-data values) are made once per job and
// only when a term reaches them.
#include "kqJobSend.h"

#include "kqJobID.h"
#include "kqStringQt.h"

#include <algorithm>
#include <optional>

namespace kqJ {

namespace {

class TermSearch {
public:
    explicit TermSearch(const _JobSend& job) : job(job) {}

    bool occurs(const _ContainsTerms& terms, int i) {
        const _kqString<50>& term = terms.wide[i];
        if (idText().indexOfCaseSen(term) >= 0) return true;
        const _JobBasics& basics = job.basics;
        if (basics.sceneName.indexOf(term) >= 0 || basics.imageDir.indexOf(term) >= 0 ||
            basics.imageFileName.indexOf(term) >= 0)
            return true;
        // The terms are upper-case, so a search that ignores case finds them in the
        // upper-cased extension and renderer name.
        if (basics.imageExtension.indexOf(term) >= 0 || basics.renderApp.rendererName.indexOf(term) >= 0) return true;
        const _JobSettingsSubmit& submit = job.submit;
        if (submit.customVersionName.indexOf(term) >= 0 || submit.customSeqName.indexOf(term) >= 0 ||
            submit.customShotName.indexOf(term) >= 0)
            return true;
        if (basics.camera.indexOf(term) >= 0 || basics.layer.indexOf(term) >= 0 || basics.channel.indexOf(term) >= 0)
            return true;
        return customValues().indexOfCaseSen(terms.narrow[i]) >= 0;
    }

private:
    const _JobSend& job;
    std::optional<_kqString<50>> id;
    std::optional<_kqString8_allSize<5000>> values;

    const _kqString<50>& idText() {
        if (!id) id.emplace(kqJ::ID2str(job.basics.ID)).makeUpper();
        return *id;
    }

    const _kqString8_allSize<5000>& customValues() {
        if (!values) values = job.basics.scene.customData.customData_allValuesAsBlock_Uppercase();
        return *values;
    }
};

int termCount(const _ContainsTerms& terms) { return std::clamp(terms.count, 0, _ContainsTerms::capacity); }

}  // namespace

bool _JobSend::matchesContainsFilter(const _ContainsTerms& excluded, const _ContainsTerms& required) const {
    TermSearch search(*this);
    for (int i = 0; i < termCount(required); ++i)
        if (!search.occurs(required, i)) return false;
    for (int i = 0; i < termCount(excluded); ++i)
        if (search.occurs(excluded, i)) return false;
    return true;
}

}  // namespace kqJ

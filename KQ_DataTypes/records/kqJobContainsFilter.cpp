// The job list's text filter: does a search term occur anywhere a user would look for
// it in a job? Runs over every job on every job-list update, so nothing is allocated
// but the short ID text, once per job and only when a term reaches it.
#include "kqJobSend.h"

#include "kqJobID.h"
#include "kqStringQt.h"

#include <algorithm>
#include <optional>
#include <span>

namespace kqJ {

namespace {

// Whether the bytes, upper-cased, hold the term as it is given.
bool upperCasedHolds(std::span<const quint8> bytes, const _kqString8_allSize<50>& term) {
    const size_t length = size_t(term.length);
    if (length == 0 || length > bytes.size()) return false;
    for (size_t at = 0; at + length <= bytes.size(); ++at) {
        size_t matched = 0;
        while (matched < length && kqFixedText::upper(bytes[at + matched]) == kqFixedText::value(term.chars[matched]))
            ++matched;
        if (matched == length) return true;
    }
    return false;
}

// Where a term may occur. The order of the checks does not change the answer: the
// record's own texts come first, the ID text (made once per job) after them.
class TermSearch {
public:
    TermSearch(const _JobBasics& basics, const _JobSettingsSubmit& submit) : basics(basics), submit(submit) {}

    bool occurs(const _ContainsTerms& terms, int i) {
        const _kqString<50>& term = terms.wide[i];
        if (basics.sceneName.indexOf(term) >= 0 || basics.imageDir.indexOf(term) >= 0 ||
            basics.imageFileName.indexOf(term) >= 0)
            return true;
        // The terms are upper-case, so a search that ignores case finds them in the
        // upper-cased extension and renderer name.
        if (basics.imageExtension.indexOf(term) >= 0 || basics.renderApp.rendererName.indexOf(term) >= 0) return true;
        if (submit.customVersionName.indexOf(term) >= 0 || submit.customSeqName.indexOf(term) >= 0 ||
            submit.customShotName.indexOf(term) >= 0)
            return true;
        if (basics.camera.indexOf(term) >= 0 || basics.layer.indexOf(term) >= 0 || basics.channel.indexOf(term) >= 0)
            return true;
        if (idText().indexOfCaseSen(term) >= 0) return true;
        return upperCasedHolds(basics.scene.customData.valuesArea(), terms.narrow[i]);
    }

private:
    const _JobBasics& basics;
    const _JobSettingsSubmit& submit;
    std::optional<_kqString<50>> id;

    const _kqString<50>& idText() {
        if (!id) id.emplace(kqJ::ID2str(basics.ID)).makeUpper();
        return *id;
    }
};

int termCount(const _ContainsTerms& terms) { return std::clamp(terms.count, 0, _ContainsTerms::capacity); }

}  // namespace

bool _JobSend::matchesContainsFilter(const _ContainsTerms& excluded, const _ContainsTerms& required) const {
    return matchesContainsFilter(basics, submit, excluded, required);
}

bool _JobSend::matchesContainsFilter(const _JobBasics& basics, const _JobSettingsSubmit& submit,
                                     const _ContainsTerms& excluded, const _ContainsTerms& required) {
    TermSearch search(basics, submit);
    for (int i = 0; i < termCount(required); ++i)
        if (!search.occurs(required, i)) return false;
    for (int i = 0; i < termCount(excluded); ++i)
        if (search.occurs(excluded, i)) return false;
    return true;
}

}  // namespace kqJ

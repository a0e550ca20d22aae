// The frame and preview numbering of a full job record over counters from outside,
// then the merge of a change set whose flags and new values come from outside too.
// The input fills the sequence and counter fields first, then the change flags, then
// the new values.
#include "fuzzInput.h"
#include "records/kqJobSend.h"

#include <memory>

namespace {

struct Area {
    size_t offset, length;
};

constexpr Area counters[] = {
    {24984, 24},  // seqStart, seqEnd, seqFileOffset
    {25162, 2},   // seqStep
    {2272, 1},    // imageMulti
    {35060, 1},   // seqDivideEnabled
    {34860, 4},   // the preview-frame parameter
    {32727, 1},   // option kqoPreviewContiguous
    {75960, 8},   // previewStart, previewStep
    {75920, 4},   // framesDone
    {24998, 2},   // the exponent of seqEnd again: far-off values, infinities, NaN
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto job = kqJ::_JobSend::create();
    FuzzInput input(data, size);
    for (const Area& area : counters) input.fill(*job, area.offset, area.length);
    job->resetFrameCounters();

    const int jobNumber = input.next<int>();
    const double fileNumber = input.next<double>();
    const qint8 multiID = input.next<qint8>();
    const int previewID = input.next<int>();
    qint8 multiOut = 0;
    job->jobNumber2fileNumber(jobNumber, &multiOut);
    job->fileNumber2jobNumber(fileNumber, multiID);
    job->previewID2FrameNr(previewID);
    job->previewFilenameThumbnail(previewID);
    for (int id = -4; id <= 22; ++id) job->previewFrameName(id);

    auto flags = std::make_unique<kqJ::_JobSettings>();
    auto newValues = std::make_unique<kqJ::_JobSettings>();
    input.fill(*flags, 0, sizeof *flags);
    input.fill(*newValues, 0, sizeof *newValues);
    job->applyModifiedSettings(*newValues, *flags);
    job->updateColorParam();
    return 0;
}

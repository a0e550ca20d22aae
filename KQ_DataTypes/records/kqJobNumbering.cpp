// Job numbers, file numbers and preview frames of a job. Everything is computed in 64
// bits and held to the 32-bit range at the end, so that no counter from outside can
// overflow or divide by zero.
#include "kqJobSend.h"

#include "kqConstants.h"
#include "kqNumbers.h"
#include "kqStringQt.h"

namespace kqJ {

double _JobSend::jobNumber2fileNumber(int jobNumber, qint8* multiID) const {
    const qint64 perSet = framesTotalNonMulti;
    const qint64 set = perSet == 0 ? 0 : jobNumber / perSet;
    const qint64 frame = perSet == 0 ? jobNumber : jobNumber % perSet;
    if (multiID) *multiID = qint8(set);  // the low byte, as the record keeps it
    return double(frame * step()) + basics.scene.seqStart + basics.scene.seqFileOffset;
}

qint64 _JobSend::fileNumber2jobNumber(double fileNumber, qint8 multiID) const {
    double jobNumber = fileNumber - basics.scene.seqFileOffset - basics.scene.seqStart;
    if (jobNumber < 0) return -1;
    jobNumber /= step();
    if (basics.imageMulti != 0) jobNumber += double(framesTotalNonMulti) * multiID;
    if (jobNumber >= framesTotal) return qint64(framesTotal) - 1;
    return kqRoundClamped<qint64>(jobNumber);
}

int _JobSend::previewID2FrameNr(int previewID) const {
    const qint64 id = previewID;
    const qint64 previews = submit.kqParam(kqRS::kqpPreviewNumberOfFrames);
    const qint64 perSet = framesTotalNonMulti;
    const qint64 multi = basics.imageMulti;
    const qint64 previewStep = info.previewStep;

    if (info.previewStart < 0 || seqDivideEnabled == 0) {
        if (multi == 0) return kqClampToInt32(previewStep * id);
        return kqClampToInt32(perSet * (id % multi) + (id / multi) * previewStep);
    }

    // With several images per frame the previews come from the middle image set.
    const qint64 offset = multi >= 2 ? (multi / 2) * perSet : 0;
    if (id == 0) return kqClampToInt32(offset);
    if (id == previews - 1) return kqClampToInt32(perSet - 1 + offset);
    if (!submit.kqOption(kqRS::kqoPreviewContiguous))
        return kqClampToInt32(info.previewStart + (id - 1) * previewStep + offset);

    // Contiguous previews: a run of frames around the middle of the sequence.
    qint64 around = previews - 2 < 0 ? 2 : previews - 2;
    if (previews > 7) {
        around -= 2;
        if (id == 1) return kqClampToInt32(perSet / 4 + offset);
        if (id == previews - 2) return kqClampToInt32(perSet / 4 + perSet / 2 + offset);
    }
    return kqClampToInt32((perSet - around) / 2 + id - 1 + offset);
}

QString _JobSend::previewFrameName(int previewID) const {
    const qint64 previews = submit.kqParam(kqRS::kqpPreviewNumberOfFrames);
    qint64 id = previewID;
    if (id == -1)
        id = previews / 4;
    else if (id == -3)
        id = 3 * previews / 4;
    else if (id < 0)
        id = previews / 2;
    else if (id > previews)
        id = previews - 1;
    const double fileNumber = jobNumber2fileNumber(previewID2FrameNr(kqClampToInt32(id)));
    return QStringLiteral("p%1").arg(kqRoundClamped<qint64>(fileNumber), 5, 10, QLatin1Char('0'));
}

QString _JobSend::previewFolder() const { return jobFilesFolderName.toQString() + PDs; }

QString _JobSend::previewFilenameBase(int previewID) const { return previewFolder() + previewFrameName(previewID); }

QString _JobSend::previewFilenameA(int previewID) const { return previewFilenameBase(previewID) + QStringLiteral("_a.jpg"); }

QString _JobSend::previewFilenameRGB(int previewID) const { return previewFilenameBase(previewID) + QStringLiteral(".jpg"); }

QString _JobSend::previewFilenameThumbnail(int previewID) const {
    return previewFilenameBase(previewID) + QStringLiteral("_t.jpg");
}

}  // namespace kqJ

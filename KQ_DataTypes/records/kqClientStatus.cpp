/*
 * Sets up the status records and builds the texts of a client or connector entry from the codes
 * its slots hold. clear zeroes a record and then restores the two layout IDs and the defaults.
 * Each slot's text comes from clientStatusText. The entry text is a compact list of job IDs when
 * every shown slot renders, and otherwise the slot texts joined by "| ", after a "[n] " prefix.
 */
#include "kqClientStatus.h"

#include "kqClientStatusText.h"
#include "kqJobID.h"
#include "kqRecord.h"

#include <algorithm>

void _ClientStatusBasic::clear() {
    kqZeroRecord(*this);
    StructureID = structureID;
    VariablesID = variablesID;
    name = "kqNemo";
    noUserInteraction = -1;
    maxJobThreads = 1;
    kindFlags = 0xFF;
}

void _ClientStatusBasic::clampLengths() {
    name.clampLength();
    version.clampLength();
    loggedUser.clampLength();
}

_ClientStatusThread::_ClientStatusThread() { kqZeroRecord(*this); }

bool _ClientStatusThread::isRendering() const { return jobID > kqLastReasonCode && clientStatus == sRendering; }

QString _ClientStatusThread::clientStatusAsStringSingle() const {
    return clientStatusText(quint8(clientStatus), jobID, jobStatus);
}

QString clientStatusAsString(const _ClientStatusBasic& basic, const _ClientStatusThread* threads, int threadCount) {
    const int inUse = basic.maxJobThreads;
    if (!basic.isRenderClient()) return QStringLiteral("%1 Cloud VMs").arg(inUse);
    // With one slot in use the entry is just that slot's text, with no "[n] " prefix.
    if (inUse == 1) return threads[0].clientStatusAsStringSingle();

    // Example: maxJobThreads 12 on an 8-slot client gives the prefix "[12] " but reads only the 8
    // slots.
    const int shown = std::min(inUse, threadCount);
    QString text = QStringLiteral("[%1] ").arg(inUse);
    if (std::all_of(threads, threads + shown, [](const _ClientStatusThread& slot) { return slot.isRendering(); })) {
        for (int i = 0; i < shown; ++i) text += kqJ::ID2str(threads[i].jobID);
        return text + QStringLiteral(" Rendering");
    }
    for (int i = 0; i < shown; ++i) text += threads[i].clientStatusAsStringSingle() + QStringLiteral("| ");
    return text;
}

template <int ThreadCount>
void kqStatusRecord<ThreadCount>::clear() {
    kqZeroRecord(threads);
    basic.clear();
}

template <int ThreadCount>
QString kqStatusRecord<ThreadCount>::clientStatusAsString() const {
    return ::clientStatusAsString(basic, threads, ThreadCount);
}

template struct kqStatusRecord<8>;
template struct kqStatusRecord<1000>;

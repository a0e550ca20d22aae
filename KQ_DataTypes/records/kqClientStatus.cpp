#include "kqClientStatus.h"

#include "kqClientStatusText.h"
#include "kqRecord.h"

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

bool _ClientStatusThread::isRendering() const { return jobID > lastReasonCode && clientStatus == sRendering; }

QString _ClientStatusThread::clientStatusAsStringSingle() const {
    return clientStatusText(quint8(clientStatus), jobID, jobStatus);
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

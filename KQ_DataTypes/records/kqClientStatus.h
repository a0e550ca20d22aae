#pragma once
// Status records of the render clients and cloud connectors as the farm server sends
// them: a 160-byte head and the job-thread slots (8 for a client, 1000 for a
// connector, one per virtual machine). The records travel as their byte image. Their
// texts are made of the texts of the codes they hold (kqClientStatusText.h).

#include "kqString.h"

#include <QString>
#include <QtGlobal>
#include <cstddef>

#pragma pack(push, 4)

struct _ClientStatusBasic {
    static constexpr quint32 structureID = 0x0205;
    static constexpr quint16 variablesID = 2;

    quint32 StructureID;
    quint16 VariablesID;
    _kqString8_allSize<50> name;  // machine name
    _kqString8_allSize<10> version;  // program version of the client
    quint8 kindFlags;  // bit 7 set: a render client; clear: a cloud connector
    quint8 isRunningAsService;
    quint8 carried76[2];
    _kqString<25> loggedUser;
    qint16 noUserInteraction;
    qint16 carried136;
    quint16 localTextureSpaceUsed;
    quint8 CPU_Usage;  // 0..255 for 0..100 %
    quint8 GPU_Usage;
    quint8 carried142;
    qint8 tempHDD;
    quint16 maxJobThreads;  // slots in use; virtual machines of a connector
    quint8 gpuTemperature;
    quint8 carried147[13];

    _ClientStatusBasic() { clear(); }

    // Zero, then the defaults of an unknown machine ("kqNemo", one thread, a client).
    void clear();

    // For a record taken from the wire: every text inside its capacity.
    void clampLengths();

    bool isRenderClient() const { return kindFlags & 0x80; }
};

// One job thread of a client, or one virtual machine of a connector.
struct _ClientStatusThread {
    quint64 jobID;
    double jobSeqStart;
    double jobSeqEnd;
    double jobSeqStep;
    qint32 jobSeqStartJobNr;
    quint8 carried36[4];
    qint32 jobSeqEndJobNr;
    quint8 carried44[4];
    qint32 jobSeqStepJobNr;
    quint8 carried52[4];
    qint8 jobMultiFrameID;
    quint8 jobIsPreview;
    qint16 jobStatus;  // also the counter the status texts show
    qint16 carried60[3];
    qint8 clientStatus;  // ClientStatusList code
    quint8 jobCPU_Usage;  // 0..255 for 0..100 %
    qint32 carried68;
    qint32 availMemoryMB;  // the client-level views take it from the first slot
    qint32 jobMemoryUsageMB;
    quint8 carried80[4];
    qint32 carried84[3];

    _ClientStatusThread();  // every byte zero

    bool isRendering() const;
    QString clientStatusAsStringSingle() const;
};

// The head followed by the slots. A record is plain bytes: copying it copies every
// field and carried byte.
template <int ThreadCount>
struct kqStatusRecord {
    static constexpr int threadCount = ThreadCount;

    _ClientStatusBasic basic;
    _ClientStatusThread threads[ThreadCount];

    kqStatusRecord() { clear(); }

    void clear();
    QString clientStatusAsString() const;
};

#pragma pack(pop)

// The text of a client entry ("[n] " and its slots) or of a connector ("n Cloud VMs").
// Only the record's own slots are read, whatever maxJobThreads claims.
QString clientStatusAsString(const _ClientStatusBasic& basic, const _ClientStatusThread* threads, int threadCount);

using _ClientStatus = kqStatusRecord<8>;
using _CloudConnectorStatus = kqStatusRecord<1000>;

extern template struct kqStatusRecord<8>;
extern template struct kqStatusRecord<1000>;

static_assert(sizeof(_ClientStatusBasic) == 160 && sizeof(_ClientStatusThread) == 96);
static_assert(sizeof(_ClientStatus) == 928 && sizeof(_CloudConnectorStatus) == 96160);
static_assert(offsetof(_ClientStatus, threads) == 160 && offsetof(_CloudConnectorStatus, threads) == 160);

static_assert(offsetof(_ClientStatusBasic, VariablesID) == 4);
static_assert(offsetof(_ClientStatusBasic, name) == 6);
static_assert(offsetof(_ClientStatusBasic, version) == 60);
static_assert(offsetof(_ClientStatusBasic, kindFlags) == 74);
static_assert(offsetof(_ClientStatusBasic, isRunningAsService) == 75);
static_assert(offsetof(_ClientStatusBasic, loggedUser) == 78);
static_assert(offsetof(_ClientStatusBasic, noUserInteraction) == 134);
static_assert(offsetof(_ClientStatusBasic, localTextureSpaceUsed) == 138);
static_assert(offsetof(_ClientStatusBasic, CPU_Usage) == 140);
static_assert(offsetof(_ClientStatusBasic, GPU_Usage) == 141);
static_assert(offsetof(_ClientStatusBasic, tempHDD) == 143);
static_assert(offsetof(_ClientStatusBasic, maxJobThreads) == 144);
static_assert(offsetof(_ClientStatusBasic, gpuTemperature) == 146);
static_assert(offsetof(_ClientStatusBasic, carried147) == 147);

static_assert(offsetof(_ClientStatusThread, jobSeqStart) == 8);
static_assert(offsetof(_ClientStatusThread, jobSeqEnd) == 16);
static_assert(offsetof(_ClientStatusThread, jobSeqStep) == 24);
static_assert(offsetof(_ClientStatusThread, jobSeqStartJobNr) == 32);
static_assert(offsetof(_ClientStatusThread, jobSeqEndJobNr) == 40);
static_assert(offsetof(_ClientStatusThread, jobSeqStepJobNr) == 48);
static_assert(offsetof(_ClientStatusThread, jobMultiFrameID) == 56);
static_assert(offsetof(_ClientStatusThread, jobIsPreview) == 57);
static_assert(offsetof(_ClientStatusThread, jobStatus) == 58);
static_assert(offsetof(_ClientStatusThread, clientStatus) == 66);
static_assert(offsetof(_ClientStatusThread, jobCPU_Usage) == 67);
static_assert(offsetof(_ClientStatusThread, availMemoryMB) == 72);
static_assert(offsetof(_ClientStatusThread, jobMemoryUsageMB) == 76);
static_assert(offsetof(_ClientStatusThread, carried84) == 84);

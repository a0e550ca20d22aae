// A client list, cleared for every input, taking over a ClientMulti answer from outside. The
// input fills the answer's head (20 bytes), then its order array (3,060 bytes), then client
// 0's record; an input whose first byte is odd is first handed over as it is (a short answer).
#include "fuzzInput.h"
#include "records/kqClientList.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

constexpr size_t headBytes = offsetof(_ClientMultiAnswer, clients);
constexpr size_t orderBytes = sizeof(_ClientMultiAnswer::order);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Cleared as a new list is: making its 4 MB anew would cost more than the input.
    static _ClientList list;
    list.initialize();
    QString error;
    if (size > 0 && (data[0] & 1)) list.copyFromAnswer(data, qint64(size), true, error);

    static const std::unique_ptr<unsigned char[]> answer(new unsigned char[sizeof(_ClientMultiAnswer)]());
    FuzzInput input(data, size);
    input.fill(answer.get(), headBytes);
    input.fill(answer.get() + offsetof(_ClientMultiAnswer, order), orderBytes);
    input.fill(answer.get() + headBytes, sizeof(_ClientStatus));
    const bool takeCounts = !(answer[2] & 1);
    list.copyFromAnswer(answer.get(), qint64(sizeof(_ClientMultiAnswer)), takeCounts, error);

    for (int j = -1; j <= list.count(); ++j) {
        list.clientStatus(j);
        if (const _ClientListEntry* entry = list.at(j)) entry->jobThread(entry->basic->maxJobThreads);
    }
    list.setSort(answer[3] % 11, answer[18] % 3);
    for (int j = 0; j < list.sortedCount(); ++j) list.sortedAt(j)->clientStatusAsString();
    return 0;
}

// A job basics record as a job-list answer brings it: taken over, then every operation
// that reads or rewrites its channels and names. The input fills, in turn, the channel
// table, the pool's used length, the image names, the scene paths, the pool and the
// head of the record, so that short inputs reach the channels and the split first.
#include "fuzzInput.h"
#include "records/kqJobBasics.h"
#include "kqStringQt.h"

#include <memory>

namespace {

struct Area {
    size_t offset, length;
};

constexpr Area areas[] = {
    {8376, 602},    // a carried byte, the channel count, starts and lengths
    {24978, 2},     // pool units used
    {7308, 506},    // imageFileName
    {8320, 56},     // imageExtension
    {6302, 1006},   // imageDir
    {3284, 1006},   // sceneName
    {4290, 1006},   // sceneDatabaseDir
    {8978, 16000},  // the pool
    {0, 3284},      // everything before the paths
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<unsigned char[]> image(new unsigned char[sizeof(kqJ::_JobBasics)]());
    auto basics = kqJ::_JobBasics::create();
    basics->copyFromWire(data, int64_t(size));  // whole records only

    FuzzInput input(data, size);
    for (const Area& area : areas) input.fill(image.get() + area.offset, area.length);
    basics->copyFromWire(image.get(), sizeof(kqJ::_JobBasics));

    for (int i = -1; i <= basics->channelCount; ++i) {
        basics->channelFileName(i);
        basics->channelExtension(i);
    }
    basics->IDstr();
    basics->IDstrFull();
    basics->getSceneDisplayName();
    basics->setWaitForPreID(basics->preID - 100, basics->preID);

    const bool percentPadding = size > 0 && (data[size - 1] & 1);
    basics->splitImageFileInto_DirFileExt(percentPadding);
    basics->channelSet(basics->channelCount - 1, _kqString<500>("C:\\out\\grown_name."), _kqString<25>(".exr"));
    basics->channelSetFileName(0, _kqString<500>("a"));
    return 0;
}

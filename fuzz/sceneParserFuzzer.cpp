// Scene bytes through the LightWave reader: written to a temporary file, read into a
// job of a fresh array, and the job converted into a job basics record.
#include "jobRecord0409.h"
#include "lightwaveReader.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryFile scene;
    if (!scene.open()) return 0;
    scene.write(reinterpret_cast<const char*>(data), qint64(size));
    scene.close();

    kqJ::_JobBasicsArray jobs;
    kqSceneParser::loadLightwaveScene(scene.fileName(), jobs);
    if (jobs.count != 1) return 0;
    auto basics = std::make_unique<kqJ::_JobBasics0409>();
    basics->common.setStructureIDs();
    jobs.records[0].toJobsBasic(*basics);
    return 0;
}

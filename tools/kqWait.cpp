// kqWait <milliseconds>: waits, then ends with 0; -1 for a missing or non-positive number.

#include "kqWaitSteps.h"

#include <chrono>
#include <thread>

int main(int argc, char** argv) {
    return runWait(argc, argv, stdout, [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

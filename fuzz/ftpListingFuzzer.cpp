// The remote listing parser over arbitrary server output. Besides never crashing:
// every entry has a usable name (not empty, not "." or "..", no line break or zero
// character, at most 100 characters), lies at the top of its folder, and no more entries come out than
// the listing has lines; parsing the same text again gives the same entries.

#include "fuzzInput.h"
#include "kqFtpListing.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    _kqFtpListingClock clock;
    clock.currentYear = 100 + input.next<uint8_t>() % 100;
    clock.now = int64_t(input.next<uint32_t>());
    const std::span<const uint8_t> rest = input.rest();
    const QByteArray listing(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

    static _kqFtpEntryList first, second;
    first.clear();
    second.clear();
    const int appended = parseFtpListing(listing, clock, first);
    check(appended == first.count());
    check(appended <= listing.count('\n') + 1);
    for (int i = 0; i < first.count(); ++i) {
        const _FtpFileEntry& entry = first[i];
        const char* name = entry.name.c_str();
        check(entry.name.length > 0 && entry.name.length <= 100 && std::strlen(name) == size_t(entry.name.length));
        check(std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0);
        check(std::memchr(name, '\n', entry.name.length) == nullptr);
        check(entry.isDir <= 1 && entry.folder.isEmpty());
    }
    check(parseFtpListing(listing, clock, second) == appended);
    for (int i = 0; i < appended; ++i) check(std::memcmp(&first[i], &second[i], sizeof(_FtpFileEntry)) == 0);
    return 0;
}

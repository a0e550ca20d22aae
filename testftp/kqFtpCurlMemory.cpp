#include "kqFtpCurlMemory.h"

#include <curl/curl.h>
#include <malloc.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace {

void* allocated(size_t size) { return std::malloc(size); }

void* allocatedZeroed(size_t count, size_t size) { return std::calloc(count, size); }

void freedWiped(void* block) {
    if (!block) return;
    explicit_bzero(block, malloc_usable_size(block));
    std::free(block);
}

// A block that must grow is moved by hand, so that the old one is wiped before it goes.
void* resized(void* block, size_t size) {
    if (!block) return std::malloc(size);
    if (size == 0) {
        freedWiped(block);
        return nullptr;
    }
    const size_t held = malloc_usable_size(block);
    if (size <= held) return block;
    void* moved = std::malloc(size);
    if (!moved) return nullptr;  // the old block stays, as with realloc
    std::memcpy(moved, block, held);
    freedWiped(block);
    return moved;
}

char* copied(const char* text) {
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

bool kqFtpCurlGlobalInit() {
    // A connection the server ended is the operation's failure, never the process's end: a
    // write to it fails with EPIPE instead of raising SIGPIPE, whoever writes (libcurl sends
    // with MSG_NOSIGNAL, OpenSSL's own socket writes do not).
    std::signal(SIGPIPE, SIG_IGN);
    return curl_global_init_mem(CURL_GLOBAL_DEFAULT, allocated, freedWiped, resized, copied, allocatedZeroed) == CURLE_OK;
}

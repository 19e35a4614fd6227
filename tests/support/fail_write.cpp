// Test helper, preloaded into a program (LD_PRELOAD): makes the disk "full"
// for the files whose name contains $DM_FAIL_WRITE_NAME. A write to such a
// file writes half of what was asked (at least the last byte fails), so the
// file receives part of its data and the writer then meets ENOSPC, as on a
// disk that fills up during the write. Other files are written normally.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

bool is_full(int fd) {
    const char* match = getenv("DM_FAIL_WRITE_NAME");
    if (match == nullptr || *match == '\0' || fd <= 2) return false;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t k = readlink(link, target, sizeof target - 1);
    if (k <= 0) return false;
    target[k] = '\0';
    const char* base = strrchr(target, '/');
    return strstr(base != nullptr ? base + 1 : target, match) != nullptr;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    if (is_full(fd)) {
        if (n < 2) {
            errno = ENOSPC;
            return -1;
        }
        return real(fd, buf, n / 2);
    }
    return real(fd, buf, n);
}

// remote.cpp - reading and writing the stopped program's memory.
//
// Only process_vm_readv / process_vm_writev are used. An address range that
// wraps around, a null address or a transfer that moves fewer bytes than asked
// is a failure; the caller reports it and goes on.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "tools/ztxdbg/ztxdbg.h"

namespace ztxdbg {

namespace {

bool RangeOk(uint64_t address, size_t n) {
    if (address == 0) return false;
    return address + n >= address;  // no wrap-around
}

size_t PageSize() {
    static const size_t size = [] {
        long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<size_t>(p) : size_t{4096};
    }();
    return size;
}

}  // namespace

bool ReadRemote(pid_t pid, uint64_t address, void* out, size_t n) {
    if (n == 0) return true;
    if (!RangeOk(address, n)) return false;
    iovec local{out, n};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), n};
    ssize_t r;
    do {
        r = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == static_cast<ssize_t>(n);
}

bool WriteRemote(pid_t pid, uint64_t address, const void* in, size_t n) {
    if (n == 0) return true;
    if (!RangeOk(address, n)) return false;
    iovec local{const_cast<void*>(in), n};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), n};
    ssize_t r;
    do {
        r = process_vm_writev(pid, &local, 1, &remote, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == static_cast<ssize_t>(n);
}

bool ReadRemoteZ(pid_t pid, uint64_t address, size_t max, std::string& out) {
    out.clear();
    if (!RangeOk(address, max)) return false;
    // Read page by page so that a text ending just before unmapped memory is
    // still found.
    char chunk[512];
    while (out.size() < max) {
        uint64_t at = address + out.size();
        size_t toPageEnd = PageSize() - static_cast<size_t>(at % PageSize());
        size_t n = max - out.size();
        if (n > sizeof chunk) n = sizeof chunk;
        if (n > toPageEnd) n = toPageEnd;
        if (!ReadRemote(pid, at, chunk, n)) return !out.empty();
        for (size_t i = 0; i < n; ++i) {
            if (chunk[i] == 0) return true;
            out += chunk[i];
        }
    }
    return true;
}

}  // namespace ztxdbg

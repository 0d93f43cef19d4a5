// web_get.cpp - the download: request, receive loop, and the file it fills.
//
// The receive loop reads in 64 KiB pieces and, when nothing is waiting, sleeps
// in a wait for data (at most the idle limit) rather than in fixed pauses, so
// a fast server is never held up and a silent one is given up on.
#include "engine/net/web_get.h"

#include <cstring>

#include "engine/net/http_response.h"
#include "engine/net/sockets.h"
#include "host/host_files.h"
#include "host/host_paths.h"
#include "host/host_sockets.h"
#include "host/host_staged_files.h"

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr int32_t kDefaultPort = 80;

bool HasControlByte(const RtString& s) {
    for (uint32_t i = 0; i < s.length; ++i) {
        unsigned char c = static_cast<unsigned char>(s.buffer[i]);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// The file a download writes into: a staged file beside the name, or the name
// itself when it is a device or pipe.
struct DownloadFile {
    int fd = -1;
    bool staged = false;
    char path[kPathMax];
    char stagedPath[kPathMax];

    bool Open(const char* name) {
        if (!HostPathZ(name, path)) return false;
        switch (HostWriteTarget(path)) {
            case kHostTargetBlocked: return false;
            case kHostTargetSpecial: {
                HostOpenError error;
                fd = HostOpenExclusive(path, kHostCreateAlways, &error);
                return fd >= 0;
            }
            case kHostTargetFree:
                fd = HostCreateStaged(path, stagedPath);
                staged = fd >= 0;
                return staged;
        }
        return false;
    }
    bool Commit() {
        int f = fd;
        fd = -1;
        if (staged) return HostCommitStaged(f, stagedPath, path);
        return HostCloseExclusive(f) == 0;
    }
    void Discard() {
        if (fd < 0) return;
        if (staged) HostDiscardStaged(fd, stagedPath);
        else HostCloseExclusive(fd);
        fd = -1;
    }
};

bool SendRequest(int32_t handle, const RtString& host, const RtString& path) {
    RtString request;
    Reserve(request, host.length + path.length + 100, false);
    request += "GET ";
    request += path;
    request += " HTTP/1.0\r\nHost:";
    request += host;
    request += "\r\nAccept: */*\r\nUser-Agent: Zentrix\r\n\r\n";
    return NetSend(handle, request.buffer, request.length, nullptr) == static_cast<int32_t>(request.length);
}

// Receives until the server closes, the text is full, or a failure.
bool ReceiveBody(int32_t handle, const HttpBodySink& sink) {
    char piece[kPiece];
    HttpSplitter split;
    int fd = NetEntry(handle)->socket;
    for (;;) {
        HostSockSetLastError(kSockErrNone);
        int32_t n = NetRecv(handle, piece, sizeof piece);
        if (n == 0) return HostSockLastError() != kSockErrConnReset;  // closed: done; reset: cut short
        if (n == -2) {
            int32_t ready = HostSockWaitReadable(fd, gNet.idleLimitMs);
            if (ready == 0) HostSockSetLastError(kSockErrTimedOut);
            if (ready <= 0) return false;
            continue;
        }
        if (n < 0) return false;
        size_t at = HttpFeed(split, piece, static_cast<size_t>(n));
        if (!split.inBody) continue;
        switch (HttpDeliverBody(sink, piece + at, static_cast<size_t>(n) - at)) {
            case kHttpMore: break;
            case kHttpTextFull: return true;
            case kHttpWriteFailed: return false;
        }
    }
}

}  // namespace

bool WebGet(const RtString& host, const RtString& path, int32_t port, const char* fileName, RtString* text,
            uint32_t textLimit, int32_t timeoutMs) {
    if (HasControlByte(host) || HasControlByte(path)) {
        HostSockSetLastError(kSockErrInvalid);
        return false;
    }
    DownloadFile file;
    if (fileName) {
        if (strncmp(fileName, "mem://", 6) == 0 || !file.Open(fileName)) {
            HostSockSetLastError(kSockErrInvalid);
            return false;
        }
    }
    if (!NetStart()) {
        file.Discard();
        return false;
    }
    uint32_t address;
    uint16_t net;
    NetResolve(host.c_str(), port == 0 ? kDefaultPort : port, &address, &net);
    int32_t handle = -1;
    bool ok = !(address == 0 && net == 0);
    if (ok) {
        handle = NetConnect(address, net, timeoutMs);
        ok = handle >= 0;
    }
    if (ok) ok = SendRequest(handle, host, path);
    if (ok) {
        HttpBodySink sink;
        sink.fd = file.fd;
        sink.text = text;
        sink.textLimit = textLimit;
        ok = ReceiveBody(handle, sink);
    }
    int32_t error = HostSockLastError();
    if (handle >= 0) NetClose(handle);
    if (ok && file.fd >= 0) ok = file.Commit();
    file.Discard();
    NetRelease();
    if (!ok) HostSockSetLastError(error);
    return ok;
}

int32_t WebGetFile(const RtString& host, const RtString& path, int32_t port, const RtString& fileName,
                   int32_t timeoutMs) {
    if (strlen(fileName.c_str()) != fileName.length) {  // a zero byte inside the name
        HostSockSetLastError(kSockErrInvalid);
        return 0;
    }
    return WebGet(host, path, port, fileName.c_str(), nullptr, 0, timeoutMs) ? 1 : 0;
}

RtString WebGetText(const RtString& host, const RtString& path, int32_t port, int32_t maxLength, int32_t timeoutMs) {
    RtString text;
    if (maxLength < 0) {
        HostSockSetLastError(kSockErrInvalid);
        return text;
    }
    WebGet(host, path, port, nullptr, &text, static_cast<uint32_t>(maxLength), timeoutMs);
    const void* zero = memchr(text.buffer, 0, text.length);
    if (zero) Truncate(text, static_cast<const char*>(zero) - text.buffer);
    return text;
}

// texture_backup.cpp - writing every sprite's pixels to a file in the
// temporary folder and making the sprites again from it.
//
// Records run to the end of the file: sprite number, width, height (int32,
// little-endian), then width x height RGBA pixels, rows top to bottom. The
// temporary folder is shared with other users, so the file is created
// exclusively and never opened or removed through a symbolic link; a record
// that cannot be one (bad number or size, cut short) ends the restore.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/gfx/gfx_state.h"
#include "engine/gfx/sprite_state.h"
#include "host/host_files.h"
#include "host/host_paths.h"
#include "runtime/diag/end_program.h"

namespace {

struct BackupState {
    char path[1024];
    uint32_t number;
    bool drawn;
};
BackupState gBackup;

int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Reads exactly n bytes; false at the end or on a failure.
bool ReadExactly(BackupSource source, void* context, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        int64_t got = source(context, p, n);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

int64_t ReadFd(void* context, void* data, size_t n) { return HostRead(*static_cast<int*>(context), data, n); }

// A regular file of this user's, not a link, pipe or device (which could
// block the read or belong to someone else).
bool OwnedRegularFile(const char* path) {
    if (!HostIsExistingFile(path)) return false;
    HostOpenError error = kHostOk;
    int fd = HostOpenOwnedForAppend(path, &error);
    if (fd < 0) return false;
    HostCloseExclusive(fd);
    return true;
}

void Restore(int32_t sprite, const PixelBuffer& image) { CreateSpriteFromPixels(sprite, image, false); }

}  // namespace

namespace {

// The number is drawn once per process; the folder is the temporary folder
// of the moment the renderer is made.
const char* BackupPathFor(const void* renderer, bool renew) {
    if (!gBackup.drawn) {
        gBackup.number = static_cast<uint32_t>(rand()) + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(renderer));
        gBackup.drawn = true;
        renew = true;
    }
    if (renew) snprintf(gBackup.path, sizeof gBackup.path, "%sztxtxs%x.bin", HostTempFolder(), gBackup.number);
    return gBackup.path;
}

}  // namespace

const char* TextureBackupPath() { return BackupPathFor(gMeridian, false); }

void TextureBackupRemove(const void* renderer, bool renew) { HostRemoveForCreate(BackupPathFor(renderer, renew)); }

bool BackupHeaderValid(const uint8_t (&bytes)[12], BackupRecordHeader* header) {
    header->sprite = Le32(bytes);
    header->width = Le32(bytes + 4);
    header->height = Le32(bytes + 8);
    return header->sprite >= 0 && header->sprite < kSpriteNumbers && header->width >= 1 &&
           header->width <= kImageMaxSide && header->height >= 1 && header->height <= kImageMaxSide;
}

int32_t BackupReadRecords(BackupSource source, void* context, BackupSink make) {
    PixelBuffer image;
    int32_t records = 0;
    for (;;) {
        uint8_t bytes[12];
        BackupRecordHeader h;
        if (!ReadExactly(source, context, bytes, sizeof bytes) || !BackupHeaderValid(bytes, &h)) break;
        if (!PixelBufferResize(image, h.width, h.height)) break;
        image.keyed = 1;
        if (!ReadExactly(source, context, image.data, static_cast<size_t>(h.width) * static_cast<size_t>(h.height) * 4))
            break;
        make(h.sprite, image);
        ++records;
    }
    return records;
}

void BackupTextures(bool restore) {
    if (!gSprites.records) return;
    const char* path = TextureBackupPath();
    HostOpenError error = kHostOk;
    if (restore) {
        LogText("restoring textures from temp file\n");
        if (!OwnedRegularFile(path)) return;
        int fd = HostOpenExclusive(path, kHostOpenRead, &error, /*noFollow=*/true);
        if (fd < 0) return;
        BackupReadRecords(ReadFd, &fd, Restore);
        HostCloseExclusive(fd);
        HostRemoveForCreate(path);
        LogText("   ...done\n");
        return;
    }
    char line[1100];
    snprintf(line, sizeof line, "move textures from mem to temp file\n   \"%s\"\n", path);
    LogText(line);
    // Removed first, then created exclusively; something that cannot be
    // removed (a pipe, a device) is never written to.
    HostRemoveForCreate(path);
    int fd = HostOpenOwnedForAppend(path, &error);
    if (fd < 0) return;
    PixelBuffer& image = gSprites.scratch;
    for (int32_t n = 0; n < kSpriteNumbers; ++n) {
        if (gSprites.records[n].width < 1 || !GetSpritePixels(n, image)) continue;
        uint8_t header[12];
        PutLe32(header, n);
        PutLe32(header + 4, image.width);
        PutLe32(header + 8, image.height);
        if (!HostWriteAll(fd, header, sizeof header) ||
            !HostWriteAll(fd, image.data, static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4))
            break;
    }
    HostCloseExclusive(fd);
    LogText("   ...done\n");
}

// data_packs.h - files read from data packs when they are not on disk.
//
// Every command and loader that reads a file passes its path through
// ResolveReadPath first: a path naming a file on disk comes back unchanged;
// otherwise the member of that file name (folders ignored, case ignored) is
// taken from the pack and handed back as a memory-file name. Music and movies
// use the media context in temporary-file mode, since a player needs a real
// file.
//
// Each context owns its last extraction and releases it at its next lookup,
// at SetDataPacks and at shutdown. A channel that stands on an extracted block
// holds it (memory_files.h), so a later lookup never pulls the bytes from
// under it. Temporary files go into a folder private to the process, made on
// the first need and removed at shutdown or exit.
#pragma once

#include <cstdint>

#include "host/host_paths.h"
#include "runtime/core/rt_string.h"

struct DataPackContext {
    bool enabled;                   // cleared by a lookup that finds no pack path
    RtString packPath;              // file holding the pack, or a "mem://" name
    char extractedFile[kPathMax];   // temporary file of the last lookup, or ""
    uint32_t extractedBlock;        // hold on the last lookup's memory block, or 0
};

struct DataPackState {
    DataPackContext media;          // music and movie playback
    DataPackContext files;          // every other reader
    char privateFolder[kPathMax];   // temporary-file folder, "" until made
};
extern DataPackState gDataPacks;

// Start-up: both contexts enabled, without pack path or extraction.
void DataPacksCreate();
// For each context: enabled, its extraction released, the new pack path stored.
void SetDataPacks(const RtString& filesPackPath, const RtString& mediaPackPath);
// Resolves a path for reading (see above). `result` (kPathMax bytes) always
// holds a usable name afterwards: the path, a memory-file name or a temporary
// file path; it is "" only for an empty path or one too long for the buffer.
// Returns false when neither disk nor pack has the file. A "mem://" name is
// left as it is (true while its block is alive) and releases nothing.
bool DataPackLookup(DataPackContext& context, const RtString& path, char* result, bool memoryMode);
// The name every reader opens: the files context in memory mode, or the path
// unchanged when the lookup finds nothing.
RtString ResolveReadPath(const RtString& path);
// Shutdown: both extractions released, the private folder removed, both
// contexts disabled.
void DataPacksShutdown();

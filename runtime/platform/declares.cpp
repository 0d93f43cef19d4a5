// declares.cpp - the table of declared functions and the libraries behind them.
//
// Registration runs during the program's static initialisation, in whatever
// order the compiler gives it relative to this file's own, so the table is a
// plain struct of zero-initialised fields (valid before any constructor runs)
// that grows on first use. Its arrays grow to the next multiple of 128 above
// the count needed, at least 512 entries.
#include "runtime/platform/declares.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/host_library.h"
#include "runtime/core/rt_string.h"
#include "runtime/diag/debug.h"
#include "runtime/diag/end_program.h"
#include "runtime/diag/errors.h"

namespace {

struct Declaration {
    const char* module;
    const char* entry;
    void** pointerVariable;
};

struct DeclareTable {
    Declaration* declarations;
    int32_t declarationCount, declarationRoom;
    HostLibrary* libraries;
    char** libraryNames;     // lower-cased, parallel to libraries
    int32_t libraryCount, libraryRoom;
    bool unloadRegistered;
};
DeclareTable gDeclares;

int32_t RoomFor(int32_t needed) {
    int32_t room = (needed / 128 + 1) * 128;
    return room < 512 ? 512 : room;
}

// Grows a malloc'ed array of plain values to `room` entries; false (after
// error 7) when there is no memory, the array then as it was.
template <typename T>
bool Grow(T*& array, int32_t room) {
    void* grown = realloc(array, sizeof(T) * static_cast<size_t>(room));
    if (!grown) {
        FatalError(kErrOutOfMemory);
        return false;
    }
    array = static_cast<T*>(grown);
    return true;
}

void Report(const RtString& message) {
    RtString line(message);
    line += '\n';
    DebugOutput(line);
    LogText(line.c_str());
}

void Unload() {
    for (int32_t i = 0; i < gDeclares.libraryCount; ++i) {
        HostFreeLibrary(gDeclares.libraries[i]);
        free(gDeclares.libraryNames[i]);
    }
    free(gDeclares.libraries);
    free(gDeclares.libraryNames);
    free(gDeclares.declarations);
    gDeclares = DeclareTable{};
}

HostLibrary LibraryFor(const char* module) {
    RtString lower(module);
    for (uint32_t i = 0; i < lower.length; ++i)
        lower.buffer[i] = static_cast<char>(tolower(static_cast<unsigned char>(lower.buffer[i])));
    for (int32_t i = 0; i < gDeclares.libraryCount; ++i) {
        if (strcmp(gDeclares.libraryNames[i], lower.c_str()) == 0) return gDeclares.libraries[i];
    }
    HostLibrary library = HostLoadLibrary(module);
    if (!library) {
        Report(RtString("DECLARE module not found: ") + lower);
        return nullptr;
    }
    int32_t at = gDeclares.libraryCount;
    if (at + 1 > gDeclares.libraryRoom) {
        int32_t room = RoomFor(at + 1);
        if (!Grow(gDeclares.libraries, room) || !Grow(gDeclares.libraryNames, room)) return library;
        gDeclares.libraryRoom = room;
    }
    char* name = strdup(lower.c_str());
    if (!name) {
        FatalError(kErrOutOfMemory);
        return library;
    }
    gDeclares.libraries[at] = library;
    gDeclares.libraryNames[at] = name;
    gDeclares.libraryCount = at + 1;
    return library;
}

void Resolve(const Declaration& d) {
    HostLibrary library = LibraryFor(d.module);
    if (!library) return;
    *d.pointerVariable = HostLibrarySymbol(library, d.entry);
    if (!*d.pointerVariable) Report(RtString("DECLARE entry not found: ") + d.entry);
}

}  // namespace

const char* RegisterDeclare(const char* module, const char* entry, void** pointerVariable) {
    *pointerVariable = nullptr;
    int32_t at = gDeclares.declarationCount;
    if (at + 1 > gDeclares.declarationRoom) {
        int32_t room = RoomFor(at + 1);
        if (!Grow(gDeclares.declarations, room)) return entry;
        gDeclares.declarationRoom = room;
    }
    gDeclares.declarations[at] = Declaration{module ? module : "", entry ? entry : "", pointerVariable};
    gDeclares.declarationCount = at + 1;
    return entry;
}

void LoadDeclares() {
    if (gDeclares.declarationCount == 0) return;
    LogText("Delay load DLLs\n");
    if (!gDeclares.unloadRegistered) {
        gDeclares.unloadRegistered = true;
        atexit(Unload);
    }
    for (int32_t i = 0; i < gDeclares.declarationCount; ++i) Resolve(gDeclares.declarations[i]);
}

int32_t DeclaredLibraryCount() { return gDeclares.libraryCount; }

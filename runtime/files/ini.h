// ini.h - the one INI file the runtime keeps in memory.
//
// IniOpen selects a file (writing the previous one back when it was changed,
// then loading the new one), IniGet reads a value by section and key, IniPut
// changes, adds and deletes values and sections. Nothing reaches the disk until
// the next IniOpen or the end of the process; "mem://" names are never written.
// Section and key names compare without regard to ASCII case; the first match
// in list order wins. Deleting moves the last item into the freed place.
//
// Depends on: runtime/core/rt_string.h, runtime/core/rt_alloc.h,
// runtime/files/file_channels.h (reading), host/host_files.h and
// host/host_paths.h (writing).
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "runtime/core/rt_alloc.h"
#include "runtime/core/rt_string.h"

// Growable owning list: room for 512 items, then the next multiple of 128
// above the count needed.
template <typename T>
struct IniList {
    T* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    IniList() = default;
    IniList(const IniList&) = delete;
    IniList& operator=(const IniList&) = delete;
    IniList(IniList&& other) noexcept : items(other.items), count(other.count), capacity(other.capacity) {
        other.items = nullptr;
        other.count = other.capacity = 0;
    }
    IniList& operator=(IniList&& other) noexcept {
        if (this != &other) {
            Drop();
            std::swap(items, other.items);
            std::swap(count, other.count);
            std::swap(capacity, other.capacity);
        }
        return *this;
    }
    ~IniList() { Drop(); }

    T& Append(T&& value) {
        if (count == capacity) Grow(count + 1);
        new (&items[count]) T(std::move(value));
        return items[count++];
    }
    // Removes item i by moving the last item into its place.
    void RemoveAt(uint32_t i) {
        if (i + 1 != count) items[i] = std::move(items[count - 1]);
        items[--count].~T();
    }
    // Destroys every item and releases the storage.
    void Drop() noexcept {
        for (uint32_t i = 0; i < count; ++i) items[i].~T();
        RtFree(items);
        items = nullptr;
        count = capacity = 0;
    }

private:
    void Grow(uint32_t needed) {
        uint32_t room = (needed / 128 + 1) * 128;
        if (room < 512) room = 512;
        T* next = static_cast<T*>(RtAlloc(sizeof(T) * room));
        for (uint32_t i = 0; i < count; ++i) {
            new (&next[i]) T(std::move(items[i]));
            items[i].~T();
        }
        RtFree(items);
        items = next;
        capacity = room;
    }
};

struct IniEntry {
    RtString key;
    RtString value;
};

struct IniSection {
    RtString name;  // spelled as first read or created
    IniList<IniEntry> entries;
};

struct IniState {
    RtString name;  // file the INI was loaded from; empty = none selected
    bool dirty = false;
    IniList<IniSection> sections;
    // At process exit a changed, named INI is written back.
    ~IniState();
};

// The process-wide state, created on first use.
IniState& Ini();

// Writes back the current INI when changed, then loads the named file (an
// unreadable file loads as an empty INI) or, for an empty name, drops the INI.
void IniOpen(const RtString& name);
// The value of the first matching key of the first matching section, else the default.
RtString IniGet(const RtString& section, const RtString& key, const RtString& defaultValue);
// Empty key: delete the section. Otherwise create the section when missing, then
// replace, append or (empty value) delete the key.
void IniPut(const RtString& section, const RtString& key, const RtString& value);

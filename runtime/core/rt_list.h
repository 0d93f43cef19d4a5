// rt_list.h - RtList, the runtime's growable owning list of records (folder
// listings, the INI file's sections and keys).
//
// Storage comes from the runtime's allocator: room for 512 items at first, then
// the next multiple of 128 above the count needed. Removing an item moves the
// last one into its place, so the order is kept only while nothing is removed.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"

template <typename T>
struct RtList {
    T* items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    RtList() = default;
    RtList(const RtList&) = delete;
    RtList& operator=(const RtList&) = delete;
    RtList(RtList&& other) noexcept : items(other.items), count(other.count), capacity(other.capacity) {
        other.items = nullptr;
        other.count = other.capacity = 0;
    }
    RtList& operator=(RtList&& other) noexcept {
        if (this != &other) {
            Drop();
            std::swap(items, other.items);
            std::swap(count, other.count);
            std::swap(capacity, other.capacity);
        }
        return *this;
    }
    ~RtList() { Drop(); }

    T& Append(T&& value) {
        if (count == capacity) Grow(count + 1);
        new (&items[count]) T(std::move(value));
        return items[count++];
    }
    // Removes item i by moving the last item into its place.
    void RemoveAt(uint32_t i) {
        ZTX_ASSERT(i < count);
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

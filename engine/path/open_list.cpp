// open_list.cpp - the open list as a 4-ary heap over (f, queue number).
//
// Queue numbers are 32 bits. When they run out, the heap is sorted in place
// (a sorted array is a heap too) and renumbered in that order: equal f keep
// their relative order, so which node comes first does not change.
#include "engine/path/open_list.h"

#include <algorithm>
#include <bit>

#include "runtime/core/rt_alloc.h"
#include "runtime/diag/check.h"

namespace {
constexpr uint32_t kArity = 4;
}  // namespace

OpenList::~OpenList() { Free(); }

void OpenList::Free() {
    RtFree(heap_);
    heap_ = nullptr;
    size_ = capacity_ = nextOrder_ = 0;
}

bool OpenList::Reserve(uint32_t capacity) {
    Free();
    if (capacity == 0) return true;
    heap_ = static_cast<Entry*>(RtTryAlloc(static_cast<size_t>(capacity) * sizeof(Entry)));
    if (!heap_) return false;
    capacity_ = capacity;
    return true;
}

uint64_t OpenList::Key(float f, uint32_t order) {
    ZTX_ASSERT(f >= 0);
    f += 0.0f;  // -0 becomes +0, equal to it as a value
    return (uint64_t{std::bit_cast<uint32_t>(f)} << 32) | order;
}

uint32_t OpenList::NextOrder() {
    if (nextOrder_ == UINT32_MAX) Renumber();
    return nextOrder_++;
}

void OpenList::Renumber() {
    std::sort(heap_, heap_ + size_, Before);
    for (uint32_t i = 0; i < size_; ++i) {
        heap_[i].key = (heap_[i].key & ~uint64_t{0xFFFFFFFF}) | i;
        heap_[i].node->openSlot = i;
    }
    nextOrder_ = size_;
}

void OpenList::SiftUp(uint32_t i, Entry e) {
    while (i > 0) {
        uint32_t parent = (i - 1) / kArity;
        if (!Before(e, heap_[parent])) break;
        Place(i, heap_[parent]);
        i = parent;
    }
    Place(i, e);
}

void OpenList::SiftDown(uint32_t i, Entry e) {
    for (;;) {
        uint64_t first = uint64_t{i} * kArity + 1;
        if (first >= size_) break;
        uint32_t best = static_cast<uint32_t>(first);
        uint32_t last = static_cast<uint32_t>(std::min<uint64_t>(first + kArity, size_));
        for (uint32_t c = best + 1; c < last; ++c)
            if (Before(heap_[c], heap_[best])) best = c;
        if (!Before(heap_[best], e)) break;
        Place(i, heap_[best]);
        i = best;
    }
    Place(i, e);
}

bool OpenList::Push(Node* node) {
    ZTX_ASSERT(node->openSlot == kNodeNotOpen);
    if (size_ == capacity_) return false;
    Entry e{Key(node->f, NextOrder()), node};
    SiftUp(size_++, e);
    return true;
}

Node* OpenList::PopBest() {
    ZTX_ASSERT(size_ > 0);
    Node* best = heap_[0].node;
    best->openSlot = kNodeNotOpen;
    if (--size_ == 0) return best;
    // The last entry rarely belongs high up: move the hole down along the
    // best children to a leaf, then let the last entry rise from there.
    Entry last = heap_[size_];
    uint32_t hole = 0;
    for (;;) {
        uint64_t first = uint64_t{hole} * kArity + 1;
        if (first >= size_) break;
        uint32_t child = static_cast<uint32_t>(first);
        uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(first + kArity, size_));
        for (uint32_t c = child + 1; c < end; ++c)
            if (Before(heap_[c], heap_[child])) child = c;
        Place(hole, heap_[child]);
        hole = child;
    }
    SiftUp(hole, last);
    return best;
}

void OpenList::Requeue(Node* node) {
    uint32_t i = node->openSlot;
    ZTX_ASSERT(i < size_ && heap_[i].node == node);
    uint32_t order = NextOrder();
    Entry e{Key(node->f, order), node};
    i = node->openSlot;  // renumbering may have moved it
    if (i > 0 && Before(e, heap_[(i - 1) / kArity]))
        SiftUp(i, e);
    else
        SiftDown(i, e);
}

uint32_t OpenList::Clear() {
    uint32_t held = size_;
    for (uint32_t i = 0; i < size_; ++i) heap_[i].node->openSlot = kNodeNotOpen;
    size_ = 0;
    return held;
}

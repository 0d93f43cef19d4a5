// path_nodes.cpp - the node pool, the closed-set hash table and the ring-buffer
// deque of the path finder.
//
// Storage comes from RtTryAlloc: a request too large for memory is an answer
// (the search is refused), not the end of the program.
#include "engine/path/path_nodes.h"

#include <cstring>
#include <utility>

#include "runtime/core/rt_alloc.h"

// ---- NodeFactory ------------------------------------------------------------

NodeFactory::~NodeFactory() { Free(); }

void NodeFactory::Free() {
    RtFree(nodes_);
    nodes_ = nullptr;
    capacity_ = next_ = 0;
}

bool NodeFactory::Reserve(int32_t capacity) {
    Free();
    // A zero capacity succeeds with no pool and a negative one fails; either way the old pool is
    // already released.
    if (capacity <= 0) return capacity == 0;
    // Records are handed out in order, so pages of a large pool are touched
    // only as far as the search gets.
    nodes_ = static_cast<Node*>(RtTryAlloc(static_cast<size_t>(capacity) * sizeof(Node)));
    if (!nodes_) return false;
    capacity_ = capacity;
    return true;
}

// ---- NodeHashTable ------------------------------------------------------------

NodeHashTable::~NodeHashTable() { Free(); }

void NodeHashTable::Free() {
    RtFree(buckets_);
    buckets_ = nullptr;
    bits_ = 0;
}

bool NodeHashTable::Reserve(int32_t bits) {
    Free();
    // The bits are clamped to 0..24 and rounded down to even, so 25 gives 24 and 7 gives 6, with 1
    // << bits buckets, all empty.
    if (bits < 0) bits = 0;
    if (bits > 24) bits = 24;
    bits &= ~1;
    size_t count = size_t{1} << bits;
    buckets_ = static_cast<Node**>(RtTryAlloc(count * sizeof(Node*)));
    if (!buckets_) return false;
    std::memset(static_cast<void*>(buckets_), 0, count * sizeof(Node*));
    bits_ = bits;
    return true;
}

void NodeHashTable::Insert(Node* node) {
    Node*& head = buckets_[Bucket(node->x, node->y)];
    // A node already on its bucket's chain is not linked again, which keeps the chain free of
    // loops.
    for (Node* n = head; n; n = n->chain)
        if (n == node) return;
    node->chain = head;
    head = node;
}

Node* NodeHashTable::Find(int32_t x, int32_t y) const {
    // A table that was never reserved, or failed to reserve, finds nothing, and Remove reports
    // false.
    if (!buckets_) return nullptr;
    for (Node* n = buckets_[Bucket(x, y)]; n; n = n->chain)
        if (n->x == x && n->y == y) return n;
    return nullptr;
}

bool NodeHashTable::Remove(Node* node) {
    if (!buckets_) return false;
    // The walk follows the address of each link so that unlinking works the same for the bucket
    // head and for a later node.
    for (Node** link = &buckets_[Bucket(node->x, node->y)]; *link; link = &(*link)->chain) {
        if (*link == node) {
            *link = node->chain;
            node->chain = nullptr;
            return true;
        }
    }
    return false;
}

int32_t NodeHashTable::Clear() {
    if (!buckets_) return 0;
    int32_t held = 0;
    size_t count = size_t{1} << bits_;
    // Each chain is counted before its bucket is emptied; the nodes themselves are left as they
    // are.
    for (size_t i = 0; i < count; ++i) {
        for (Node* n = buckets_[i]; n; n = n->chain) ++held;
        buckets_[i] = nullptr;
    }
    return held;
}

// ---- FixedDeque -----------------------------------------------------------------

template <class T>
FixedDeque<T>::~FixedDeque() { Free(); }

template <class T>
void FixedDeque<T>::Free() {
    RtFree(storage_);
    RtFree(scratch_);
    storage_ = scratch_ = nullptr;
    capacity_ = 0;
    clear();
}

template <class T>
bool FixedDeque<T>::Reserve(uint32_t capacity) {
    Free();
    if (capacity == 0) return true;
    size_t bytes = static_cast<size_t>(capacity) * sizeof(T);
    storage_ = static_cast<T*>(RtTryAlloc(bytes));
    // The scratch buffer is the same size and is requested only if storage succeeded. If either
    // request fails, Free releases both and leaves capacity at 0.
    scratch_ = storage_ ? static_cast<T*>(RtTryAlloc(bytes)) : nullptr;
    if (!scratch_) {
        Free();
        return false;
    }
    capacity_ = capacity;
    return true;
}

template <class T>
bool FixedDeque<T>::push_back(T value) {
    if (full() || capacity_ == 0) return false;
    storage_[tail_] = value;
    tail_ = Wrap(tail_ + 1);
    empty_ = false;
    return true;
}

template <class T>
bool FixedDeque<T>::push_front(T value) {
    if (full() || capacity_ == 0) return false;
    // The head steps back one place, wrapping from 0 to capacity - 1.
    head_ = head_ == 0 ? capacity_ - 1 : head_ - 1;
    storage_[head_] = value;
    empty_ = false;
    return true;
}

template <class T>
bool FixedDeque<T>::pop_back() {
    if (empty_) return false;
    tail_ = tail_ == 0 ? capacity_ - 1 : tail_ - 1;
    // Head and tail are equal both when empty and when full, so empty_ records which of the two
    // holds.
    empty_ = head_ == tail_;
    return true;
}

template <class T>
bool FixedDeque<T>::pop_front() {
    if (empty_) return false;
    head_ = Wrap(head_ + 1);
    empty_ = head_ == tail_;
    return true;
}

template <class T>
bool FixedDeque<T>::insert(uint32_t i, T value) {
    uint32_t n = size();
    if (i > n || full() || capacity_ == 0) return false;
    if (i == n) return push_back(value);
    if (i == 0) return push_front(value);
    // A middle insert rebuilds the elements in order from index 0 in scratch and then swaps the
    // two buffers, so the old storage becomes the next scratch.
    for (uint32_t k = 0; k < i; ++k) scratch_[k] = at(k);
    scratch_[i] = value;
    for (uint32_t k = i; k < n; ++k) scratch_[k + 1] = at(k);
    std::swap(storage_, scratch_);
    head_ = 0;
    tail_ = Wrap(n + 1);
    empty_ = false;
    return true;
}

template <class T>
bool FixedDeque<T>::erase(uint32_t i) {
    uint32_t n = size();
    if (i >= n) return false;
    if (i == n - 1) return pop_back();
    if (i == 0) return pop_front();
    for (uint32_t k = 0; k < i; ++k) scratch_[k] = at(k);
    for (uint32_t k = i + 1; k < n; ++k) scratch_[k - 1] = at(k);
    std::swap(storage_, scratch_);
    head_ = 0;
    // Only a middle index reaches this point, so n is at least 3. The n - 1 remaining elements
    // start at 0, and tail n - 1 needs no wrap because it is below capacity.
    tail_ = n - 1;
    empty_ = false;
    return true;
}

template class FixedDeque<Node*>;

// path_nodes.h - the search node and the fixed-capacity containers of the path
// finder: the node pool, the closed-set hash table and the ring-buffer deque.
//
// Every container is sized once (Reserve) and never allocates afterwards; a
// failed Reserve leaves it empty and says so, so that a request too large for
// memory is refused before any search starts. Nodes are plain records handed
// out by the pool and never constructed or destroyed one by one.
#pragma once

#include <cstdint>
#include <type_traits>

struct Node {
    Node* parent;       // the node this one was reached from; null for the start
    int32_t x, y;       // cell
    float f;            // ordering value in the open list
    float g;            // cost from the start
    Node* chain;        // next node in the same closed-set bucket
    uint32_t openSlot;  // the open list's position of this node (kNodeNotOpen: not queued)
};
constexpr uint32_t kNodeNotOpen = 0xFFFFFFFFu;

// A pool of pre-allocated nodes. Take hands out the next free record (null when
// the pool is used up); nodes go back only all at once, by count.
class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory();

    // Room for `capacity` nodes; false (and an empty pool) when memory is short.
    bool Reserve(int32_t capacity);
    Node* Take() { return next_ < capacity_ ? &nodes_[next_++] : nullptr; }
    // Gives the last `count` nodes taken back (never more than were taken).
    void Release(int32_t count) { next_ -= count < next_ ? count : next_; }
    int32_t Taken() const { return next_; }
    int32_t Capacity() const { return capacity_; }
    Node* At(int32_t i) const { return &nodes_[i]; }

private:
    void Free();
    int32_t capacity_ = 0;
    Node* nodes_ = nullptr;
    int32_t next_ = 0;
};

// Closed set: 2^b buckets, a node's bucket being the low b/2 bits of x and of y
// side by side; buckets are chained through Node::chain.
class NodeHashTable {
public:
    NodeHashTable() = default;
    NodeHashTable(const NodeHashTable&) = delete;
    NodeHashTable& operator=(const NodeHashTable&) = delete;
    virtual ~NodeHashTable();

    // b is capped at 24 and rounded down to an even number (negative: 0).
    bool Reserve(int32_t bits);
    int32_t Bits() const { return bits_; }
    uint32_t Bucket(int32_t x, int32_t y) const {
        uint32_t half = static_cast<uint32_t>(bits_) / 2;
        uint32_t mask = (1u << half) - 1;
        return (static_cast<uint32_t>(x) & mask) | ((static_cast<uint32_t>(y) & mask) << half);
    }
    // Puts the node at the head of its bucket, unless that very node is there.
    void Insert(Node* node);
    // The node of cell (x, y), or null.
    Node* Find(int32_t x, int32_t y) const;
    // Takes the node out; false when it was not in the table.
    bool Remove(Node* node);
    // Empties every bucket; returns how many nodes they held.
    int32_t Clear();

private:
    void Free();
    Node** buckets_ = nullptr;
    int32_t bits_ = 0;
};

// A ring buffer of fixed capacity. head == tail means full unless the empty flag
// is set. Inserting or erasing in the middle rebuilds the elements in their new
// order in the scratch array, swaps the two and restarts at index 0.
template <class T>
class FixedDeque {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    FixedDeque() = default;
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    virtual ~FixedDeque();

    bool Reserve(uint32_t capacity);
    uint32_t capacity() const { return capacity_; }
    uint32_t size() const {
        if (empty_) return 0;
        return tail_ > head_ ? tail_ - head_ : tail_ + capacity_ - head_;
    }
    bool empty() const { return empty_; }
    bool full() const { return !empty_ && head_ == tail_; }
    // Element i counted from the head; i < size().
    T& at(uint32_t i) { return storage_[Wrap(head_ + i)]; }
    T& back() { return at(size() - 1); }

    // All of these return false, changing nothing, when the deque is full
    // (push, insert), empty (pop) or the position is past the end.
    bool push_back(T value);
    bool push_front(T value);
    bool pop_back();
    bool pop_front();
    bool insert(uint32_t i, T value);  // i <= size()
    bool erase(uint32_t i);            // i < size()
    void clear() { head_ = tail_ = 0; empty_ = true; }

private:
    uint32_t Wrap(uint32_t i) const { return i >= capacity_ ? i - capacity_ : i; }
    void Free();
    T* storage_ = nullptr;
    T* scratch_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t head_ = 0;
    uint32_t tail_ = 0;
    bool empty_ = true;
};

extern template class FixedDeque<Node*>;

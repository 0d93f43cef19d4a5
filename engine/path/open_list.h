// open_list.h - the path finder's open list: the queued nodes, best first.
//
// The best node is the one of smallest f; among equal f, the one queued first
// (a node whose values change is queued anew). That is the order of a list kept
// sorted by f in which a node goes in front of every node of equal f and the
// last one is taken; here it is kept as a 4-ary heap over (f, queue number),
// so taking and queuing cost O(log n) instead of a copy of the list. Each
// queued node knows its heap position (Node::openSlot), so a node whose g
// improves is moved, not searched for.
#pragma once

#include <cstdint>

#include "engine/path/path_nodes.h"

class OpenList {
public:
    OpenList() = default;
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;
    ~OpenList();

    bool Reserve(uint32_t capacity);
    uint32_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    bool Full() const { return size_ == capacity_; }

    // Queues a node that is not queued, with its current f. False when full.
    bool Push(Node* node);
    // Takes the best node out (the list must not be empty).
    Node* PopBest();
    // A queued node whose f was set anew: queued again, as if taken out and
    // pushed.
    void Requeue(Node* node);
    // Takes every node out; returns how many there were.
    uint32_t Clear();

    // Test hook: the next queue number handed out.
    void StartOrderAt(uint32_t order) { nextOrder_ = order; }

private:
    // f (never negative, so its bits order as the value does) above the
    // queue number: one comparison orders by f, then by queuing.
    struct Entry {
        uint64_t key;
        Node* node;
    };
    static uint64_t Key(float f, uint32_t order);
    static bool Before(const Entry& a, const Entry& b) { return a.key < b.key; }
    uint32_t NextOrder();
    void Renumber();
    void Place(uint32_t i, const Entry& e) {
        heap_[i] = e;
        e.node->openSlot = i;
    }
    void SiftUp(uint32_t i, Entry e);
    void SiftDown(uint32_t i, Entry e);
    void Free();

    Entry* heap_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t nextOrder_ = 0;
};

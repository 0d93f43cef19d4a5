// path_containers_test.cpp - the path finder's containers against plain
// standard-library models: the ring deque under random operations (wrapping,
// full and empty), the closed-set buckets, the node pool and the heap open
// list's order, including when its queue numbers run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "engine/path/open_list.h"
#include "engine/path/path_nodes.h"

namespace {

// Each capacity runs 4000 random steps over six kinds of operation, and the fixed seed makes a
// failing step replay the same way. Capacities 1 and 2 keep the deque flipping between full and
// empty, so wrapping and both refusals are hit often. After every step, size, empty, full, each
// element and back must all agree with the std::deque model.
TEST(FixedDequeModel, RandomOperationsMatchStdDeque) {
    std::mt19937 rng(11);
    std::vector<Node> pool(64);
    for (uint32_t capacity : {1u, 2u, 5u, 16u}) {
        FixedDeque<Node*> d;
        ASSERT_TRUE(d.Reserve(capacity));
        std::deque<Node*> model;
        for (int step = 0; step < 4000; ++step) {
            Node* v = &pool[rng() % pool.size()];
            uint32_t n = static_cast<uint32_t>(model.size());
            bool full = n == capacity;
            switch (rng() % 6) {
                case 0:
                    ASSERT_EQ(d.push_back(v), !full);
                    if (!full) model.push_back(v);
                    break;
                case 1:
                    ASSERT_EQ(d.push_front(v), !full);
                    if (!full) model.push_front(v);
                    break;
                case 2:
                    ASSERT_EQ(d.pop_back(), n > 0);
                    if (n) model.pop_back();
                    break;
                case 3:
                    ASSERT_EQ(d.pop_front(), n > 0);
                    if (n) model.pop_front();
                    break;
                case 4: {
                    uint32_t i = static_cast<uint32_t>(rng() % (n + 2));  // one past the end fails
                    // An insert succeeds only with room left and i at most n. For example, with n
                    // = 3, i is drawn from 0..4; i = 3 appends, and i = 4 must be refused. When
                    // the deque is full, every index is refused.
                    bool ok = !full && i <= n;
                    ASSERT_EQ(d.insert(i, v), ok);
                    if (ok) model.insert(model.begin() + i, v);
                    break;
                }
                default: {
                    // i is drawn from 0..n, so i == n asks for one past the last element and must
                    // fail. On an empty deque the only choice is i = 0, which must also fail.
                    uint32_t i = static_cast<uint32_t>(rng() % (n + 1));
                    ASSERT_EQ(d.erase(i), i < n);
                    if (i < n) model.erase(model.begin() + i);
                    break;
                }
            }
            ASSERT_EQ(d.size(), model.size()) << "step " << step;
            ASSERT_EQ(d.empty(), model.empty());
            ASSERT_EQ(d.full(), model.size() == capacity);
            // at(i) counts from the logical front, so this checks that order survives after the
            // storage has wrapped around the ring.
            for (uint32_t i = 0; i < d.size(); ++i) ASSERT_EQ(d.at(i), model[i]) << "step " << step;
            if (!model.empty()) {
                ASSERT_EQ(d.back(), model.back());
            }
        }
    }
    FixedDeque<Node*> none;  // never reserved: everything refuses
    EXPECT_FALSE(none.push_back(&pool[0]));
    EXPECT_FALSE(none.insert(0, &pool[0]));
    EXPECT_FALSE(none.pop_front());
}

// The cases show x filling the low four bits and y the next four: Bucket(3, 1) = 3 + 1 * 16 = 19,
// and Bucket(35, 17) = (35 mod 16) + (17 mod 16) * 16 = 19.
TEST(NodeHashTableBuckets, BucketsAreTheLowBitsOfXAndY) {
    NodeHashTable t;
    ASSERT_TRUE(t.Reserve(8));
    EXPECT_EQ(t.Bucket(0, 0), 0u);
    EXPECT_EQ(t.Bucket(15, 0), 15u);
    EXPECT_EQ(t.Bucket(16, 0), 0u);
    EXPECT_EQ(t.Bucket(3, 1), 19u);
    EXPECT_EQ(t.Bucket(35, 17), 19u);
    struct Case {
        int32_t asked, bits;
    } cases[] = {{8, 8}, {7, 6}, {25, 24}, {40, 24}, {-3, 0}, {1, 0}};
    // By this table, the bits are never more than asked and cap at 24: 7 gives 6, 25 and 40 give
    // 24, and -3 or 1 give 0.
    for (const Case& c : cases) {
        // Reserve is called again on the same table, so reserving anew must succeed and replace
        // the earlier size.
        ASSERT_TRUE(t.Reserve(c.asked));
        EXPECT_EQ(t.Bits(), c.bits) << c.asked;
    }
}

TEST(NodeHashTableBuckets, CollidingCellsAreFoundAndRemovedOneByOne) {
    NodeHashTable t;
    ASSERT_TRUE(t.Reserve(4));  // 4 x 4 cells per bucket pattern
    std::vector<Node> nodes(6);
    const int32_t xs[] = {1, 5, 9, 1, 2, 13};
    const int32_t ys[] = {2, 2, 6, 6, 2, 10};  // all but (2, 2) share bucket (1, 2)
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].x = xs[i];
        nodes[i].y = ys[i];
        t.Insert(&nodes[i]);
    }
    t.Insert(&nodes[2]);  // the very node again: no second entry
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(t.Find(xs[i], ys[i]), &nodes[i]);
    // (5, 6) falls in the crowded bucket too, so Find has to compare coordinates along the chain,
    // not stop at the bucket.
    EXPECT_EQ(t.Find(5, 6), nullptr);
    EXPECT_TRUE(t.Remove(&nodes[3]));  // from the middle of a chain
    EXPECT_FALSE(t.Remove(&nodes[3]));
    EXPECT_EQ(t.Find(1, 6), nullptr);
    EXPECT_EQ(t.Find(13, 10), &nodes[5]);
    EXPECT_EQ(t.Find(1, 2), &nodes[0]);
    // Six nodes went in, the repeated insert added nothing and one was removed, so Clear reports
    // 5.
    EXPECT_EQ(t.Clear(), 5);
    EXPECT_EQ(t.Find(1, 2), nullptr);
}

// Take hands out consecutive nodes of the reserved block, and Release rewinds the taken count.
// After three takes, Release(2) leaves a count of 1, so the next Take returns b again.
TEST(NodeFactoryPool, HandsOutInOrderUntilUsedUpAndTakesBackByCount) {
    NodeFactory f;
    ASSERT_TRUE(f.Reserve(3));
    Node* a = f.Take();
    Node* b = f.Take();
    Node* c = f.Take();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(f.Take(), nullptr);
    f.Release(2);
    EXPECT_EQ(f.Taken(), 1);
    EXPECT_EQ(f.Take(), b);
    f.Release(10);  // more than taken: back to none
    EXPECT_EQ(f.Taken(), 0);
    EXPECT_EQ(f.Take(), a);
    // After the refused reserve, nothing can be taken.
    EXPECT_FALSE(f.Reserve(-1));
    EXPECT_EQ(f.Take(), nullptr);
}

// The open list against a sorted model: the best is the smallest f, and
// among equal f the one queued (or re-queued) first.
void RunOpenListModel(uint32_t firstOrder, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t kNodes = 300;
    std::vector<Node> nodes(kNodes);
    // Push and Requeue below are chosen by openSlot, so every node must start marked as not open.
    for (Node& n : nodes) n.openSlot = kNodeNotOpen;
    OpenList open;
    ASSERT_TRUE(open.Reserve(kNodes));
    // The second test starts the numbering near UINT32_MAX so that it wraps early.
    open.StartOrderAt(firstOrder);
    struct Item {
        float f;
        uint64_t order;
        Node* node;
    };
    std::vector<Item> model;
    // The model's numbers are 64-bit and never wrap, so they stay the true queuing order after the
    // list's own numbers run out.
    uint64_t order = 0;
    auto best = [&] {
        return std::min_element(model.begin(), model.end(), [](const Item& a, const Item& b) {
            return a.f < b.f || (a.f == b.f && a.order < b.order);
        });
    };
    for (int step = 0; step < 20000; ++step) {
        // Drawn 0 maps to push and 3 is folded into push, so half the draws push, a quarter
        // requeue and a quarter pop.
        uint32_t op = rng() % 4;  // more queuing than taking: the list fills up
        if (op == 3) op = 0;
        Node* n = &nodes[rng() % kNodes];
        // f takes eight values from 0 to 3.5, so ties are common and the queuing-order tiebreak
        // decides most pops.
        float f = static_cast<float>(rng() % 8) * 0.5f;  // many equal values
        if (op == 0 && n->openSlot == kNodeNotOpen) {
            n->f = f;
            ASSERT_TRUE(open.Push(n));
            model.push_back({f, order++, n});
        } else if (op == 1 && n->openSlot != kNodeNotOpen) {
            n->f = f;
            // A requeue gets a fresh number, like a new push, so among equal f the node now comes
            // after every node queued before it.
            open.Requeue(n);
            auto it = std::find_if(model.begin(), model.end(), [&](const Item& i) { return i.node == n; });
            *it = {f, order++, n};
        } else if (op == 2 && !model.empty()) {
            auto it = best();
            // PopBest must return the model's choice and also mark that node as not open.
            ASSERT_EQ(open.PopBest(), it->node) << "step " << step;
            EXPECT_EQ(it->node->openSlot, kNodeNotOpen);
            model.erase(it);
        }
        ASSERT_EQ(open.Size(), model.size());
    }
    // Clear returns how many were still queued and marks each of them as not open.
    EXPECT_EQ(open.Clear(), model.size());
    for (const Item& i : model) EXPECT_EQ(i.node->openSlot, kNodeNotOpen);
}

TEST(OpenListOrder, BestIsSmallestFThenFirstQueued) { RunOpenListModel(0, 1); }

// Starting 3000 numbers below the top makes the list run out of numbers early, and the model must
// still match after that.
TEST(OpenListOrder, RunningOutOfQueueNumbersKeepsTheOrder) {
    RunOpenListModel(UINT32_MAX - 3000, 2);  // renumbers within the first steps
}

}  // namespace

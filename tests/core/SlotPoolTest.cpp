#include "core/SlotPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// 48-byte slots (the XML node's size), eight to a block so that the tests cross blocks often.
using CTestSlotPool = CSlotPool<48, 8, 8>;

// Every live slot is its own, aligned, and keeps what was written into it while it was held.
void ExpectDistinctAndIntact(const std::vector<void*>& live)
{
    std::set<void*> seen;
    for (std::size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(seen.insert(live[i]).second) << "slot handed out twice: " << live[i];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(live[i]) % 8, 0u);
        unsigned char expected[48];
        std::memset(expected, int(reinterpret_cast<std::uintptr_t>(live[i]) & 0xFF), sizeof expected);
        EXPECT_EQ(std::memcmp(live[i], expected, sizeof expected), 0) << "slot overwritten while held";
    }
}

void Fill(void* slot)
{
    std::memset(slot, int(reinterpret_cast<std::uintptr_t>(slot) & 0xFF), 48);
}

} // namespace

// Slots freed one by one or in batches, in any order, serve the next takers before any new block
// is added, and a slot is never handed out while it is held.
TEST(SlotPoolTest, FreedSlotsAreReusedBeforeNewBlocks)
{
    struct CRow
    {
        const char* name;
        bool giveInBatches;
        bool shuffled;
        bool takeInBatches;
    };
    const CRow rows[] = {{"one by one, in order", false, false, false},
                         {"batches, in order", true, false, true},
                         {"one by one, shuffled, taken in batches", false, true, true},
                         {"batches, shuffled, taken one by one", true, true, false}};
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.name);
        CTestSlotPool pool;
        std::mt19937 random(7);
        std::vector<void*> live;
        const auto take = [&](std::size_t n) {
            std::vector<void*> got(n);
            if (row.takeInBatches) {
                pool.TakeMany(got.data(), n);
            } else {
                for (void*& slot : got)
                    slot = pool.Take();
            }
            for (void* slot : got) {
                Fill(slot);
                live.push_back(slot);
            }
        };
        const auto give = [&](std::size_t n) {
            if (row.shuffled)
                std::shuffle(live.begin(), live.end(), random);
            std::vector<void*> gone(live.end() - std::ptrdiff_t(n), live.end());
            live.resize(live.size() - n);
            if (row.giveInBatches) {
                pool.GiveMany(gone.data(), gone.size());
            } else {
                for (void* slot : gone)
                    pool.Give(slot);
            }
        };
        take(100); // 13 blocks of 8
        ExpectDistinctAndIntact(live);
        give(70);
        take(70);
        ExpectDistinctAndIntact(live);
        give(99);
        take(37);
        give(20);
        take(83);
        ExpectDistinctAndIntact(live);
        EXPECT_EQ(live.size(), 101u);
        EXPECT_EQ(pool.BlockCount(), 13u); // the 101st slot is the first that needed no reuse: 13 blocks hold 104
        give(live.size());
        take(104);
        ExpectDistinctAndIntact(live);
        EXPECT_EQ(pool.BlockCount(), 13u);
    }
}

// Threads taking and giving back at once never share a slot.
TEST(SlotPoolTest, ThreadsNeverShareASlot)
{
    CTestSlotPool pool;
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<void*> held;
            for (int round = 0; round < 2000; ++round) {
                void* batch[5];
                pool.TakeMany(batch, 5);
                for (void* slot : batch) {
                    std::memset(slot, t + 1, 48);
                    held.push_back(slot);
                }
                if (held.size() > 40) {
                    for (void* slot : held)
                        for (int i = 0; i < 48; ++i)
                            if (static_cast<unsigned char*>(slot)[i] != t + 1)
                                ++failures[std::size_t(t)];
                    pool.GiveMany(held.data(), held.size() / 2);
                    held.erase(held.begin(), held.begin() + std::ptrdiff_t(held.size() / 2));
                    pool.Give(held.back());
                    held.pop_back();
                }
            }
            pool.GiveMany(held.data(), held.size());
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[std::size_t(t)], 0) << "thread " << t;
}

// Once every slot of a tree has come back, in whatever order, the next takers get the blocks'
// slots in address order again (a tree made after another is laid out in order in memory), and
// the blocks are the same ones.
TEST(SlotPoolTest, EmptiedBlocksStartAgainInOrder)
{
    CTestSlotPool pool;
    std::vector<void*> first(40);
    pool.TakeMany(first.data(), first.size());
    std::vector<void*> shuffled = first;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    pool.GiveMany(shuffled.data(), 17);
    for (std::size_t i = 17; i < shuffled.size(); ++i)
        pool.Give(shuffled[i]);
    std::vector<void*> second(40);
    pool.TakeMany(second.data(), 24);
    for (std::size_t i = 24; i < second.size(); ++i)
        second[i] = pool.Take();
    EXPECT_EQ(pool.BlockCount(), 5u);
    // Within each block of eight the slots come one after the other.
    std::size_t runs = 1;
    for (std::size_t i = 1; i < second.size(); ++i)
        if (static_cast<unsigned char*>(second[i]) != static_cast<unsigned char*>(second[i - 1]) + 48)
            ++runs;
    EXPECT_EQ(runs, 5u);
    std::vector<void*> a = first, b = second;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

#pragma once

// Fixed-size slots carved from large blocks, for objects made and freed by the hundred thousand
// (the XML tree's nodes): no allocator header or rounding per object, and a freed slot serves the
// next one. The blocks stay with the pool until it is destroyed. One lock guards it, so slots may
// be taken and given back on any thread.

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

template <std::size_t SlotSize, std::size_t SlotAlign, std::size_t SlotsPerBlock = 1024>
class CSlotPool
{
public:
    CSlotPool() = default;
    CSlotPool(const CSlotPool&) = delete;
    CSlotPool& operator=(const CSlotPool&) = delete;
    ~CSlotPool()
    {
        for (CSlot* block : m_blocks)
            std::free(block);
    }

    void* Take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return TakeLocked();
    }

    // n slots at once (one lock); on failure none is taken.
    void TakeMany(void** taken, std::size_t n)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < n; ++i) {
            try {
                taken[i] = TakeLocked();
            } catch (...) {
                for (std::size_t j = i; j-- > 0;)
                    GiveLocked(taken[j]);
                throw;
            }
        }
    }

    void GiveMany(void* const* given, std::size_t n) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < n; ++i)
            GiveLocked(given[i]);
    }

    void Give(void* slot) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        GiveLocked(slot);
    }

    std::size_t BlockCount() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

private:
    // Freed slots are kept in groups: a group's first slot holds the next group and the addresses
    // of a few more free slots. Taking slots then follows one pointer per group instead of one per
    // slot: for slots freed a while ago each of those is a cache miss, and they come one after the
    // other.
    struct CGroup;
    static constexpr std::size_t kGroupItems = (SlotSize - sizeof(CGroup*) - sizeof(std::size_t)) / sizeof(void*);
    struct CGroup
    {
        CGroup* next;
        std::size_t count;
        void* items[kGroupItems];
    };
    union CSlot {
        CGroup group;
        alignas(SlotAlign) unsigned char bytes[SlotSize];
    };
    static_assert(SlotSize >= sizeof(CGroup*) + sizeof(std::size_t) + sizeof(void*),
                  "a slot holds a group header and at least one address");
    static_assert(SlotAlign <= alignof(std::max_align_t), "blocks come from malloc");

    void* TakeLocked()
    {
        if (CGroup* group = m_free) {
            if (group->count > 0)
                return group->items[--group->count];
            m_free = group->next;
            return group;
        }
        if (m_unused == m_blockEnd)
            AddBlock();
        return m_unused++;
    }

    void GiveLocked(void* slot) noexcept
    {
        if (m_free && m_free->count < kGroupItems) {
            m_free->items[m_free->count++] = slot;
            return;
        }
        auto* group = static_cast<CGroup*>(slot);
        group->next = m_free;
        group->count = 0;
        m_free = group;
    }

    // A new block is used from its start as slots are taken: pages never used are never touched.
    void AddBlock()
    {
        auto* block = static_cast<CSlot*>(std::malloc(SlotsPerBlock * sizeof(CSlot)));
        if (!block)
            throw std::bad_alloc();
        try {
            m_blocks.push_back(block);
        } catch (...) {
            std::free(block);
            throw;
        }
        m_unused = block;
        m_blockEnd = block + SlotsPerBlock;
    }

    mutable std::mutex m_mutex;
    CGroup* m_free = nullptr; // groups of freed slots
    CSlot* m_unused = nullptr; // the never used rest of the newest block
    CSlot* m_blockEnd = nullptr;
    std::vector<CSlot*> m_blocks;
};

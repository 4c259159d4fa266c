#pragma once

// Fixed-size slots carved from large blocks, for objects made and freed by the hundred thousand
// (the XML tree's nodes): no allocator header or rounding per object, and a freed slot serves the
// next one. The blocks stay with the pool until it is destroyed. One lock guards it, so slots may
// be taken and given back on any thread.
//
// Each block counts its slots in use and keeps its own list of freed ones; a block is found from a
// slot's address (blocks are aligned to their size). Slots are taken from one block at a time: its
// never used rest first, then its freed slots; then from another block with free slots, then from
// a block emptied altogether, then from a new block. A block whose last slot comes back starts
// again from its beginning, so that after a whole tree is freed the next one is laid out in order
// in memory instead of following a chain of scattered freed slots.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

// Bytes at the start of each block kept for its header: a block of B bytes (a power of two) holds
// (B - kSlotPoolHeaderBytes) / SlotSize slots without waste.
inline constexpr std::size_t kSlotPoolHeaderBytes = 64;

template <std::size_t SlotSize, std::size_t SlotAlign, std::size_t SlotsPerBlock = 1024>
class CSlotPool
{
public:
    CSlotPool() = default;
    CSlotPool(const CSlotPool&) = delete;
    CSlotPool& operator=(const CSlotPool&) = delete;
    ~CSlotPool()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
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
        std::size_t i = 0;
        while (i < n) {
            // A run from the current block's never used rest, its header written once.
            CBlock* block = m_current;
            if (block && block->fresh < SlotsPerBlock) {
                const std::size_t room = SlotsPerBlock - block->fresh;
                const std::size_t k = n - i < room ? n - i : room;
                unsigned char* slot = SlotAt(block, block->fresh);
                for (std::size_t j = 0; j < k; ++j, slot += SlotSize)
                    taken[i + j] = slot;
                block->fresh += std::uint32_t(k);
                block->live += std::uint32_t(k);
                i += k;
                continue;
            }
            try {
                taken[i] = TakeLocked();
            } catch (...) {
                for (std::size_t j = i; j-- > 0;)
                    GiveLocked(taken[j]);
                throw;
            }
            ++i;
        }
    }

    // Slots of one block given one after the other are counted back into it at once.
    void GiveMany(void* const* given, std::size_t n) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t i = 0;
        while (i < n) {
            CBlock* block = BlockOf(given[i]);
            void* free = block->free;
            std::uint32_t count = 0;
            do {
                *static_cast<void**>(given[i]) = free;
                free = given[i];
                ++count;
                ++i;
            } while (i < n && BlockOf(given[i]) == block);
            block->free = free;
            Returned(block, count);
        }
    }

    void Give(void* slot) noexcept
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        GiveLocked(slot);
    }

    // The blocks taken into use so far.
    std::size_t BlockCount() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_blockCount;
    }

private:
    enum class EList : std::uint8_t { None, Partial, Empty };
    struct CBlock
    {
        CBlock* prev;
        CBlock* next;
        void* free;          // freed slots, each holding the next
        std::uint32_t live;  // slots in use
        std::uint32_t fresh; // slots from here on never used since the block (re)started
        EList list;          // the list the block is in; None: full, or the current block
    };
    static constexpr std::size_t kHeaderBytes = kSlotPoolHeaderBytes;
    static constexpr std::size_t BlockBytesFor(std::size_t needed)
    {
        std::size_t bytes = 64;
        while (bytes < needed)
            bytes *= 2;
        return bytes;
    }
    static constexpr std::size_t kBlockBytes = BlockBytesFor(kHeaderBytes + SlotsPerBlock * SlotSize);
    static_assert(sizeof(CBlock) <= kHeaderBytes, "the block header fits its room");
    static_assert(SlotAlign <= kHeaderBytes && kHeaderBytes % SlotAlign == 0 && SlotSize % SlotAlign == 0,
                  "slots keep their alignment");
    static_assert(SlotSize >= sizeof(void*) && SlotsPerBlock > 0 && SlotsPerBlock < (std::size_t(1) << 31),
                  "a slot holds a pointer");

    static CBlock* BlockOf(void* slot)
    {
        return reinterpret_cast<CBlock*>(reinterpret_cast<std::uintptr_t>(slot) & ~std::uintptr_t(kBlockBytes - 1));
    }
    static unsigned char* SlotAt(CBlock* block, std::size_t index)
    {
        return reinterpret_cast<unsigned char*>(block) + kHeaderBytes + index * SlotSize;
    }
    static void Restart(CBlock* block)
    {
        block->free = nullptr;
        block->fresh = 0;
    }

    void Push(CBlock*& head, CBlock* block, EList list) noexcept
    {
        block->prev = nullptr;
        block->next = head;
        if (head)
            head->prev = block;
        head = block;
        block->list = list;
    }
    void Unlink(CBlock* block) noexcept
    {
        CBlock*& head = block->list == EList::Partial ? m_partial : m_empty;
        if (block->prev)
            block->prev->next = block->next;
        else
            head = block->next;
        if (block->next)
            block->next->prev = block->prev;
        block->list = EList::None;
    }

    void* TakeLocked()
    {
        if (!m_current || (m_current->fresh == SlotsPerBlock && !m_current->free)) {
            // The current block is full: the next one with room becomes current.
            CBlock* block = m_partial ? m_partial : m_empty;
            if (block)
                Unlink(block);
            else
                block = NewBlock();
            m_current = block;
        }
        return TakeFrom(m_current);
    }

    // A slot of a block with room: its never used rest first, then its freed slots.
    static void* TakeFrom(CBlock* block) noexcept
    {
        ++block->live;
        if (block->fresh < SlotsPerBlock)
            return SlotAt(block, block->fresh++);
        void* slot = block->free;
        block->free = *static_cast<void**>(slot);
        return slot;
    }

    void GiveLocked(void* slot) noexcept
    {
        CBlock* block = BlockOf(slot);
        *static_cast<void**>(slot) = block->free;
        block->free = slot;
        Returned(block, 1);
    }

    // count slots went back on the block's free list.
    void Returned(CBlock* block, std::uint32_t count) noexcept
    {
        block->live -= count;
        if (block->live == 0) {
            Restart(block);
            if (block == m_current)
                return;
            if (block->list == EList::Partial)
                Unlink(block);
            Push(m_empty, block, EList::Empty);
            return;
        }
        if (block->list == EList::None && block != m_current)
            Push(m_partial, block, EList::Partial);
    }

    // Blocks are cut from chunks of several, one allocation each: an aligned allocation costs the
    // allocator a page of its own beside it, once per chunk instead of once per block. A block of a
    // chunk is touched only when it is taken into use.
    static constexpr std::size_t kChunkBlocks = 16;
    CBlock* NewBlock()
    {
        if (m_chunkNext == m_chunkEnd) {
            void* memory = std::aligned_alloc(kBlockBytes, kChunkBlocks * kBlockBytes);
            if (!memory)
                throw std::bad_alloc();
            try {
                m_chunks.push_back(memory);
            } catch (...) {
                std::free(memory);
                throw;
            }
            m_chunkNext = static_cast<unsigned char*>(memory);
            m_chunkEnd = m_chunkNext + kChunkBlocks * kBlockBytes;
        }
        auto* block = reinterpret_cast<CBlock*>(m_chunkNext);
        m_chunkNext += kBlockBytes;
        ++m_blockCount;
        block->prev = block->next = nullptr;
        block->live = 0;
        block->list = EList::None;
        Restart(block);
        return block;
    }

    mutable std::mutex m_mutex;
    CBlock* m_current = nullptr; // slots are taken from this block while it has room
    CBlock* m_partial = nullptr; // blocks with slots both in use and free
    CBlock* m_empty = nullptr;   // blocks with no slot in use
    unsigned char* m_chunkNext = nullptr; // blocks of the newest chunk not yet taken into use
    unsigned char* m_chunkEnd = nullptr;
    std::size_t m_blockCount = 0;
    std::vector<void*> m_chunks;
};

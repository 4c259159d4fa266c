/*
 * Stores UTF-16 text in large chunks and keeps a reading position in the current one. Writers
 * either call Append or use reserve, WritePointer and Commit in that order; the reading methods
 * work from m_pos and look at the current chunk alone. A chunk's used count separates written text
 * from free slots. The position is -1 before any text, and most readers treat that as 0.
 */
#include "searchengine/ConvToXML/MemoryStorage.h"

#include <algorithm>
#include <cstring>

namespace ConvToXML2 {

MemoryStorage::MemoryStorage() = default;

MemoryStorage::~MemoryStorage() = default;

bool MemoryStorage::Reset()
{
    Clear();
    return true;
}

// The first chunk keeps its buffer for reuse, while the others are freed along with any pointers
// into them. With no current chunk, reads find nothing until the next reserve or Append.
void MemoryStorage::Clear()
{
    if (m_chunks.size() > 1)
        m_chunks.erase(m_chunks.begin() + 1, m_chunks.end());
    if (!m_chunks.empty())
        m_chunks.front()->used = 0;
    m_current = nullptr;
    m_pos = -1;
}

std::int64_t MemoryStorage::RoundedSize(std::int64_t n)
{
    if (n < 0)
        n = 0;
    // Rounds up to a multiple of 65,536 that is greater than n: 0 and 65,535 give 65,536, while
    // 65,536 gives 131,072. At least one slot beyond n is thus left.
    return (n | 0xFFFF) + 1;
}

void MemoryStorage::reserve(std::int64_t n)
{
    const std::int64_t r = RoundedSize(n);
    Chunk* chosen = nullptr;
    for (const auto& chunk : m_chunks) {
        // The first chunk with room for the rounded size wins, not one with room for n alone. A
        // 65,536-slot chunk holding a single character is passed over even when n is 10.
        if (chunk->capacity >= chunk->used + r) {
            chosen = chunk.get();
            break;
        }
    }
    if (!chosen) {
        // A fresh buffer: a chunk's buffer is never reallocated, so written text never moves.
        auto buffer = std::make_unique<char16_t[]>(static_cast<std::size_t>(r));
        // A sole, empty chunk gets the larger buffer in place, instead of staying behind unused.
        if (m_chunks.size() == 1 && m_chunks.front()->used == 0) {
            chosen = m_chunks.front().get();
        } else {
            // New chunks go to the front, so index 0 is the newest. The list holds pointers, so
            // the insertion does not move the Chunk objects themselves.
            m_chunks.insert(m_chunks.begin(), std::make_unique<Chunk>());
            chosen = m_chunks.front().get();
        }
        chosen->buffer = std::move(buffer);
        chosen->capacity = r;
        chosen->used = 0;
    }
    m_current = chosen;
    // Points at the last written character, or is -1 when the chunk is empty.
    m_pos = chosen->used - 1;
}

char16_t* MemoryStorage::WritePointer()
{
    return m_current ? m_current->buffer.get() + m_current->used : nullptr;
}

std::int64_t MemoryStorage::Room() const
{
    return m_current ? m_current->capacity - m_current->used : 0;
}

std::int64_t MemoryStorage::WrittenCount() const
{
    return m_current ? m_current->used : 0;
}

// Counts text already placed at WritePointer; a count beyond Room is refused and changes nothing.
bool MemoryStorage::Commit(std::int64_t count)
{
    if (count < 0 || count > Room())
        return false;
    m_current->used += count;
    return true;
}

bool MemoryStorage::Truncate(std::int64_t used)
{
    if (!m_current || used < 0 || used > m_current->used)
        return false;
    m_current->used = used;
    // Keeps the position inside the remaining text: cutting 10 characters to 4 moves position 9 to
    // 3, and cutting to 0 gives -1.
    if (m_pos >= used)
        m_pos = used - 1;
    return true;
}

const char16_t* MemoryStorage::Append(const char16_t* text, std::int64_t count)
{
    if (count < 0)
        count = 0;
    // Text that does not fit goes whole into another chunk, so it is never split and the returned
    // pointer covers all of it. No terminator is added.
    if (!m_current || Room() < count) {
        const std::int64_t keep = m_pos;
        Chunk* before = m_current;
        reserve(count);
        // The chunk stays the same when an empty one merely got a larger buffer; the position from
        // before reserve is then restored.
        if (m_current == before)
            m_pos = keep;
    }
    char16_t* at = WritePointer();
    if (count > 0)
        std::memcpy(at, text, static_cast<std::size_t>(count) * sizeof(char16_t));
    m_current->used += count;
    return at;
}

const char16_t* MemoryStorage::Position() const
{
    if (!m_current || m_pos < 0)
        return nullptr;
    return m_current->buffer.get() + m_pos;
}

char16_t MemoryStorage::CharAt(std::int64_t offset) const
{
    if (!m_current)
        return 0;
    // A position of -1 counts as 0. Offsets outside the written text give 0, so a stored zero
    // character looks the same.
    const std::int64_t at = std::max<std::int64_t>(m_pos, 0) + offset;
    if (at < 0 || at >= m_current->used)
        return 0;
    return m_current->buffer[static_cast<std::size_t>(at)];
}

bool MemoryStorage::Advance(std::int64_t count)
{
    if (!m_current)
        return count == 0;
    const std::int64_t start = std::max<std::int64_t>(m_pos, 0);
    // Stops at the end of the written text: from 8 with 10 written, a count of 5 moves to 10 and
    // returns false.
    const std::int64_t target = std::min(start + count, m_current->used);
    m_pos = std::max<std::int64_t>(target, 0);
    return target == start + count;
}

bool MemoryStorage::FindChar(char16_t c)
{
    if (!m_current)
        return false;
    // Only the written text is searched: the slots after it hold text of an earlier use.
    const char16_t* buffer = m_current->buffer.get();
    for (std::int64_t i = std::max<std::int64_t>(m_pos, 0); i < m_current->used; ++i) {
        const char16_t at = buffer[i];
        // Compared before the line-end test, so a line break can itself be searched for. When the
        // search fails, the position stays where it was.
        if (at == c) {
            m_pos = i;
            return true;
        }
        if (at == u'\n' || at == u'\r' || at == 0)
            return false;
    }
    return false;
}

bool MemoryStorage::SetPosition(const char16_t* p)
{
    if (!m_current || !p)
        return false;
    const char16_t* begin = m_current->buffer.get();
    // Accepts any slot of the buffer, also beyond the written text; CharAt, MatchAt and FindChar
    // still check against the used count.
    if (p < begin || p > begin + m_current->capacity - 1)
        return false;
    m_pos = p - begin;
    return true;
}

bool MemoryStorage::MatchAt(const char16_t* text, std::int64_t offset, std::int64_t count) const
{
    if (!m_current || !text || count < 0)
        return false;
    const std::int64_t at = std::max<std::int64_t>(m_pos, 0) + offset;
    // A match may not run past the written text, so leftover characters there are not compared.
    if (at < 0 || at + count > m_current->used)
        return false;
    return std::memcmp(m_current->buffer.get() + at, text, static_cast<std::size_t>(count) * sizeof(char16_t)) == 0;
}

const MemoryStorage::Chunk* MemoryStorage::ChunkAt(int index) const
{
    if (index < 0 || index >= ChunkCount())
        return nullptr;
    return m_chunks[static_cast<std::size_t>(index)].get();
}

} // namespace ConvToXML2

#pragma once
// The indexer's text buffer: a growable UTF-16 text made of chunks. A chunk's buffer never
// moves once made, so pointers into written text stay valid until Clear or destruction. The
// buffer has a read position (the cursor of the readers) inside its current chunk.

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ConvToXML2 {

class MemoryStorage
{
public:
    struct Chunk
    {
        std::unique_ptr<char16_t[]> buffer;
        std::int64_t used = 0;     // characters written
        std::int64_t capacity = 0; // characters
    };

    // No chunk, user value 0, no positions.
    MemoryStorage();
    virtual ~MemoryStorage();
    MemoryStorage(const MemoryStorage&) = delete;
    MemoryStorage& operator=(const MemoryStorage&) = delete;

    // Clear, then true.
    virtual bool Reset();
    virtual void SetUserValue(int value) { m_userValue = value; }
    virtual int GetUserValue() const { return m_userValue; }
    // Frees every chunk but the first, empties the first (its buffer stays), clears the
    // positions and leaves no current chunk.
    virtual void Clear();

    // Makes the current chunk one with room for n rounded up to the next multiple of 65,536
    // above n. Chunks are searched from the front; when none has room a new one is put at the
    // front (an only, empty chunk is reused). The read position becomes the last written
    // character of the current chunk. Throws std::bad_alloc when memory is short.
    void reserve(std::int64_t n);
    // The rounded size reserve uses.
    static std::int64_t RoundedSize(std::int64_t n);

    // Writes the text at the write pointer of the current chunk, reserving first when it has
    // no room; returns the first written character (stable until Clear). The read position
    // does not move.
    const char16_t* Append(const char16_t* text, std::int64_t count);
    const char16_t* Append(const QString& text)
    {
        return Append(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    }
    // The slot after the last written character of the current chunk; null without one.
    char16_t* WritePointer();
    // Free slots of the current chunk (0 without one).
    std::int64_t Room() const;
    // Marks count more slots of the current chunk as written (at most Room()); false beyond.
    bool Commit(std::int64_t count);
    // Forgets the written text of the current chunk from index used on (a dropped line); false
    // when used lies outside 0..written count. The read position stays inside the written text.
    bool Truncate(std::int64_t used);

    // True when the character occurs from the read position on, up to the end of the written
    // text, and moves the read position onto it. The search stops at a line end (LF, CR or
    // NUL) unless that is the character sought. False leaves the position unchanged.
    bool FindChar(char16_t c);
    // True and the read position is moved when p lies between the start of the current chunk's
    // buffer and its last slot; false otherwise.
    bool SetPosition(const char16_t* p);
    // The read position; null when it stands before the buffer or there is no chunk.
    const char16_t* Position() const;
    // The character at read position + offset inside the written text; 0 (a line end) outside.
    char16_t CharAt(std::int64_t offset = 0) const;
    // Moves the read position by count, at most to the end of the written text; false when it
    // could not move the whole count.
    bool Advance(std::int64_t count);
    // True when the count characters at read position + offset lie inside the written text and
    // equal the first count characters of text.
    bool MatchAt(const char16_t* text, std::int64_t offset, std::int64_t count) const;
    // Read position as an index into the current chunk (-1 before the buffer).
    std::int64_t PositionIndex() const { return m_pos; }
    // Written characters of the current chunk (0 without one).
    std::int64_t WrittenCount() const;

    int ChunkCount() const { return static_cast<int>(m_chunks.size()); }
    // The chunk at an index in list order; null when out of range.
    const Chunk* ChunkAt(int index) const;
    const Chunk* CurrentChunk() const { return m_current; }
    // The lock kept for the storage's user; the storage itself never takes it.
    std::mutex& Lock() { return m_lock; }

private:
    std::vector<std::unique_ptr<Chunk>> m_chunks; // list order, front first
    Chunk* m_current = nullptr;
    std::int64_t m_pos = -1; // read position in the current chunk, -1 before the buffer
    int m_userValue = 0;
    QString m_text1;
    QString m_text2;
    std::mutex m_lock;
};

} // namespace ConvToXML2

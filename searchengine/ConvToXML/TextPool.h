#pragma once
// A pool of UTF-16 text in chunks of 1,000,000 characters. Texts taken from it stay valid until
// the next Reset; a chunk never moves.

#include <cstdint>
#include <memory>
#include <vector>

namespace ConvToXML2 {

class TextPool
{
public:
    static constexpr std::int64_t kChunkSize = 1000000;

    // n characters from the current chunk (a new chunk when they do not fit); null for n above
    // the chunk size or below 0.
    char16_t* Allocate(std::int64_t n);
    // Frees every chunk and adds a fresh one.
    void Reset();
    int ChunkCount() const { return static_cast<int>(m_chunks.size()); }

private:
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    std::int64_t m_used = 0;
};

} // namespace ConvToXML2

#include "searchengine/ConvToXML/TextPool.h"

namespace ConvToXML2 {

char16_t* TextPool::Allocate(std::int64_t n)
{
    if (n < 0 || n > kChunkSize)
        return nullptr;
    if (m_chunks.empty() || m_used + n > kChunkSize) {
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(kChunkSize)));
        m_used = 0;
    }
    char16_t* at = m_chunks.back().get() + m_used;
    m_used += n;
    return at;
}

void TextPool::Reset()
{
    // The first chunk is kept as the fresh one: texts of the pool are never read after a reset,
    // and a document does not pay for a new 2 MB chunk.
    if (m_chunks.empty())
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(kChunkSize)));
    else
        m_chunks.resize(1);
    m_used = 0;
}

} // namespace ConvToXML2

#include "document/PageBackgrounds.h"

void PageBackgrounds::SetMeta(int slot, const QByteArray& bytes)
{
    if (slot < 0 || slot > 2)
        return;
    m_Meta[slot] = bytes;
    m_Size[slot] = std::int32_t(bytes.size());
    m_Cache[slot].reset();
}

void PageBackgrounds::DropCaches()
{
    for (auto& cache : m_Cache)
        cache.reset();
}

void PageBackgrounds::Clear()
{
    Free();
    m_Size = {0, 0, 0};
}

void PageBackgrounds::Free()
{
    for (auto& meta : m_Meta)
        meta.clear();
    DropCaches();
}

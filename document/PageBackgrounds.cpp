/*
 * Keeps three parallel slots of metafile bytes, byte sizes and cached drawings in step, and moves
 * the bytes to and from a page's numbered archive entries. Reading goes through SetMeta, so a
 * loaded picture replaces bytes, size and cache together.
 */
#include "document/PageBackgrounds.h"

#include "platform/ZipArchive.h"

#include <QString>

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
    // Free leaves m_Size as it was, so the sizes are zeroed here.
    Free();
    m_Size = {0, 0, 0};
}

void PageBackgrounds::Free()
{
    for (auto& meta : m_Meta)
        meta.clear();
    DropCaches();
}

QString PageBackgrounds::EntryName(int slot, int index)
{
    static const char* const kBackgroundEntryFormats[3] = {"Page%1.emf", "Header%1.emf", "Footer%1.emf"};
    // Padded to two digits: slot 1 with index 3 gives "Header03.emf".
    return QString::fromLatin1(kBackgroundEntryFormats[slot])
        .arg(index, 2, 10, QLatin1Char('0'));
}

void PageBackgrounds::WriteToArchive(CZipWriter& archive, int index) const
{
    for (int slot = 0; slot < 3; ++slot)
        if (HasMeta(slot))
            archive.Add(EntryName(slot, index), m_Meta[slot]);
}

void PageBackgrounds::ReadFromArchive(CZipArchive& archive, int index)
{
    for (int slot = 0; slot < 3; ++slot) {
        const int entry = archive.FindFile(EntryName(slot, index));
        if (entry < 0)
            continue;
        QByteArray bytes;
        archive.ExtractToMemory(entry, bytes);
        SetMeta(slot, bytes);
    }
}

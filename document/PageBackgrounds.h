#pragma once

// The background pictures of one designer page: page background, header and footer, each an
// enhanced metafile kept as its bytes, with one cached drawing per slot. Owned by the
// document, shared by every copy of the page.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <memory>

class CZipArchive;
class CZipWriter;

// A cached drawing of one metafile (deleted through its virtual destructor).
class CCachedDrawing
{
public:
    virtual ~CCachedDrawing() = default;
};

struct PageBackgrounds
{
    enum Slot : int { kPage = 0, kHeader = 1, kFooter = 2 };

    // The metafiles; empty = none.
    std::array<QByteArray, 3> m_Meta;
    // Their cached drawings; null = not drawn yet.
    std::array<std::unique_ptr<CCachedDrawing>, 3> m_Cache;
    // Byte sizes ("MetaLen" of the page definition).
    std::array<std::int32_t, 3> m_Size{0, 0, 0};

    // Replaces the slot's metafile; its size becomes the byte count and its cache is dropped.
    void SetMeta(int slot, const QByteArray& bytes);
    // True when the slot holds a metafile.
    bool HasMeta(int slot) const { return slot >= 0 && slot < 3 && !m_Meta[slot].isEmpty(); }
    // Drops the three cached drawings.
    void DropCaches();
    // Zeroes the record.
    void Clear();
    // Deletes the metafiles and the cached drawings.
    void Free();
    // Adds "Page%02d.emf", "Header%02d.emf", "Footer%02d.emf" (index) for the slots that hold one.
    void WriteToArchive(CZipWriter& archive, int index) const;
    // Reads the three entries that exist (a missing one leaves its slot as it was); the slot's
    // cache is dropped. Throws CZipException for a damaged entry.
    void ReadFromArchive(CZipArchive& archive, int index);
    // The entry name of a slot for a page index.
    static QString EntryName(int slot, int index);
};

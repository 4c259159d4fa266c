#pragma once
// Text pieces and the growable list that holds them (a text list of the index record).

#include "core/KvrException.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ConvToXML2 {

// A pointer to UTF-16 text and a signed length: n >= 0 is n characters that end a unit, -n is
// n characters continued by the next piece of the same list. The text is not owned.
struct TextPiece
{
    const char16_t* text = nullptr;
    std::int32_t length = 0;

    std::int32_t Count() const { return length < 0 ? -length : length; }
    bool Continues() const { return length < 0; }
};

// Lines of the out-of-range error: element access, and the blank-tail trim.
constexpr int kItemArrayAccessLine = 59;
constexpr int kItemArrayTrimLine = 69;

// A growable array in insertion order. Access outside 0..count-1 throws PremiumException
// "TSimpleArray: Out of range".
template <typename T>
class TSimpleArray
{
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    void Add(const T& item) { m_items.push_back(item); }
    void Clear() { m_items.clear(); }
    // Removes the last element; nothing on an empty array.
    void RemoveLast()
    {
        if (!m_items.empty())
            m_items.pop_back();
    }
    T& At(int index, int line = kItemArrayAccessLine)
    {
        Check(index, line);
        return m_items[static_cast<std::size_t>(index)];
    }
    const T& At(int index, int line = kItemArrayAccessLine) const
    {
        Check(index, line);
        return m_items[static_cast<std::size_t>(index)];
    }
    T& operator[](int index) { return At(index); }
    const T& operator[](int index) const { return At(index); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void Check(int index, int line) const
    {
        if (index < 0 || index >= GetCount())
            throw PremiumException(QStringLiteral("TSimpleArray: Out of range"),
                                   QStringLiteral("d:\\project\\searchengine\\indexreader\\itemarray"), line);
    }

    std::vector<T> m_items;
};

using TextList = TSimpleArray<TextPiece>;

} // namespace ConvToXML2

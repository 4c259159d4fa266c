#pragma once
// The small objects the indexer handler owns while it reads a document: the position record
// that makes the position tokens put into the indexed text, the reference builder of "@N"
// markers, the subject map and the cross-reference map with its link classifier, and the number
// contraction of the analyzer.

#include "searchengine/ConvToXML/TextPool.h"
#include "searchengine/IndexReader/ItemArray.h"

#include <QString>
#include <QStringView>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ConvToXML2 {

// The position of the current line: section, kind, number, sequence and level texts.
struct PositionEntry
{
    QString section;
    QString kind;
    QString number;
    QString sequenceText;
    QString levelText;
    bool sequenceFlag = false;
    bool secondFlag = false;
};

// The position record: the current entry, a stack of saved entries and the pool of the tokens.
class PositionRecord
{
public:
    PositionRecord();

    // Section = text; kind and number emptied.
    void SetSection(QStringView text);
    // Kind = text when section and text are not empty, else empty; number emptied.
    void SetKind(QStringView text);
    // Number = decimal n when section and kind are not empty.
    void SetNumber(int n);
    void SetLevel(int n);
    void ClearLevel();
    void ResetSequence() { m_sequence = -1; }
    void SetSequenceFlag(bool flag);
    void NextSequence();
    void Push();
    // The top entry becomes current and leaves the stack; nothing on an empty stack.
    void Pop();

    // " QWE_<section>[_<kind>[_<number>]][_f[_<sequence>]][_L<level>] " from the pool, or the
    // separator when the switch is off or the section is empty. An empty piece when the pool
    // has no room.
    TextPiece PositionToken();
    // " QWE_K<n> " and " QWE_0_999_<n> " (negative lengths); the counter is raised.
    TextPiece KToken();
    TextPiece RangeToken();
    // The piece " QWE " of length -5.
    static TextPiece Separator();
    // Pool reset, section, kind, number and level emptied, stack emptied, counters back.
    void Reset();

    const PositionEntry& Current() const { return m_current; }
    int Sequence() const { return m_sequence; }

    bool m_bSolrMode = false;

private:
    TextPiece CounterToken(QStringView middle, int& counter);

    std::deque<PositionEntry> m_stack;
    PositionEntry m_current;
    TextPool m_pool;
    int m_sequence = -1;
    int m_kCounter = 0;
    int m_rangeCounter = 0;
};

// The reference builder of "@N" markers.
class NormRef
{
public:
    void SetLetters(QStringView replacing, QStringView accumulating, QStringView resetting);
    // Reads the letter items of the text after "@N" (stops at '~', the text's end, a letter
    // without "(" and an item without ")"); the "L" text becomes "L(<section>)".
    void ReadItems(QStringView text, QStringView section);
    // Letter sets kept; collected reference, result and "L" text emptied.
    void ClearResult();
    void Clear();
    const QString& Result() const { return m_result; }
    const QString& LText() const { return m_lText; }
    // The result followed by the "L" text.
    QString ReferenceText() const { return m_result + m_lText; }

private:
    QString m_replacing;
    QString m_accumulating;
    QString m_resetting;
    QString m_collected;
    QString m_result;
    QString m_lText;
};

// Key to an ordered set of values, flattened into "key#value#value" pieces.
class SubjectMap
{
public:
    void Add(const QString& key, const QString& value);
    // Appends one piece (positive length) per key; 0, or -1 when the list cannot grow.
    int Flatten(TextList& list);
    void Clear();
    bool IsEmpty() const { return m_map.empty(); }

private:
    std::map<QString, std::set<QString>> m_map;
    std::vector<char16_t> m_buffer;
};

// Answers whether a file extension is known (the anchor test of the cross-reference map).
class ICrossrefLookup
{
public:
    virtual ~ICrossrefLookup() = default;
    virtual bool IsKnownExtension(int context, int database, const std::string& extension) = 0;
};

// Link kind to targets and anchors, flattened into upper-case pieces.
class CrossrefMap
{
public:
    void Configure(int context, ICrossrefLookup* lookup, int database);
    // Classifies one link (its text up to the closing '#'); 0, or -1 when it lacks commas.
    int AddLink(QStringView link);
    // Every text up to a '#' inside [first, last] is one link; stops at a NUL; -1 when a link fails.
    int ScanRange(const char16_t* first, const char16_t* last);
    // Targets, then anchors, by kind; each upper-cased and followed by "#" unless it ends with
    // one. 0, or -1 when the list cannot grow.
    int Flatten(TextList& list);
    void Clear();
    const std::map<int, std::set<QString>>& Targets() const { return m_targets; }
    const std::map<int, std::set<QString>>& Anchors() const { return m_anchors; }

private:
    std::map<int, std::set<QString>> m_targets;
    std::map<int, std::set<QString>> m_anchors;
    std::vector<char16_t> m_buffer;
    int m_context = 0;
    int m_database = 0;
    ICrossrefLookup* m_lookup = nullptr;
};

// The number contraction of the analyzer, in place: grouped numbers ("1 000 000", "1.000")
// lose their separators, U+0096 becomes '-', the freed tail becomes spaces. Throws
// KvrIndexException for a null text.
void ContractNumbers(char16_t* text, int length);

} // namespace ConvToXML2

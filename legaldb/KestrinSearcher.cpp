// The term searcher over one CLucene index: lists the terms of a field by prefix. CLucene's
// wide characters are 32 bits here; texts are converted per call (a lone surrogate becomes
// U+FFFD), and CLucene's own errors are turned into IndexException.
#include "legaldb/LegalDbContents.h"

#include <CLucene.h>

#include <cstring>
#include <new>

// Opens an index folder and walks its sorted term dictionary, handing back matching terms with
// their document counts. The KestrinSearcher constructor builds the CLucene searcher and analyzer;
// ListTerms widens field and prefix, seeks, and converts each term back to UTF-16 to compare it.
// During opening and listing, a CLuceneError is rethrown as an IndexException that owns its
// message. The term texts belong to the caller, who releases them through FreeTermList.
KestrinSearcher* xl_searcher = nullptr;

namespace legaldb_lucene {

// Both members start null so that a half-finished constructor can be cleaned up.
struct SearcherParts
{
    lucene::search::IndexSearcher* searcher = nullptr;
    lucene::analysis::Analyzer* analyzer = nullptr;
};

} // namespace legaldb_lucene

namespace {

std::wstring KestrinSearcherToWide(const char16_t* text)
{
    std::wstring out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        const char16_t unit = *p;
        // At the end of the text p[1] is the terminating zero, which fails the range test, so
        // nothing is read past it. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            out.push_back(wchar_t(0x10000 + ((unit - 0xD800) << 10) + (p[1] - 0xDC00)));
            ++p;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out.push_back(wchar_t(0xFFFD));
        } else {
            out.push_back(wchar_t(unit));
        }
    }
    return out;
}

std::u16string KestrinSearcherToUtf16(const wchar_t* text)
{
    std::u16string out;
    for (const wchar_t* p = text; *p; ++p) {
        const auto cp = uint32_t(*p);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

} // namespace

// ---- IndexException -------------------------------------------------------------------------

int IndexException::CodeOf(int number)
{
    switch (number) {
    case 1:
    case 8: return -3;
    case 4:
    case 5:
    case 10: return -7;
    case 9:
    case 13: return -2;
    default: return -9;
    }
}

IndexException::IndexException(int luceneNumber, const char* message) : m_code(CodeOf(luceneNumber))
{
    if (message) {
        // A failed allocation leaves the message null instead of raising a second error while one
        // is being reported, so Message() may return null.
        m_message = new (std::nothrow) char[std::strlen(message) + 1];
        if (m_message)
            std::strcpy(m_message, message);
    }
}

IndexException::IndexException(const IndexException& other) : m_code(other.m_code)
{
    if (other.m_message) {
        m_message = new (std::nothrow) char[std::strlen(other.m_message) + 1];
        if (m_message)
            std::strcpy(m_message, other.m_message);
    }
}

IndexException& IndexException::operator=(const IndexException& other)
{
    if (this != &other) {
        // The swap hands the old message to the copy, which frees it on leaving the block.
        IndexException copy(other);
        std::swap(m_code, copy.m_code);
        std::swap(m_message, copy.m_message);
    }
    return *this;
}

IndexException::~IndexException()
{
    delete[] m_message;
}

// ---- KestrinSearcher ------------------------------------------------------------------------

KestrinSearcher::KestrinSearcher(const char* folder, bool standardAnalyzer)
    : m_parts(new legaldb_lucene::SearcherParts)
{
    try {
        std::string native;
        if (!folder || !io_native_path(folder, native))
            native = folder ? folder : "";
        m_parts->searcher = new lucene::search::IndexSearcher(native.c_str());
        if (standardAnalyzer) {
            static const TCHAR* emptyStopWords[] = {nullptr};
            m_parts->analyzer = new lucene::analysis::standard::StandardAnalyzer(emptyStopWords);
        } else {
            m_parts->analyzer = new lucene::analysis::KeywordAnalyzer();
        }
    } catch (CLuceneError& error) {
        IndexException converted(error.number(), error.what());
        // The destructor does not run when a constructor throws, so everything is released here;
        // an error from close() is dropped in favour of the first one.
        if (m_parts->searcher) {
            try {
                m_parts->searcher->close();
            } catch (CLuceneError&) {
            }
        }
        delete m_parts->searcher;
        delete m_parts->analyzer;
        delete m_parts;
        throw converted;
    }
}

KestrinSearcher::~KestrinSearcher()
{
    // An exception escaping a destructor would end the program, so a failing close() is ignored
    // and the deletions still run.
    try {
        m_parts->searcher->close();
    } catch (CLuceneError&) {
    }
    delete m_parts->searcher;
    delete m_parts->analyzer;
    delete m_parts;
}

xl_term_list KestrinSearcher::ListTerms(const char16_t* field, const char16_t* prefix)
{
    xl_term_list list;
    const std::wstring wideField = KestrinSearcherToWide(field);
    const std::wstring widePrefix = KestrinSearcherToWide(prefix);
    const std::u16string prefix16 = prefix ? std::u16string(prefix) : std::u16string();
    const std::u16string field16 = field ? std::u16string(field) : std::u16string();
    lucene::index::TermEnum* terms = nullptr;
    lucene::index::Term* start = nullptr;
    lucene::index::Term* current = nullptr;
    try {
        lucene::index::IndexReader* reader = m_parts->searcher->getReader();
        start = _CLNEW lucene::index::Term(wideField.c_str(), widePrefix.c_str());
        terms = reader->terms(start);
        current = terms->term(true);
        // The seek lands on the first term not below field and prefix. Terms are sorted by field,
        // then text, so the first mismatch ends the matches: prefix "ab" over aa, ab, abc, ac
        // yields ab and abc.
        while (current) {
            if (KestrinSearcherToUtf16(current->field()) != field16)
                break;
            const std::u16string text = KestrinSearcherToUtf16(current->text());
            if (text.compare(0, prefix16.size(), prefix16) != 0)
                break;
            auto* copy = new char16_t[text.size() + 1];
            std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            // docFreq() describes the enumeration's current term, so it must be read before next()
            // moves on.
            list.push_back({copy, terms->docFreq()});
            // The macro also nulls the pointer, so if next() throws, the handler does not release
            // this term twice.
            _CLDECDELETE(current);
            current = terms->next() ? terms->term(true) : nullptr;
        }
        if (current)
            _CLDECDELETE(current);
        terms->close();
        _CLDELETE(terms);
        _CLDECDELETE(start);
    } catch (CLuceneError& error) {
        IndexException converted(error.number(), error.what());
        if (current)
            _CLDECDELETE(current);
        if (terms)
            _CLDELETE(terms);
        if (start)
            _CLDECDELETE(start);
        // The vector would not free the raw arrays of the terms gathered so far.
        FreeTermList(list);
        throw converted;
    }
    return list;
}

void FreeTermList(xl_term_list& list)
{
    for (xl_term& term : list)
        delete[] term.text;
    // Clearing drops the dangling pointers, so a second call is harmless.
    list.clear();
}

void xl_lucene_shutdown()
{
    // Frees CLucene's process-wide data, so searchers must be deleted first.
    _lucene_shutdown();
}

// The value readers with which every content rule reads the filing XML.

#include "validation/CXmlChecker.h"
#include "validation/CheckerPatterns.h"

#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "patterns/CRegSearch.h"

#include <QHash>

#include <limits>
#include <memory>

namespace {

// Just the six ASCII blanks count. A no-break space, which QChar::isSpace would accept, is not
// skipped and makes the number readers fail.
bool ReaderIsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

// ASCII digits only: QChar::isDigit also takes digits of other scripts, for which ReaderDigit
// would give values outside 0 to 9.
bool ReaderIsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The caller must have tested the character with ReaderIsDigit, since nothing is checked here.
int ReaderDigit(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

// Returns false for a null node or a failed lookup and then leaves out as it was, because the text
// is read into a local first.
bool CXmlChecker::HasPathText(const XMLTree& tree, const XMLNode* node, QStringView path, QString& out) const
{
    QString text;
    if (!node || tree.GetPathText(node, text, path) != 0)
        return false;
    out = text;
    return true;
}

// Missing text passes when it is not required, with out left unwritten, so a caller should
// initialise it. Text of the wrong length is still handed back through out although the result is
// false. An exactLength of 0 switches the length test off.
bool CXmlChecker::CheckText(const XMLTree& tree, const XMLNode* node, QStringView path, bool required,
                            int exactLength, QString* out) const
{
    QString text;
    if (!HasPathText(tree, node, path, text))
        return !required;
    if (out)
        *out = text;
    return exactLength == 0 || text.size() == exactLength;
}

// out is written only when a number was read. A missing optional value also returns true, so true
// alone does not prove that out was set.
bool CXmlChecker::IsInteger(const XMLTree& tree, const XMLNode* node, QStringView path, bool required,
                            int exactLength, int* out) const
{
    QString text;
    if (!HasPathText(tree, node, path, text))
        return !required;
    // The length is that of the raw text, so blanks and sign count: "+12" has length 3.
    if (exactLength != 0 && text.size() != exactLength)
        return false;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading blanks are skipped, trailing ones are not: "12 " stops before the end of the text
    // and fails the i != n test.
    while (i < n && ReaderIsBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    // A value beyond 32 bits is not an integer: callers add to it.
    qint64 value = 0;
    bool overflow = false;
    // The limit is one above the int maximum because the sign is applied later: 2147483648 must
    // survive the loop for "-2147483648" to pass, and without the minus it is refused by the range
    // test below. After an overflow the digits are still consumed but no longer added, so value
    // cannot overflow its 64 bits.
    while (i < n && ReaderIsDigit(text.at(i))) {
        if (!overflow) {
            value = value * 10 + ReaderDigit(text.at(i));
            if (value > qint64(std::numeric_limits<int>::max()) + 1)
                overflow = true;
        }
        ++i;
    }
    if (i == digitsStart || i != n || overflow)
        return false;
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return false;
    if (out)
        *out = int(value);
    return true;
}

// Judges the characters and converts nothing, so the exponent cannot change the answer: "1e-999"
// is non-zero, while "0.00" and "0e5" are refused.
bool CXmlChecker::IsNonZeroNumber(const XMLTree& tree, const XMLNode* node, QStringView path, bool required) const
{
    QString text;
    if (!HasPathText(tree, node, path, text))
        return !required;
    // Blanks, sign, digits, "." and digits, exponent; nothing else (no "inf", "nan", hex or
    // decimal comma).
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && ReaderIsBlank(text.at(i)))
        ++i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    int digits = 0;
    bool nonZero = false;
    while (i < n && ReaderIsDigit(text.at(i))) {
        nonZero = nonZero || text.at(i) != u'0';
        ++digits;
        ++i;
    }
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (i < n && ReaderIsDigit(text.at(i))) {
            nonZero = nonZero || text.at(i) != u'0';
            ++digits;
            ++i;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." go on, a lone "." or sign
    // fails.
    if (digits == 0)
        return false;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && ReaderIsDigit(text.at(j)))
            ++j;
        // The exponent is consumed only if it has a digit. In "1e+" the index stays on the "e", so
        // the final i == n test refuses the text.
        if (j > expStart)
            i = j;
    }
    return i == n && nonZero;
}

// Unreadable text resets out to a null QDateTime, but a missing text returns before that and
// leaves out untouched.
bool CXmlChecker::IsDate(const XMLTree& tree, const XMLNode* node, QStringView path, bool required,
                         QDateTime* out) const
{
    QString text;
    if (!HasPathText(tree, node, path, text))
        return !required;
    QDateTime date;
    if (ParseDate(text, date) && date.isValid()) {
        if (out)
            *out = date;
        return true;
    }
    if (out)
        *out = QDateTime();
    return false;
}

// The first nine digits are weighted 1 to 9 by position and the sum modulo 11 is compared with the
// tenth. For "8000000016" the sum is 8 * 1 + 1 * 9 = 17, the remainder 6, which is the last digit.
bool CXmlChecker::IsTaxId(const QString& text)
{
    if (text.size() != 10)
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        if (!ReaderIsDigit(text.at(i)))
            return false;
        sum += ReaderDigit(text.at(i)) * (i + 1);
    }
    int check = sum % 11;
    if (check == 10)
        check = 0;
    return ReaderIsDigit(text.at(9)) && ReaderDigit(text.at(9)) == check;
}

// Expects eleven bare digits, without hyphens. The eighth is the check digit of the first seven;
// the last three need only be digits.
bool CXmlChecker::IsTaxNumber(const QString& text)
{
    if (text.size() != 11)
        return false;
    for (QChar c : text)
        if (!ReaderIsDigit(c))
            return false;
    static constexpr int weights[7] = {9, 7, 3, 1, 9, 7, 3};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += ReaderDigit(text.at(i)) * weights[i];
    // For 1234567 the weighted sum is 144, so the check digit is 10 - 4 = 6. The outer modulo
    // turns the 10 that arises from a sum ending in 0 into 0.
    return ReaderDigit(text.at(7)) == (10 - sum % 10) % 10;
}

// Counts direct child elements. Unless countAll is set, those whose deletion attribute is exactly
// "true" are left out; any other value of it counts as live.
int CXmlChecker::CountLiveChildren(const XMLTree& tree, const XMLNode* node, bool countAll) const
{
    if (!node)
        return 0;
    int count = 0;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        const XMLNode* child = node->GetChild(i);
        if (!child || !child->IsElement())
            continue;
        if (!countAll) {
            QString deleted;
            if (tree.GetAttribute(child, u"Törölve", deleted) == 0 && deleted == u"true")
                continue;
        }
        ++count;
    }
    return count;
}

// Looks at the first child alone: if that has no children, content in later ones does not make the
// section filled.
bool CXmlChecker::IsRovatFilled(const XMLNode* node)
{
    if (!node)
        return false;
    const XMLNode* first = node->GetChild(0);
    return first && first->GetChildCount() > 0;
}

bool CXmlChecker::IsRegistryNumber(const QString& text)
{
    static const QString pattern = QString::fromUtf16(checker_patterns::kRegistryNumber);
    return RegexFullMatch(pattern, text);
}

int CXmlChecker::AcceptRovat(XMLTree&, XMLNode*, ICheckListControl*)
{
    return 1;
}

int CXmlChecker::AcceptSubsections(XMLTree&, XMLNode*, ICheckListControl*)
{
    return 1;
}

namespace {

// Compiled patterns by their text; the rules use a few dozen fixed patterns, so the cache is
// only emptied when something unexpected fills it.
struct CRegexFullMatchCache
{
    // Shared ownership lets a caller's copy outlive a clearing of the table.
    QHash<QString, std::shared_ptr<CRegSearch>> compiled;
    static constexpr int kLimit = 512;
};

} // namespace

// Null text does not match, while empty text is put to the pattern. A pattern that fails to
// compile is cached as well, so it gives false each time without being compiled again.
bool RegexFullMatch(const QString& pattern, const QString& text)
{
    if (text.isNull())
        return false;
    // One cache per thread, so lookups and insertions need no lock.
    thread_local CRegexFullMatchCache cache;
    std::shared_ptr<CRegSearch> search = cache.compiled.value(pattern);
    if (!search) {
        if (cache.compiled.size() >= CRegexFullMatchCache::kLimit)
            cache.compiled.clear();
        search = std::make_shared<CRegSearch>(pattern, false);
        cache.compiled.insert(pattern, search);
    }
    return search->IsCompiled() && search->MatchesWhole(text, true);
}

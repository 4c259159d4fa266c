// The date field's display forms and its filing XML: the whole-date picture, formatting a date
// into a field, the filing-XML text of a whole date or a part chain, and reading one back.

#include "controls/VyxCtrlDate.h"

#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "platform/HungarianLocale.h"

#include <QSet>

#include <algorithm>
#include <vector>

std::function<QString()> CVyxCtrlDate::s_currentPlaceHook;

namespace {

// The position of the first decimal digit; the length when there is none.
qsizetype DateFirstDigit(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) >= u'0' && text.at(i) <= u'9')
            return i;
    return text.size();
}

// A date text read from its first digit; false unless it names an existing date.
bool DateParseReal(const QString& text, qsizetype& prefixLength, QDate& date)
{
    prefixLength = DateFirstDigit(text);
    QDateTime dt;
    if (prefixLength >= text.size() || !ParseDate(text.mid(prefixLength), dt) || !dt.isValid())
        return false;
    date = dt.date();
    return true;
}

// "%*d" / "%0*d": the number right-aligned in width characters, padded with blanks or zeros. The
// width is capped: a definition cannot make a field's text grow without bound.
QString DatePadded(int value, int width, bool zeros)
{
    width = std::clamp(width, 0, 64);
    return QStringLiteral("%1").arg(value, width, 10, zeros ? QLatin1Char('0') : QLatin1Char(' '));
}

const QString& DateTagMembershipRight()
{
    static const QString s = QStringLiteral("DátumigTagságiJog");
    return s;
}

// The part fields a filing-XML element of a Year, Month or Day field covers: from the field on,
// Year, Month, Day in that order, each once, up to a field with its own element.
std::vector<CVyxCtrlDate*> DatePartChain(CVyxCtrlDate* first)
{
    std::vector<CVyxCtrlDate*> chain;
    CVyxCtrlDate* f = first;
    QSet<const CVyxCtrlDate*> seen;
    for (int s = first->m_eSubType; s <= kDateDay && f && f->m_eSubType == s && !seen.contains(f); ++s) {
        seen.insert(f);
        chain.push_back(f);
        CVyxCtrlDate* next = f->NextField();
        if (next && !next->m_strXmlName.isEmpty())
            break;
        f = next;
    }
    return chain;
}

// The numbers of a text of parts joined by "-", one per field of the chain: a year 1..9999, a
// month 1..12 (or its name), a day 1..31 of its month. Empty when the text is not such a text.
std::vector<int> DateReadParts(const QString& text, const std::vector<CVyxCtrlDate*>& chain)
{
    const QStringList pieces = text.split(u'-');
    if (pieces.size() != qsizetype(chain.size()))
        return {};
    std::vector<int> numbers;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const QString piece = pieces[qsizetype(i)].trimmed();
        const int kind = chain[i]->m_eSubType;
        bool ok = !piece.isEmpty() && piece.size() <= 4
                  && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        int n = ok ? piece.toInt() : 0;
        if (!ok && kind == kDateMonth) {
            n = platform::HungarianLocale::MonthFromName(piece);
            ok = n != 0;
        }
        const int highest = kind == kDateYear ? 9999 : kind == kDateMonth ? 12 : 31;
        if (!ok || n < 1 || n > highest)
            return {};
        numbers.push_back(n);
    }
    // A month with its day names a day of that month (a leap year's when no year is given); all
    // three name an existing date.
    int year = 2000, month = 0, day = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const int kind = chain[i]->m_eSubType;
        (kind == kDateYear ? year : kind == kDateMonth ? month : day) = numbers[i];
    }
    if (month && day && !platform::HungarianLocale::IsRealDate(year, month, day))
        return {};
    return numbers;
}

} // namespace

QString CVyxCtrlDate::DatePicture() const
{
    const CKvrEditorDoc* doc = GetDocument();
    if (doc && IsPaymentOrderForm(doc->m_eFormDocType))
        return QStringLiteral("yyyy/MM/dd");
    if (m_nLongName == 1)
        return QString::fromUtf16(platform::HungarianLocale::LongDatePicture);
    QString picture = QString::fromUtf16(platform::HungarianLocale::ShortDatePicture);
    picture.replace(QStringLiteral("MM."), QStringLiteral("MMM"));
    return picture;
}

void CVyxCtrlDate::FormatDate(const QDateTime& date, QString& text)
{
    const qsizetype p = DateFirstDigit(text);
    const QString old = text;
    text.clear();
    const bool valid = date.isValid() && platform::HungarianLocale::IsRealDate(date.date().year(), date.date().month(),
                                                                              date.date().day());
    const QDate d = date.date();
    switch (m_eSubType) {
    case kDateYear:
        text = DatePadded(valid ? d.year() : -1, 4, false);
        break;
    case kDateMonth:
        if (IsMonthAsText())
            text = valid ? platform::HungarianLocale::MonthName(d.month(), m_nLongName == 1) : QString();
        else
            text = DatePadded(valid ? d.month() : -1, 2, true);
        break;
    case kDateDay:
        if (m_eDrawType == kDateNormalCount)
            text = QString::number(valid ? d.day() : -1);
        else
            text = DatePadded(valid ? d.day() : -1, 2, true);
        break;
    case kDateTotal:
    case kDateTotalWithCity: {
        QString prefix;
        if (m_eSubType == kDateTotalWithCity) {
            prefix = old.left(p);
            if (prefix.isEmpty() && s_currentPlaceHook) {
                const QString place = s_currentPlaceHook();
                if (!place.isEmpty())
                    prefix = place + QStringLiteral(", ");
            }
        }
        m_strDateFormat = DatePicture();
        text = prefix + (valid ? platform::HungarianLocale::FormatDatePicture(d, m_strDateFormat) : QString());
        break;
    }
    default:
        break;
    }
}

bool CVyxCtrlDate::HasUnreadableDate() const
{
    if (m_eSubType != kDateTotal && m_eSubType != kDateTotalWithCity)
        return false;
    if (m_strValue.trimmed().isEmpty())
        return false;
    qsizetype p = 0;
    QDate d;
    return !DateParseReal(m_strValue, p, d);
}

bool CVyxCtrlDate::GetXmlText(QString& out) const
{
    out.clear();
    if (m_strXmlName.isEmpty())
        return false;
    if (m_eSubType == kDateTotal || m_eSubType == kDateTotalWithCity) {
        if (m_strValue.isEmpty())
            return false;
        qsizetype p = 0;
        QDate d;
        if (!DateParseReal(m_strValue, p, d))
            return false;
        const CKvrEditorDoc* doc = GetDocument();
        if (doc && IsPaymentOrderForm(doc->m_eFormDocType))
            out = d.toString(QStringLiteral("yyyy/MM/dd"));
        else if (m_eSubType == kDateTotal)
            out = d.toString(QStringLiteral("yyyy-MM-dd"));
        else
            out = m_strValue;
        return true;
    }
    // A part chain from this field: Year, Month, Day in that order, each once.
    QString joined;
    bool complete = true;
    const CVyxCtrlDate* f = this;
    QSet<const CVyxCtrlDate*> seen;
    for (int s = m_eSubType; s <= kDateDay; ++s) {
        if (!f || f->m_eSubType != s || seen.contains(f)) {
            complete = false;
            break;
        }
        seen.insert(f);
        if (!joined.isEmpty())
            joined += u'-';
        joined += f->m_strValue;
        const CVyxCtrlDate* next = f->NextField();
        if (next && !next->m_strXmlName.isEmpty())
            break;
        f = next;
    }
    // An empty chain writes nothing; the membership-right date is written after one "-".
    if (!joined.isEmpty() && m_strXmlName == DateTagMembershipRight())
        joined.prepend(u'-');
    out = joined;
    return complete;
}

XMLNode* CVyxCtrlDate::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)context;
    m_pLastElement = nullptr;
    if (all) {
        if (m_strXmlName.isEmpty())
            return nullptr;
        return tree.CreateNode(m_strXmlName);
    }
    QString text;
    GetXmlText(text);
    return m_strXmlName.isEmpty() ? nullptr : BuildTextElement(tree, text);
}

void CVyxCtrlDate::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CVyxCtrlDate::SetFromXML", u"XmlName='%s' Page=%d ID=%d", m_strXmlName,
                      int(m_ControlId.PageId()), int(GetId()));
    if (m_strXmlName.isEmpty() || !element)
        return;
    QString text;
    tree.GetText(element, text);
    if (text.isEmpty())
        return;
    if (m_eSubType == kDateTotal || m_eSubType == kDateTotalWithCity) {
        qsizetype p = 0;
        QDate d;
        // Texts without digits and impossible dates leave the field unchanged.
        if (!DateParseReal(text, p, d))
            return;
        SetFullValue(text.left(p) + platform::HungarianLocale::FormatDatePicture(d, DatePicture()));
        return;
    }
    const std::vector<CVyxCtrlDate*> chain = DatePartChain(this);
    if (chain.empty())
        return;
    // The text GetXmlText writes for the chain ("1998", "1998-05-03", "05-03", a month by name
    // when the field shows names) gives each field its part; any other text is read as a whole
    // date. A text that is neither leaves the fields unchanged.
    QString parts = text.trimmed();
    if (m_strXmlName == DateTagMembershipRight() && parts.startsWith(u'-'))
        parts.remove(0, 1);
    std::vector<int> numbers = DateReadParts(parts, chain);
    if (numbers.empty()) {
        qsizetype p = 0;
        QDate d;
        if (!DateParseReal(text, p, d))
            return;
        for (const CVyxCtrlDate* f : chain)
            numbers.push_back(f->m_eSubType == kDateYear ? d.year() : f->m_eSubType == kDateMonth ? d.month() : d.day());
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        CVyxCtrlDate* f = chain[i];
        const int n = numbers[i];
        f->m_nNumber = n;
        QString value;
        if (f->m_eSubType == kDateYear) {
            value = DatePadded(n, f->m_nTextLength > 0 ? f->m_nTextLength : 4, false);
        } else if (f->m_eSubType == kDateMonth) {
            if (f->IsMonthAsText()) {
                value = platform::HungarianLocale::MonthName(n, f->m_nLongName == 1);
                f->m_nTextLength = int(value.size());
            } else {
                value = DatePadded(n, f->m_nTextLength > 0 ? f->m_nTextLength : 2, true);
            }
        } else {
            if (f->IsMonthAsText()) {
                value = QString::number(n);
                f->m_nTextLength = int(value.size());
            } else {
                value = DatePadded(n, f->m_nTextLength > 0 ? f->m_nTextLength : 2, true);
            }
        }
        f->SetFullValue(value);
    }
}

// The text field's values: number normalisation, chain values, filing XML, the certificate file,
// saved data and the return to the default.

#include "controls/VyxCtrlEdit.h"

#include "controls/IPageWindow.h"
#include "core/Folders.h"
#include "core/TextConversions.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/PageCommands.h"
#include "platform/AppServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

const QString& EditCertBegin()
{
    static const QString s = QStringLiteral("-----BEGIN CERTIFICATE-----");
    return s;
}

const QString& EditCertEnd()
{
    static const QString s = QStringLiteral("-----END CERTIFICATE-----");
    return s;
}

const QString& EditSignXmlName()
{
    static const QString s = QStringLiteral("szat:AláíróTanúsítvány");
    return s;
}

// The text without the blanks (space, no-break space, narrow no-break space) that stand between
// two digits, as digit groups are set apart; other blanks stay.
QString EditDropDigitGroupBlanks(const QString& text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F'; };
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!isBlank(text[i])) {
            out += text[i++];
            continue;
        }
        // A run of blanks is judged as a whole by the characters on its two sides, so "1 500 000"
        // becomes "1500000", while "12 db" and blanks at the start or end of the text stay.
        qsizetype end = i;
        while (end < text.size() && isBlank(text[end]))
            ++end;
        const bool betweenDigits = i > 0 && isDigit(text[i - 1]) && end < text.size() && isDigit(text[end]);
        if (!betweenDigits)
            out += QStringView(text).mid(i, end - i);
        i = end;
    }
    return out;
}

// The report that collects at the moment, or null when no fill is being reported. It is not owned
// here: the CFillReport that set it clears it in its destructor.
CFillReport* g_pFillReport = nullptr;

// Numeric fields whose edit ended with a text that is no number, not yet shown to the user.
QStringList g_typedNotNumber;

void ShowTypedNotNumber()
{
    // The list is emptied before the dialog opens. NameTypedNotNumber posts a new call only when
    // it finds the list empty, so a field whose edit ends while the dialog is up gets a dialog of
    // its own.
    const QStringList lines = std::exchange(g_typedNotNumber, {});
    if (lines.isEmpty())
        return;
    platform::TaskDialogParams params;
    params.mainInstruction = QStringLiteral("Kérjük, ellenőrizze a beírt adatokat!");
    params.content = (lines.size() == 1
                          ? QStringLiteral("Ez a számmező nem számot kapott; az érték a beírt formában maradt:\n")
                          : QStringLiteral("Ezek a számmezők nem számot kaptak; az érték a beírt formában maradt:\n")) +
                     lines.join(u'\n');
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    platform::ShowTaskDialog(std::move(params), {});
}

// The field as the report names it: its page and the element name the filing XML gives it.
QString FillReportFieldName(CVyxCtrl& field)
{
    const QString name = field.m_strXmlName.isEmpty() ? field.GetName() : field.m_strXmlName;
    const CKvrEditorDoc* doc = field.GetDocument();
    // The page index counts from 0 and the report from 1, so index 2 reads "3. oldal". Without a
    // document or a page, or with an index below 0, the name stands alone.
    const int page = doc && field.m_pPage ? doc->GetPageIndex(field.m_pPage) : -1;
    return page >= 0 ? QStringLiteral("%1. oldal, %2").arg(page + 1).arg(name) : name;
}

// One line of a report: the field as named above and the text in Hungarian quotes.
QString FillReportLine(CVyxCtrl& field, const QString& text)
{
    return QStringLiteral("%1: „%2”").arg(FillReportFieldName(field), text);
}

} // namespace

// ---- what a fill from outside could not take

CFillReport::CFillReport()
{
    // Only the outermost report collects. One created while another is alive leaves the pointer as
    // it is, so a fill that runs inside a larger fill adds its lines to the larger one's report.
    if (!g_pFillReport) {
        g_pFillReport = this;
        m_bCollects = true;
    }
}

CFillReport::~CFillReport()
{
    // A nested report must not clear the pointer, or the outer one would miss what its later
    // fields have to say.
    if (m_bCollects)
        g_pFillReport = nullptr;
}

// Null outside a fill, so callers test the result before they add a line.
CFillReport* CFillReport::Current()
{
    return g_pFillReport;
}

void CFillReport::AddCut(CVyxCtrl& field, const QString& leftOut)
{
    m_cut << FillReportLine(field, leftOut);
}

void CFillReport::AddNotNumber(CVyxCtrl& field, const QString& text)
{
    m_notNumber << FillReportLine(field, text);
}

void CFillReport::AddTooWide(CVyxCtrl& field)
{
    // A too wide field is listed by name only, and once, even when several fields of the same page
    // and name or repeated fills report it.
    const QString name = FillReportFieldName(field);
    if (!m_tooWide.contains(name))
        m_tooWide << name;
}

void CFillReport::AddLongerThanBox(CVyxCtrl& field, const QString& value)
{
    m_longerThanBox << FillReportLine(field, value);
}

// Joins the lists that have lines, each under its own heading with a blank line between them. The
// text is empty when nothing was reported, which is how Show knows to stay silent.
QString CFillReport::Text() const
{
    QStringList parts;
    if (!m_cut.isEmpty())
        parts << QStringLiteral("Ezekbe a mezőkbe nem fért el a teljes érték; a kimaradt szöveg:\n") +
                     m_cut.join(u'\n');
    if (!m_notNumber.isEmpty())
        parts << QStringLiteral("Ezek a számmezők nem számot kaptak; az érték a beolvasott formában maradt:\n") +
                     m_notNumber.join(u'\n');
    if (!m_tooWide.isEmpty())
        parts << QStringLiteral("Ezekben a mezőkben az érték nem fér el a mező dobozában; a teljes érték "
                                "megmaradt, és kisebb betűvel jelenik meg:\n") +
                     m_tooWide.join(u'\n');
    if (!m_longerThanBox.isEmpty())
        parts << QStringLiteral("Ezekben a mezőkben az érték hosszabb, mint amennyit a mező doboza mutat; a teljes "
                                "érték megmaradt, így kerül a mentésbe és az XML-be, de a doboz a képernyőn és "
                                "nyomtatásban is csak az elejét mutatja:\n") +
                     m_longerThanBox.join(u'\n');
    return parts.join(QStringLiteral("\n\n"));
}

void CFillReport::Show() const
{
    const QString text = Text();
    if (text.isEmpty())
        return;
    platform::TaskDialogParams params;
    params.mainInstruction = QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!");
    params.content = text;
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    platform::ShowTaskDialog(std::move(params), {});
}

QString EditValueTooLongMessage()
{
    return QStringLiteral("A szöveg nem fér el a mező sorain, ezért a mező nem változott.");
}

namespace vyxedit {

// Turns a number read from outside into the field's form: no group blanks and, with pointDecimal,
// a decimal comma. "1500.25" becomes "1500,25" and "1.500.000,25" becomes "1500000,25". Text it
// cannot read as a number passes through, and IsNumberText then tells the caller.
QString NumberFromOutside(const QString& text, bool pointDecimal)
{
    QString t = EditDropDigitGroupBlanks(text);
    if (!pointDecimal)
        return t;
    const qsizetype dots = t.count(u'.');
    // A single dot with no comma beside it is taken as the decimal point, whatever follows it:
    // "1.500" becomes "1,500", one and a half, and not fifteen hundred.
    if (dots == 1 && !t.contains(u',')) {
        t.replace(u'.', u',');
        return t;
    }
    // Dots group digits only as thousands separators do, before at most one decimal comma:
    // "1.500.000" and "-1.500.000,25". Any other mix of dots and commas ("1,500.25", "1.5,2",
    // "1,500,000") is no number the field can tell: it stays as read, and the read names it.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+(,\\d*)?$"));
    if (dots > 0 && grouped.match(t).hasMatch())
        t.remove(u'.');
    return t;
}

// Empty text passes, since an empty field is no mistake. "5,", ",5" and "-3.2" pass too, but a
// lone sign or comma, a second separator or a blank between digits does not, so group blanks have
// to be removed first.
bool IsNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return text.isEmpty() || number.match(text).hasMatch();
}

QString FormatFixed(double x, int decimals)
{
    // The clamp bounds the length of the result. The largest double has 309 digits before the
    // point, and with the sign, the point, 30 decimals and the closing zero it still fits the 400
    // characters of the buffer.
    decimals = std::clamp(decimals, 0, 30);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    QString s = QString::fromLatin1(buf);
    s.replace(u'.', u',');
    return s;
}

// Gives a whole number without decimals; for a positive x a half goes up, so 2.5 gives "3".
QString FormatRounded(double x)
{
    const double v = std::trunc(x + 0.5);
    // Converting a double outside the range of long long is undefined in C++, so infinities, NaN
    // and values near or past that range give "0" before the cast is reached.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(v));
}

// Reads as much of the front of the text as forms a number and ignores the rest: "12,5 Ft" gives
// 12.5, "1,5,2" gives 1.5 and "1 500" gives 1. Text without a leading number gives 0, so a caller
// that must tell 0 from no number asks IsNumberText as well.
double ParseNumber(const QString& text)
{
    QString s;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        s += text[i++];
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            s += c;
        else if ((c == u',' || c == u'.') && !point) {
            point = true;
            s += u'.';
        } else
            break;
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Here n is the count of characters to add, not the final width. Zero or less leaves the value as
// it is, so a value already long enough is never cut.
QString Pad(const QString& value, int rule, int n)
{
    if (n <= 0)
        return value;
    switch (rule) {
    case kLzLeadingZeroes: return QString(n, u'0') + value;
    case kLzFollowingZeroes: return value + QString(n, u'0');
    case kLzLeadingSpaces: return QString(n, u' ') + value;
    case kLzFollowingSpaces: return value + QString(n, u' ');
    default: return value;
    }
}

QString GroupCurrency(const QString& text)
{
    QString t = text;
    const qsizetype comma = t.lastIndexOf(u',');
    qsizetype p = comma >= 0 ? comma : t.size();
    // Blanks go in from the right, so an insertion does not shift the places still to come. In
    // "1500000,25" the comma is at 7: blanks go in at 4 and then at 1, giving "1 500 000,25".
    // Stopping above 0 keeps a blank from landing in front.
    if (p >= 4)
        for (qsizetype at = p - 3; at > 0; at -= 3)
            t.insert(at, u' ');
    return t;
}

// Accepts a certificate body with or without its marker lines and in any line layout, and rebuilds
// it with both markers and lines of 64 characters: a body of 130 characters gives lines of 64, 64
// and 2. The body is not decoded or checked. With nothing between the markers the result is empty,
// and SetFromXML then stores no file.
QString CertificatePem(const QString& text)
{
    QString body = text;
    const qsizetype b = body.indexOf(EditCertBegin());
    if (b >= 0)
        body = body.mid(b + EditCertBegin().size());
    const qsizetype e = body.indexOf(EditCertEnd());
    if (e >= 0)
        body.truncate(e);
    QString clean;
    for (QChar c : body)
        if (!c.isSpace())
            clean += c;
    if (clean.isEmpty())
        return {};
    QString out = EditCertBegin() + QStringLiteral("\r\n");
    for (qsizetype i = 0; i < clean.size(); i += 64)
        out += clean.mid(i, 64) + QStringLiteral("\r\n");
    out += EditCertEnd();
    return out;
}

} // namespace vyxedit

void CVyxCtrlEdit::MarkPageModified()
{
    if (m_pPage)
        m_pPage->SetModified();
}

QString CVyxCtrlEdit::DocumentFolder() const
{
    CKvrEditorDoc* doc = GetDocument();
    return doc ? doc->m_strTempFolder : QString();
}

// An empty result means that IsSafeSignFileName did not accept the name for the document's folder.
// Callers must test for it before they open, copy or remove a file.
QString CVyxCtrlEdit::CertificatePath(const QString& name) const
{
    const QString folder = DocumentFolder();
    return IsSafeSignFileName(name, folder) ? QDir(folder).filePath(name) : QString();
}

void CVyxCtrlEdit::DeleteCertificate()
{
    // m_strAttachedFile is needed for the path and for the document, and it is left set here. The
    // caller clears it afterwards, as ResetToDefault does.
    const QString path = CertificatePath(m_strAttachedFile);
    if (!path.isEmpty())
        QFile::remove(path);
    // Deleted on purpose: the document's next save does not bring it back.
    if (CKvrEditorDoc* doc = GetDocument())
        doc->ForgetSignFile(m_strAttachedFile);
}

// ---- number normalisation

bool CVyxCtrlEdit::KeptSinceEditorOpened() const
{
    // Only fields with an open editor count, each compared with the value it had when its edit
    // began. With no editor open in the chain the answer is true.
    for (const CVyxCtrlEdit* f : Chain(false))
        if (f->m_pEditor && f->m_strValue != f->m_strEditStart)
            return false;
    return true;
}

QString CVyxCtrlEdit::ChainNumberText() const
{
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    // A right-aligned chain has its lowest digits in the first field, so each later field goes in
    // front: "250", "500" and "1" read "1500250". Otherwise the fields read in chain order. This
    // field's own value stands for the chain's first entry, so a caller that wants the whole
    // number calls this on the first field.
    QString joined = m_strValue;
    for (std::size_t i = 1; i < chain.size(); ++i)
        joined = m_bRightAlignment ? chain[i]->m_strValue + joined : joined + chain[i]->m_strValue;
    return joined;
}

bool CVyxCtrlEdit::InBoxedNumberChain() const
{
    // A boxed numeric field with no neighbour holds its whole number and is judged alone.
    return m_bNumeric && m_eDrawType == kEditDrawStructured && (NextField() || PrevField());
}

// Judges the number by the joined text, because single groups mislead: "1,5" and ",2" each pass as
// numbers, yet together they read "1,5,2", which is none.
void CVyxCtrlEdit::NameBoxedChainNotNumber()
{
    if (!InBoxedNumberChain())
        return;
    CVyxCtrlEdit* first = FirstField();
    // Opening and leaving a field without changing it raises no warning about a text that was
    // already there.
    if (!first || first->KeptSinceEditorOpened())
        return;
    const QString whole = first->ChainNumberText();
    if (!vyxedit::IsNumberText(whole))
        first->NameTypedNotNumber(whole);
}

void CVyxCtrlEdit::NameTypedNotNumber(const QString& text)
{
    // Whether the list was empty must be noted before the line is added. Only the first line posts
    // the call, and lines that follow before it runs share that one dialog.
    const bool first = g_typedNotNumber.isEmpty();
    // The groups of one chain end one after the other: its line is listed once.
    const QString line = FillReportLine(*this, text);
    if (g_typedNotNumber.contains(line))
        return;
    g_typedNotNumber << line;
    if (!first)
        return;
    // Shown after the edit has ended: it may end inside a key, a click, a page change or a save.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &ShowTypedNotNumber, Qt::QueuedConnection);
    else
        ShowTypedNotNumber();
}

// Checks the chain's joined number against the limits and, with rewrite, puts the value into its
// stored form. Without rewrite it changes nothing, so it can serve as a test. False means out of
// range, and with rewrite every field of the chain has then gone back to its default.
bool CVyxCtrlEdit::NormaliseNumber(bool rewrite)
{
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    const QString joined = ChainNumberText();
    const double x = vyxedit::ParseNumber(joined);
    const auto reset = [&chain] {
        for (CVyxCtrlEdit* f : chain)
            f->m_strValue = f->m_strDefault;
    };
    // Equal limits mean that the field has no limits.
    if (m_nMinValue != m_nMaxValue && (x < m_nMinValue || x > m_nMaxValue)) {
        if (rewrite)
            reset();
        return false;
    }
    if (!rewrite)
        return true;
    // Only an empty chain takes its defaults. A typed "0" also parses to 0 but goes on as a value.
    if (x == 0 && joined.isEmpty()) {
        reset();
        return true;
    }
    if (m_nDecimals > 0) {
        const qsizetype comma = joined.indexOf(u',');
        // The decimals typed are kept up to m_nDecimals and never filled up. With m_nDecimals 2,
        // "12,5" stays "12,5", "12" stays "12" and "12,3456" becomes "12,35".
        const int t = comma < 0 ? 0 : int(joined.size() - comma - 1);
        m_strValue = vyxedit::FormatFixed(x, std::min(m_nDecimals, t));
    } else if (m_nDecimals < 0) {
        m_strValue.replace(u',', u'.');
    } else if (m_eSubType == kEditZipCode || m_eSubType == kEditDistrict || m_eSubType == kEditTeaor) {
        // kept as typed
    } else if (m_eLeadingZeroes == kLzNone) {
        m_strValue = vyxedit::FormatRounded(x);
    } else {
        // The count passed is what the value lacks to its full length: with m_nTextLength 8 and
        // leading zeroes, "123" gets 5 and becomes "00000123".
        m_strValue = vyxedit::Pad(m_strValue, m_eLeadingZeroes, m_nTextLength - int(m_strValue.size()));
    }
    return true;
}

// ---- values

void CVyxCtrlEdit::RedrawWindowRect()
{
    if (!m_pParentWnd || !m_pPage)
        return;
    // The area is two units wider on each side than the field, so what is drawn just outside its
    // edge is repainted too.
    CVyxRect r = GetRect();
    r.left -= 2;
    r.top -= 2;
    r.right += 2;
    r.bottom += 2;
    m_pParentWnd->InvalidateRect(r, true);
}

// Stores the text, or the default when it is empty, and has the field repainted. A field with a
// summary name also reports its new amount: the number itself for a numeric field, otherwise 1
// when filled and 0 when empty. Code that sets m_strValue directly skips all of this.
void CVyxCtrlEdit::SetValue(const QString& text)
{
    m_strValue = text.isEmpty() ? m_strDefault : text;
    RedrawWindowRect();
    if (m_strSummary.isEmpty())
        return;
    bool numeric = m_bNumeric;
    double amount = 0;
    // In a summary, a read-only field goes back to its default whatever text was passed in.
    if (m_bReadOnly)
        m_strValue = m_strDefault;
    else if (m_bNumeric) {
        const double x = vyxedit::ParseNumber(m_strValue);
        if (m_nMinValue != m_nMaxValue && (x < m_nMinValue || x > m_nMaxValue))
            numeric = false;
        amount = x;
    }
    if (!numeric)
        amount = m_strValue.isEmpty() ? 0.0 : 1.0;
    ReportToSummary(SummaryReport::SetValue, amount);
    if (s_summaryHook)
        s_summaryHook(this, numeric, amount);
}

// Joins the chain into one text and skips empty fields. Ordinary text fields get one blank between
// them unless either side already has one; boxed fields are joined directly, as their characters
// run on from box to box.
QString CVyxCtrlEdit::GetFullValue() const
{
    QString out;
    for (const CVyxCtrlEdit* f : Chain(true)) {
        QString v = f->GetValue();
        if (v.isEmpty())
            continue;
        if (f->m_bNumeric) {
            // A negative m_nDecimals marks a field that holds only the digits after the decimal
            // sign, so the comma is added here: "12" and "50" give "12,50".
            if (f->m_nDecimals < 0)
                out += u',';
            else if (f->m_nDecimals > 0)
                v.replace(u',', u'.');
        } else if (f->m_eDrawType == kEditDrawNormal && !out.isEmpty() && !out.back().isSpace() &&
                   !v.front().isSpace()) {
            out += u' ';
        }
        out += v;
    }
    return out;
}

// False means that the field has no XML name or that its certificate file could not be read; out
// is then empty. True with an empty out means that there is simply nothing to send, such as no
// certificate attached.
bool CVyxCtrlEdit::GetXmlText(QString& out) const
{
    out.clear();
    if (m_strXmlName.isEmpty())
        return false;
    if (m_strXmlName == EditSignXmlName() && m_eSubType == kEditSignpathWithBtn) {
        if (m_strAttachedFile.isEmpty())
            return true;
        const QString path = CertificatePath(m_strAttachedFile);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = file.readAll();
        // The text ends at the first zero byte, so anything stored after it stays out of the XML.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        out = AnsiToWide(bytes);
        return true;
    }
    for (const CVyxCtrlEdit* f : Chain(true)) {
        QString v = f->GetValue();
        if (v.isEmpty())
            continue;
        if (f->m_bNumeric) {
            if (f->m_nDecimals < 0) {
                if (!out.isEmpty())
                    out += u',';
            } else if (vyxedit::IsNumberText(v)) {
                // A text kept as read because it is no number goes out as read: its commas
                // made into points would read back as another number.
                v.replace(u',', u'.');
            }
        } else if (f->m_eDrawType == kEditDrawNormal && !out.isEmpty() && !out.back().isSpace() &&
                   out.back() != u'-' && !v.front().isSpace()) {
            out += u' ';
        }
        out += v;
    }
    out = out.trimmed();
    return true;
}

XMLNode* CVyxCtrlEdit::BuildXML(XMLTree& tree, CKvrNode* context, bool all)
{
    (void)context;
    m_pLastElement = nullptr;
    // With all set, the result is an empty element for each field that has an XML name and is not
    // an attribute, whatever its value.
    if (all) {
        if (m_strXmlName.isEmpty() || m_eXmlTagType == kTagAttributum)
            return nullptr;
        return tree.CreateNode(m_strXmlName);
    }
    QString text;
    // The result can be ignored because GetXmlText clears the text first, so a failed read goes on
    // as an empty one.
    GetXmlText(text);
    return m_strXmlName.isEmpty() ? nullptr : BuildTextElement(tree, text);
}

void CVyxCtrlEdit::SetFromXML(XMLTree& tree, XMLNode* element)
{
    CTraceScope scope(u"CVyxCtrlEdit::SetFromXML", u"XmlName='%s' Page=%d ID=%d", m_strXmlName,
                      int(m_ControlId.PageId()), int(GetId()));
    // An edit in progress ends before the new value arrives, even when there is no element to
    // read.
    EndEdit();
    if (!element)
        return;
    if (m_eXmlTagType == kTagAttributum) {
        QString a;
        const bool present = tree.GetAttribute(element, m_strXmlName, a) == 0;
        if (m_strXmlName == QStringLiteral("sorszám")) {
            if (!present)
                return;
            // The number in this attribute may only rise: a field at 5 keeps its 5 when the XML
            // says 3, though the page still counts as modified. An absent attribute changes
            // nothing.
            if (vyxedit::ParseNumber(a) < vyxedit::ParseNumber(m_strValue)) {
                MarkPageModified();
                return;
            }
        }
        // The default is set first because SetValue falls back on m_strDefault when the text is
        // empty.
        SetDefault(a);
        SetValue(a);
        MarkPageModified();
        return;
    }
    QString text;
    tree.GetText(element, text);
    if (m_strXmlName == EditSignXmlName() && m_eSubType == kEditSignpathWithBtn) {
        CKvrEditorDoc* doc = GetDocument();
        const QString pem = vyxedit::CertificatePem(text);
        if (!doc || pem.isEmpty())
            return;
        const QString name = doc->GetNextSignFileName();
        const QString path = CertificatePath(name);
        if (path.isEmpty())
            return;
        // QSaveFile puts the file in place only on commit, so a failed write leaves no half
        // certificate. The field is changed after that, and every failure before it leaves the
        // field's value and attached name as they were.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(WideToAnsi(pem)) < 0 || !file.commit())
            return;
        SetFullValue(name);
        m_strAttachedFile = name;
        MarkPageModified();
        return;
    }
    SetFullValue(text);
}

// Spreads one text over the chain. Multi-line and summary fields are filled line by line with the
// help of their editors; the others are cut by character count or take the text whole. No text is
// refused for its length: the last field reached keeps the rest, and the result is true either
// way.
bool CVyxCtrlEdit::SetFullValue(const QString& text)
{
    QString t = text;
    const bool multi = (GetEditorStyle(false) & CColorEdit::kEsMultiline) != 0;
    if (multi || !m_strSummary.isEmpty()) {
        const std::vector<CVyxCtrlEdit*> chain = Chain(true);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            CVyxCtrlEdit* f = chain[i];
            if (f->m_bNumeric && f->m_eSubType != kEditTeaor && f->m_eSubType != kEditDistrict)
                t = vyxedit::NumberFromOutside(t, true);
            const bool hidden = !f->m_pEditor;
            // The line breaks come from the editor, so a field without one gets it for the moment
            // and loses it again below. An editor that was already open stays open.
            if (hidden)
                f->Edit(false, true);
            // The last field of the run keeps the rest of the text.
            if (!f->m_pEditor || f->m_pEditor->LineCount() == 1 || i + 1 == chain.size()) {
                f->SetValue(t);
                f->ReportNotNumber(t);
                // Later fields of the chain now receive an empty text and fall back to their
                // defaults, so nothing of an earlier, longer value stays in them.
                t.clear();
            } else {
                f->m_pEditor->SetText(t);
                const QString first = f->m_pEditor->Line(0);
                f->SetValue(first);
                // What the first line took is removed, along with the one line break that ended
                // it, so the next field does not start with an empty line.
                t = t.mid(first.size());
                if (!t.isEmpty() && t.front() == u'\n')
                    t.remove(0, 1);
            }
            if (hidden)
                f->CloseEditor();
            f->MarkPageModified();
        }
        return true;
    }
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    // A boxed number chain holds one number over its fields: the whole text read is checked
    // once and named on the first field, whichever group holds what is no number.
    const bool boxedChain = InBoxedNumberChain();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        // A number comes with the decimal point the filing XML writes; the field holds a comma,
        // as typed, so that its grouping and its summary read it. Digit groups set apart by
        // blanks (another program's or a hand edit's "1 500 000,25") are joined: the field
        // groups the digits itself when it shows them, and the filing XML takes none.
        // Dots beside a decimal comma, or several dots, group digits ("1.500.000,25").
        // A code (a TEÁOR code, a district) is no amount: "10.41" stays as it came.
        if (f->m_bNumeric && f->m_eSubType != kEditTeaor && f->m_eSubType != kEditDistrict)
            t = vyxedit::NumberFromOutside(t, f->m_nDecimals >= 0);
        // In a boxed chain the text is still whole only at the first field, before the groups are
        // cut from it. Outside such a chain a middle group holds just a piece, so only the field
        // that takes the rest is checked.
        if (boxedChain ? i == 0 : (f->m_eDrawType != kEditDrawStructured || i + 1 == chain.size()))
            f->ReportNotNumber(t);
        if (f->m_eDrawType != kEditDrawStructured || i + 1 == chain.size()) {
            f->SetValue(t);
            // A text wider than a one-line box is kept whole (nothing from outside is lost) and
            // drawn smaller where it does not fit; a fill names it, as typing it would be refused.
            // A value longer than the characters the box shows is kept whole and named too.
            if (CFillReport* report = CFillReport::Current()) {
                // A negative DrawnLength means no limit of characters. The length is tested first,
                // so a value that is both too long and too wide is named once, under the more
                // serious heading.
                if (const int shown = f->DrawnLength(); shown >= 0 && f->m_strValue.size() > shown)
                    report->AddLongerThanBox(*f, f->m_strValue);
                else if (!f->TakesOneLine(f->m_strValue))
                    report->AddTooWide(*f);
            }
            f->MarkPageModified();
            break;
        }
        // Each boxed field takes its own length from the front: with lengths 3, 3 and 2,
        // "12345678" gives "123", "456" and "78". QString::left returns the whole string for a
        // negative count, so a negative length is raised to 0 and takes nothing.
        f->SetValue(t.left(std::max(0, f->m_nTextLength)));
        f->MarkPageModified();
        t = t.mid(std::max(0, f->m_nTextLength));
    }
    return true;
}

void CVyxCtrlEdit::ReportNotNumber(const QString& text)
{
    // A text that is no number stays as it came (nothing of it is lost); the fill names it.
    if (!m_bNumeric || vyxedit::IsNumberText(text))
        return;
    // Outside a fill nothing is collected; typed text is named by NameTypedNotNumber instead.
    if (CFillReport* report = CFillReport::Current())
        report->AddNotNumber(*this, text);
}

// ---- saved data

XMLNode* CVyxCtrlEdit::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    const XMLTree& xml = Xml();
    // A height of 0 stands for no font of its own. The alignment is then left out too, and
    // ReadData keeps the value the field already has.
    if (m_lf.lfHeight != 0) {
        XMLNode* font = el->AppendChild(xml.CreateNode(QStringLiteral("Font")));
        WriteFontAttributes(font);
        XMLNode* align = el->AppendChild(xml.CreateNode(QStringLiteral("Alignment")));
        xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    }
    AppendTextElement(el, QStringLiteral("Default"), m_strDefault);
    QString v = m_strValue;
    if (m_eSubType == kEditSignpathWithBtn && !v.isEmpty())
        v += u'|' + m_strAttachedFile;
    AppendTextElement(el, QStringLiteral("Value"), v);
    return el;
}

// A missing element leaves its member as it was. The value is stored directly and not through
// SetValue, so a saved empty value stays empty instead of turning into the default, and loading
// reports nothing to a summary.
void CVyxCtrlEdit::ReadData(const XMLNode* el)
{
    CVyxCtrl::ReadData(el);
    if (!el)
        return;
    const XMLTree& xml = Xml();
    XMLNode* node = nullptr;
    std::int32_t n = 0;
    if (xml.FindNode(el, node, u"Font") == 0) {
        // Reading starts from a fresh CLogFont, so an attribute that is missing gets that type's
        // initial value and not the one from the field's present font.
        CLogFont lf;
        const auto read = [&](QStringView name, auto& member) {
            if (xml.GetAttributeInt(node, name, n) == 0)
                member = std::remove_reference_t<decltype(member)>(n);
        };
        read(u"Height", lf.lfHeight);
        read(u"Width", lf.lfWidth);
        read(u"Escapement", lf.lfEscapement);
        read(u"Orientation", lf.lfOrientation);
        read(u"Weight", lf.lfWeight);
        read(u"Italic", lf.lfItalic);
        read(u"Underline", lf.lfUnderline);
        read(u"StrikeOut", lf.lfStrikeOut);
        read(u"CharSet", lf.lfCharSet);
        read(u"OutPrecision", lf.lfOutPrecision);
        read(u"ClipPrecision", lf.lfClipPrecision);
        read(u"Quality", lf.lfQuality);
        read(u"PitchAndFamily", lf.lfPitchAndFamily);
        QString face;
        if (xml.GetAttribute(node, u"FaceName", face) == 0)
            lf.SetFaceName(face);
        m_lf = lf;
    }
    if (xml.FindNode(el, node, u"Alignment") == 0 && xml.GetAttributeInt(node, u"Horizontal", n) == 0)
        m_nHAlign = n;
    ReadTextElement(el, u"Default", m_strDefault);
    if (xml.FindNode(el, node, u"Value") == 0) {
        QString t;
        xml.GetText(node, t);
        m_strAttachedFile.clear();
        if (m_eSubType == kEditSignpathWithBtn && !t.isEmpty()) {
            const qsizetype bar = t.indexOf(u'|');
            // Text without a bar is taken as the file name alone, and the shown value is left
            // empty.
            if (bar < 0) {
                m_strValue.clear();
                m_strAttachedFile = t;
            } else {
                m_strValue = t.left(bar);
                m_strAttachedFile = t.mid(bar + 1);
            }
            // Only a bare certificate name of the document folder is kept.
            if (!IsBareSignFileName(m_strAttachedFile))
                m_strAttachedFile.clear();
        } else {
            m_strValue = t;
        }
    }
}

void CVyxCtrlEdit::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    const auto* s = dynamic_cast<const CVyxCtrlEdit*>(&source);
    if (!s)
        return;
    m_lf = s->m_lf;
    m_nHAlign = s->m_nHAlign;
    m_strDefault = s->m_strDefault;
    m_strValue = s->m_strValue;
    // Cleared before the early returns below, so on no path does the copy end up sharing the
    // source's file.
    m_strAttachedFile.clear();
    if (m_eSubType != kEditSignpathWithBtn || s->m_strAttachedFile.isEmpty())
        return;
    // The copy gets its own certificate file, so resetting one never deletes the other's.
    const QString from = s->CertificatePath(s->m_strAttachedFile);
    CKvrEditorDoc* doc = GetDocument();
    const QString name = doc ? doc->GetNextSignFileName() : QString();
    const QString to = CertificatePath(name);
    // The source path lies in the source's document folder and the target in this field's, so
    // copying between documents works too. QFile::copy does not overwrite, and on failure the
    // value is emptied so that the field does not show a certificate it lacks.
    if (from.isEmpty() || to.isEmpty() || !QFile::copy(from, to)) {
        m_strValue.clear();
        return;
    }
    m_strAttachedFile = name;
}

void CVyxCtrlEdit::ResetToDefault()
{
    for (CVyxCtrlEdit* f : Chain(false)) {
        f->m_strValue = f->m_strDefault;
        // The file goes first because DeleteCertificate needs the name that is cleared two lines
        // below.
        if (f->m_eSubType == kEditSignpathWithBtn && !f->m_strAttachedFile.isEmpty())
            f->DeleteCertificate();
        f->m_strAttachedFile.clear();
        f->m_mapContributions.clear();
        // The base class is named on purpose: a plain ResetToDefault call would enter this method
        // again for each field and walk the chain without end.
        f->CKvrVyxCtrlNode::ResetToDefault();
    }
}

// The text field as a summary: contributors report amounts; a numeric summary shows their total
// (spread over its chain, and reported on to its own summary), an alphanumeric one shows the
// reported number in Hungarian words (share and bond data on company-registry requests). Also the
// reporting side: which summary control an operation reports to, and ClearValue.

#include "controls/VyxCtrlEdit.h"

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

#include <stdexcept>

namespace {

// The summaries whose ModifySummary is running: a cascade that comes back to one of them (a
// summary naming itself, or a ring of summaries) stops there.
QSet<const CVyxCtrl*>& EditSummaryActive()
{
    static QSet<const CVyxCtrl*> active;
    return active;
}

class EditSummaryActiveScope
{
public:
    explicit EditSummaryActiveScope(const CVyxCtrl* c) : m_c(c) { EditSummaryActive().insert(c); }
    ~EditSummaryActiveScope() { EditSummaryActive().remove(m_c); }
    EditSummaryActiveScope(const EditSummaryActiveScope&) = delete;
    EditSummaryActiveScope& operator=(const EditSummaryActiveScope&) = delete;

private:
    const CVyxCtrl* m_c;
};

// The value in words; empty when it is empty or not a number.
QString EditSummaryWords(const QString& value, int decimals, bool useParsedDecimals)
{
    if (value.trimmed().isEmpty())
        return {};
    QString rest = value;
    int found = 0;
    double x = 0;
    try {
        x = ParseLocaleNumber(rest, found);
    } catch (const std::invalid_argument&) {
        return {};
    }
    QString words;
    NumberToWords(x, useParsedDecimals ? found : decimals, words);
    return words;
}

int EditSummaryDecimalsOf(const CVyxCtrl* c)
{
    const auto* e = dynamic_cast<const CVyxCtrlEdit*>(c);
    return e != nullptr ? e->m_nDecimals : 0;
}

// The currency's name from list 18 (the second U+0013 piece of its third column); the code
// itself when the list does not name it once.
QString EditSummaryCurrencyName(CConfig& config, const QString& code)
{
    CColumnDefinitionTbl columns;
    sql::Table table;
    try {
        if (!config.GetListTable(table, columns, 18) || columns.recordCount() < 1)
            return code;
        columns.getRecord(0);
        // The code is a bound value: a quote in imported XML stays a character.
        table.open(sql::Filter::Equals(CConfig::DataColumnName(columns.m_Name), code));
        if (table.recordCount() != 1)
            return code;
        const sql::Value* third = table.getRecord(0)->getValue(3); // "_ID" is field 0
        if (third == nullptr)
            return code;
        const QStringList pieces = third->asString().split(QChar(0x13));
        return pieces.size() >= 2 ? pieces[1] : code;
    } catch (const CThrownText&) {
        return code;
    } catch (const sql::Exception&) {
        return code;
    }
}

const char16_t* const kEditSummaryShareHeads[] = {
    u"reszveny:RészvényAdatok",      u"r0320:EuRtRészvény",
    u"r0510:NévreSzólóRészvények",   u"r0410:BemutatóraSzólóRészvények",
    u"r0420:EuRtÁtváltoztathatóKötvény", u"r0520:EuRtJegyzésiKötvény",
    u"r1010:RészvényekSzámaNévértéke", u"r0610:ÁtváltoztathatóKötvények",
    u"r0710:JegyzésiJogotBiztosítóKötvények", u"kotveny:Kötvény",
};

} // namespace

// ---- reporting side

CVyxCtrl* CVyxCtrlEdit::FindSummaryControl(SummaryReport operation) const
{
    if (m_strSummary.isEmpty() || m_pPage == nullptr)
        return nullptr;
    const CKvrEditorDoc* doc = GetDocument();
    const int formDocType = doc != nullptr ? doc->m_eFormDocType : -1;
    // On which forms the leading "$" of SummaryPage is taken off, and whether a decimal id is
    // tried after the name: one row per reporting operation.
    bool stripDollar = false;
    bool byId = false;
    switch (operation) {
    case SummaryReport::EndEdit:
    case SummaryReport::SetFullValue:
        stripDollar = formDocType == 0 || formDocType == 4 || formDocType == 5;
        byId = true;
        break;
    case SummaryReport::SetValue:
        stripDollar = formDocType != 1;
        break;
    case SummaryReport::ClearValue:
        stripDollar = formDocType == 0 || formDocType == 1 || formDocType == 2;
        break;
    case SummaryReport::Cascade:
        stripDollar = formDocType == 0;
        break;
    }
    CDocPageSettings* page = m_pPage;
    if (!m_strSummaryPage.isEmpty()) {
        QString name = m_strSummaryPage;
        if (stripDollar && name.startsWith(QLatin1Char('$')))
            name.remove(0, 1);
        page = doc != nullptr ? doc->FindPage(name) : nullptr;
    }
    if (page == nullptr)
        return nullptr;
    CVyxCtrl* control = page->FindControlByName(m_strSummary);
    if (control == nullptr && byId) {
        bool ok = false;
        const uint id = m_strSummary.toUInt(&ok);
        if (ok && id <= 0xFFFF)
            control = page->FindControlByID(std::uint16_t(id));
    }
    return control;
}

bool CVyxCtrlEdit::ReportToSummary(SummaryReport operation, double amount)
{
    CVyxCtrl* summary = FindSummaryControl(operation);
    if (summary == nullptr || EditSummaryActive().contains(summary))
        return false;
    summary->ModifySummary(this, amount);
    if (operation != SummaryReport::SetFullValue)
        summary->SetEnEditRecursive(true); // the summary is closed for typing
    return true;
}

// ---- the summary itself

double CVyxCtrlEdit::SummaryTotal() const
{
    // Contributors that are no longer in the document leave the total.
    const CKvrEditorDoc* doc = GetDocument();
    double total = 0;
    for (auto it = m_mapContributions.cbegin(); it != m_mapContributions.cend(); ++it)
        if (doc == nullptr || doc->FindControlByKey(it.key()) != nullptr)
            total += it.value();
    return total;
}

void CVyxCtrlEdit::SpreadSummaryText(QString text)
{
    m_strValue = text;
    if (m_nTextLength == 0)
        return;
    const bool right = m_bRightAlignment; // decided once, by this field
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        const int n = std::max(0, f->m_nTextLength);
        const bool last = i + 1 == chain.size();
        if (right) {
            QString piece = text.right(n);
            f->m_strValue = piece.rightJustified(n, QLatin1Char(' '));
            text.chop(std::min<qsizetype>(n, text.size()));
        } else if (last) {
            f->m_strValue = text; // the last field keeps text longer than the chain
            text.clear();
        } else {
            f->m_strValue = text.left(n);
            text = text.mid(n);
        }
    }
}

void CVyxCtrlEdit::ModifySummary(CVyxCtrl* contributor, double amount)
{
    if (contributor == nullptr || EditSummaryActive().contains(this))
        return;
    const EditSummaryActiveScope active(this);
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    if (m_bNumeric) {
        m_mapContributions[contributor->GetControlId().Value] = amount;
        const double total = SummaryTotal();
        SpreadSummaryText(total == 0 ? m_strDefault : vyxedit::FormatFixed(total, m_nDecimals));
        RebuildTreeLabel();
        if (!m_strSummary.isEmpty())
            ReportToSummary(SummaryReport::Cascade, total);
        return;
    }
    ShowNumberInWords(contributor);
}

void CVyxCtrlEdit::ShowNumberInWords(CVyxCtrl* contributor)
{
    // The contributor must be a control of this page.
    if (m_pPage == nullptr || m_pPage->FindControlByID(contributor->GetId()) != contributor)
        return;
    const CKvrEditorDoc* doc = GetDocument();
    const int formDocType = doc != nullptr ? doc->m_eFormDocType : -1;
    QString words;
    if (IsCompanyRequestForm(formDocType)) {
        if (m_strXmlName != QStringLiteral("szovegesen:Szövegesen"))
            return;
        const QString& tag = contributor->m_strXmlName;
        if (tag == QStringLiteral("db:Darab") || tag == QStringLiteral("nevertek:Névérték")
            || tag == QStringLiteral("pn:Pénznem")) {
            CVyxCtrl* head = contributor->GetHead(true);
            if (head == nullptr)
                return;
            bool shareHead = false;
            for (const char16_t* h : kEditSummaryShareHeads)
                shareHead = shareHead || head->m_strXmlName.contains(QString::fromUtf16(h));
            if (!shareHead)
                return;
            auto find = [head](const QString& path) { return dynamic_cast<CVyxCtrl*>(head->FindByXmlPath(path)); };
            CVyxCtrl* count = find(QStringLiteral("db:Darab"));
            if (count == nullptr)
                return;
            if (count->GetValue().isEmpty()) {
                ShowSummaryValue(QString());
                return;
            }
            words = EditSummaryWords(count->GetValue(), 0, true);
            if (words.isEmpty())
                return; // not a number: no words
            words += QStringLiteral(" darab ");
            CVyxCtrl* nominal = find(QStringLiteral("nevertek:Névérték"));
            if (nominal == nullptr)
                return;
            if (nominal->GetValue().isEmpty()) {
                ShowSummaryValue(QString());
                return;
            }
            words += EditSummaryWords(nominal->GetValue(), EditSummaryDecimalsOf(nominal), false);
            CVyxCtrl* currency = find(QStringLiteral("pn:Pénznem"));
            if (currency == nullptr)
                return;
            if (currency->GetValue().isEmpty()) {
                ShowSummaryValue(QString());
                return;
            }
            words += QLatin1Char(' ') + EditSummaryCurrencyName(*ChecksConfig(), currency->GetValue())
                     + QStringLiteral(" névértékű");
        } else if (tag == QStringLiteral("r11:Összeg")) {
            words = EditSummaryWords(contributor->GetValue(), EditSummaryDecimalsOf(contributor), false);
        } else {
            return;
        }
    } else {
        words = EditSummaryWords(contributor->GetValue(), EditSummaryDecimalsOf(contributor), false);
    }
    ShowSummaryValue(words.isEmpty() ? m_strDefault : words);
}

void CVyxCtrlEdit::ShowSummaryValue(const QString& text)
{
    SetFullValue(text);
    // A sub-head's structure-tree label may show this value: it follows the new one.
    RebuildTreeLabel();
}

void CVyxCtrlEdit::ClearValue()
{
    if (!IsEditable())
        return;
    if (!m_mapContributions.isEmpty()) {
        // A summary cannot be cleared by hand: it shows its contributors' total again.
        m_strValue = m_strDefault;
        if (m_eSubType == kEditSignpathWithBtn) {
            DeleteCertificate();
            m_strAttachedFile.clear();
        }
        const double total = SummaryTotal();
        m_strValue = total == 0 ? m_strDefault : vyxedit::FormatFixed(total, m_nDecimals);
        return;
    }
    ResetToDefault();
    if (!m_strSummary.isEmpty())
        ReportToSummary(SummaryReport::ClearValue, 0);
}

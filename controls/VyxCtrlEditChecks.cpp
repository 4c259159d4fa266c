// The text field's typing checks: what happens on every change of an open editor's text. Chains
// of fields reflow, boxes of a right-aligned number shift, a complete postal code brings the
// locality and the Budapest district, a TEÁOR code its activity name, a country switches the
// address fields, numbers stay inside their range and decimals, full fields pass the focus on.

#include "controls/VyxCtrlEdit.h"

#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "controls/IPageWindow.h"
#include "core/ThrownText.h"
#include "widgets/CListDlg.h"

#include <QStringList>

#include <algorithm>

bool g_bInEditChanged = false;

namespace {

CConfig* g_editChecksConfig = nullptr;

// Raises g_bInEditChanged for its lifetime and puts back what was there.
class EditChecksGuard
{
public:
    explicit EditChecksGuard(bool value) : m_old(g_bInEditChanged) { g_bInEditChanged = value; }
    ~EditChecksGuard() { g_bInEditChanged = m_old; }
    EditChecksGuard(const EditChecksGuard&) = delete;
    EditChecksGuard& operator=(const EditChecksGuard&) = delete;

private:
    bool m_old;
};

bool EditChecksIsTextChainType(int subType)
{
    return subType == kEditStandard || (subType >= 8 && subType <= 55);
}

// The postal-code list: the localities of the code (bound value, never SQL text).
struct EditChecksZipLookup
{
    bool listOk = false;
    sql::Filter filter;
    QStringList localities;
};

EditChecksZipLookup EditChecksFindLocalities(CConfig& config, const QString& code)
{
    EditChecksZipLookup out;
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    sql::Table table;
    try {
        if (!config.GetListTable(table, columns, list, 35) || list.recordCount() != 1
            || columns.recordCount() != list.m_Columns || columns.recordCount() < 1)
            return out;
        columns.getRecord(0);
        out.filter = sql::Filter::Equals(CConfig::DataColumnName(columns.m_Name), code);
        out.listOk = true;
        table.open(out.filter);
        for (int r = 0; r < table.recordCount(); ++r) {
            const sql::Value* v = table.getRecord(r)->getValue(QStringLiteral("Helyiség"));
            out.localities << (v != nullptr ? v->asString() : QString());
        }
    } catch (const CThrownText&) {
        out.localities.clear();
    } catch (const sql::Exception&) {
        out.localities.clear();
    }
    return out;
}

} // namespace

CConfig* CVyxCtrlEdit::ChecksConfig() { return g_editChecksConfig != nullptr ? g_editChecksConfig : &theConfig; }

void CVyxCtrlEdit::SetChecksConfig(CConfig* config) { g_editChecksConfig = config; }

CVyxCtrlEdit::EditCheck CVyxCtrlEdit::CheckForSubType(int subType)
{
    switch (subType) {
    case kEditZipCode:
        return EditCheck::ZipCode;
    case kEditTeaor:
        return EditCheck::Teaor;
    case kEditCountry:
    case kEditCountryWithBtnLong:
    case kEditNyelvek:
        return EditCheck::Country;
    case kEditSignpathWithBtn:
        return EditCheck::SignPath;
    default:
        break;
    }
    if (subType == 0 || (subType >= 8 && subType <= 10) || (subType >= 12 && subType <= 23)
        || (subType >= 25 && subType <= 55))
        return EditCheck::ChainText;
    return EditCheck::Plain; // 1, 3, 4, 7, 56, above 57
}

void CVyxCtrlEdit::OnEditChanged()
{
    if (!m_pEditor)
        return;
    m_pEditor->setFocus();
    const QString text = m_pEditor->Text();
    if (g_bInEditChanged)
        return;
    const EditCheck check = CheckForSubType(m_eSubType);
    {
        // Lowered again when the check ends, also when it throws.
        EditChecksGuard guard(check != EditCheck::Plain);
        switch (check) {
        case EditCheck::Plain:
            PlainCheck(text);
            break;
        case EditCheck::ChainText:
            CheckChainText(text);
            break;
        case EditCheck::ZipCode:
            CheckZipCode(text);
            break;
        case EditCheck::Teaor:
            CheckTeaorCode(text);
            break;
        case EditCheck::Country:
            CheckCountry(text);
            break;
        case EditCheck::SignPath:
            CheckSignPath(text);
            break;
        }
    }
    MarkPageModified();
}

void CVyxCtrlEdit::CaretToEnd()
{
    if (!m_pEditor)
        return;
    m_pEditor->SetSel(int(m_strValue.size()), -1);
    m_pEditor->ensureCursorVisible();
}

// The range and decimals rules are for a number the user types. A text that is no number (one
// kept as read, with a key added to it) is not one to check: read as a number it would go back
// to the default or lose a key, a number nobody typed. The callers pass it by; it stays as typed,
// and the end of the edit names it.
bool CVyxCtrlEdit::ApplyRangeRule(const QString& tooLargeSource)
{
    if (m_nMinValue == m_nMaxValue)
        return false;
    const double x = vyxedit::ParseNumber(m_strValue); // letters read as 0
    if (x < m_nMinValue) {
        m_strValue = m_strDefault;
    } else if (x > m_nMaxValue) {
        m_strValue = tooLargeSource.left(std::max<qsizetype>(0, tooLargeSource.size() - 1));
    } else {
        return false;
    }
    FillChainEditors();
    return true;
}

bool CVyxCtrlEdit::ApplyDecimalsRule()
{
    if (m_nDecimals <= 0)
        return false;
    // The Hungarian decimal comma, never the process locale.
    const qsizetype p = m_strValue.lastIndexOf(QLatin1Char(','));
    if (p < 0 || m_strValue.size() <= p + m_nDecimals + 1)
        return false;
    m_strValue = m_strValue.left(p + m_nDecimals + 1);
    FillChainEditors();
    return true;
}

void CVyxCtrlEdit::AutoAdvance()
{
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (chain[i]->m_pEditor) {
            chain[i]->m_pEditor->setFocus();
            return;
        }
    }
}

void CVyxCtrlEdit::PlainCheck(const QString& text)
{
    m_strValue = text;
    if (m_nTextLength == 0 || text.size() < m_nTextLength)
        return;
    if (m_bNumeric && vyxedit::IsNumberText(text)) {
        ApplyRangeRule(text);
        ApplyDecimalsRule();
        CaretToEnd();
    }
    AutoAdvance();
}

void CVyxCtrlEdit::CheckChainText(const QString& text)
{
    if (m_pEditor->IsMultiLine()) {
        // A. The reflow over the chain. Fields without an editor (read-only) are passed over;
        // the last field keeps whatever does not fit, so nothing typed is lost.
        int end = m_pEditor->SelEnd();
        const bool atEnd = end < 0 || end == text.size();
        std::vector<CVyxCtrlEdit*> fields;
        for (CVyxCtrlEdit* f : Chain(false))
            if (f->m_pEditor)
                fields.push_back(f);
        QString rest;
        for (CVyxCtrlEdit* f : fields) {
            rest += f->m_pEditor->Text();
            f->m_pEditor->SetText(QString());
        }
        CColorEdit* target = nullptr;
        int position = 0;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            CVyxCtrlEdit* f = fields[k];
            CColorEdit* e = f->m_pEditor;
            if (!rest.isEmpty())
                e->SetText(rest);
            const QString shown = e->Text();
            const bool last = k + 1 == fields.size();
            if (e->LineCount() <= 1 || last) {
                f->m_strValue = shown;
                rest.clear();
                if (!target) {
                    target = e;
                    position = atEnd ? int(shown.size()) : std::min<int>(end, int(shown.size()));
                }
                continue;
            }
            const int n = std::max(1, e->LineIndex(1)); // the first line, with its trailing blank
            f->m_strValue = shown.left(n);
            e->SetText(f->m_strValue);
            rest = shown.mid(n);
            if (rest.isEmpty() && atEnd) {
                target = e;
                position = n;
            } else if (!target && n > end) {
                target = e;
                position = end;
            } else {
                end -= n;
            }
        }
        if (!target) {
            target = m_pEditor;
            position = int(m_pEditor->Text().size());
        }
        target->SetSel(position, position);
        target->ensureCursorVisible();
        target->setFocus();
        return;
    }
    if (m_bRightAlignment) {
        // B. One number over right-aligned boxes: this field holds its last characters.
        m_strValue = text;
        const std::vector<CVyxCtrlEdit*> chain = Chain(false);
        QString joined;
        for (CVyxCtrlEdit* f : chain)
            joined = f->m_strValue + joined;
        const QString whole = joined;
        for (CVyxCtrlEdit* f : chain) {
            // Each field takes its characters off the end, so no two fields repeat them.
            const qsizetype take = f->m_nTextLength > 0 ? std::min<qsizetype>(f->m_nTextLength, joined.size())
                                                        : joined.size();
            f->m_strValue = joined.right(take);
            joined.chop(take);
            if (f->m_pEditor)
                f->m_pEditor->SetText(f->m_strValue);
        }
        if (m_bNumeric && m_nTextLength > 0 && m_strValue.size() >= m_nTextLength && vyxedit::IsNumberText(whole)) {
            ApplyRangeRule(whole);
            ApplyDecimalsRule();
        }
        CaretToEnd();
        return;
    }
    // C. One line on its own.
    m_strValue = text;
    if (m_nTextLength == 0 || text.size() < m_nTextLength)
        return;
    if (m_bNumeric && m_nMinValue != m_nMaxValue && vyxedit::IsNumberText(text)) {
        ApplyRangeRule(text);
        ApplyDecimalsRule();
        CaretToEnd();
    }
    AutoAdvance();
}

void CVyxCtrlEdit::CheckZipCode(const QString& text)
{
    if (text == m_strValue)
        return;
    m_strValue = text;
    if (m_pEditor->Limit() == 0 || m_pEditor->Limit() != text.size())
        return; // not complete yet
    const int k = text.left(3).toInt();
    CVyxCtrlEdit* city = NextField();
    if (!city || city->m_eSubType != kEditCity)
        return;
    if (m_pParentWnd) {
        // The previous popup goes; the page window's pointer follows by itself.
        if (QWidget* popup = m_pParentWnd->m_pPopupList.data()) {
            if (auto* dlg = qobject_cast<CListDlg*>(popup))
                dlg->DestroyWindow();
            else
                popup->deleteLater();
            m_pParentWnd->m_pPopupList.clear();
        }
    }
    QString locality;
    if (m_bDomestic) {
        const EditChecksZipLookup found = EditChecksFindLocalities(*ChecksConfig(), text);
        if (found.localities.size() == 1) {
            locality = found.localities.front();
        } else if (found.localities.size() > 1 && m_pParentWnd && m_pParentWnd->HostWidget()) {
            // Several localities: a popup list beside the City field. Its columns are changed for
            // this dialog only (code hidden, locality shown), not in the definitions.
            QWidget* host = m_pParentWnd->HostWidget();
            auto* dlg = new CListDlg(host, 35, ChecksConfig());
            dlg->m_nOwnerTag = kEditCity;
            dlg->m_filter = found.filter;
            dlg->m_columnVisible.insert(0, false);
            dlg->m_columnVisible.insert(1, true);
            dlg->m_strOutFormat = QStringLiteral("%0");
            dlg->Create();
            const CVyxRect r = city->GetRect();
            const QSize size = dlg->size();
            int top = r.top - size.height();
            if (top < 0)
                top = r.bottom;
            int left = r.right - size.width();
            if (left < 0 && city->m_pEditor)
                left = city->m_pEditor->geometry().left();
            if (left + size.width() > host->width() && city->m_pEditor)
                left = city->m_pEditor->geometry().left() + city->m_pEditor->geometry().width() - size.width();
            dlg->move(left, top);
            dlg->raise();
            dlg->update();
            m_pParentWnd->m_pPopupList = dlg;
        }
    }
    // The district field after the city field.
    CVyxCtrlEdit* district = nullptr;
    const std::vector<CVyxCtrlEdit*> after = city->Chain(false);
    for (std::size_t i = 1; i < after.size(); ++i) {
        if (after[i]->m_eSubType == kEditDistrict) {
            district = after[i];
            break;
        }
    }
    auto setEditor = [](CVyxCtrlEdit* f) {
        if (f->m_pEditor && f->m_pEditor->Text() != f->m_strValue)
            f->m_pEditor->SetText(f->m_strValue);
    };
    if (locality.isEmpty()) {
        city->m_strValue.clear();
        setEditor(city);
        if (city->m_pEditor) {
            city->m_pEditor->setFocus();
            city->m_pEditor->SetSel(0, -1);
        }
        if (district) {
            district->m_strValue.clear();
            setEditor(district);
        }
        return;
    }
    city->m_strValue = locality;
    setEditor(city);
    if (city->m_pEditor) {
        city->m_pEditor->setFocus();
        city->m_pEditor->SetSel(0, -1);
    }
    if (m_bDomestic && district) {
        district->m_strValue = k >= 101 && k <= 123 ? text.mid(1, 2) : QString();
        setEditor(district);
    }
}

void CVyxCtrlEdit::CheckTeaorCode(const QString& text)
{
    m_strValue = text;
    if (text.size() != m_pEditor->Limit())
        return;
    std::vector<CVyxCtrlEdit*> following;
    const std::vector<CVyxCtrlEdit*> chain = Chain(false);
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (EditChecksIsTextChainType(chain[i]->m_eSubType))
            following.push_back(chain[i]);
    QString gathered;
    for (CVyxCtrlEdit* f : following) {
        const QString t = f->m_pEditor ? f->m_pEditor->Text() : QString();
        gathered += t.isEmpty() ? f->m_strValue : t;
    }
    QString name = ChecksConfig()->GetTevekenyseg(text);
    if (name.isEmpty())
        name = gathered; // an unknown code keeps what the user had
    for (CVyxCtrlEdit* f : following)
        if (f->m_pEditor)
            f->m_pEditor->SetText(QString());
    for (CVyxCtrlEdit* f : following) {
        if (!f->m_pEditor)
            continue;
        f->m_pEditor->SetText(name);
        {
            // The name flows over the chain: the next field's check runs with the guard down.
            EditChecksGuard lowered(false);
            f->OnEditChanged();
        }
        if (f->m_pEditor) {
            f->m_pEditor->setFocus();
            f->m_pEditor->SetSel(0, -1);
        }
        break;
    }
}

void CVyxCtrlEdit::CheckCountry(const QString& text)
{
    const bool domestic = text.isEmpty() || text == QStringLiteral("HU") || text == QStringLiteral("Magyarország");
    m_strValue = text;
    const bool before = m_bDomestic;
    const std::vector<CVyxCtrlEdit*> chain = Chain(false); // stops at a control that is no text field
    for (std::size_t i = 1; i < chain.size(); ++i) {
        CVyxCtrlEdit* f = chain[i];
        if (f->m_pEditor) {
            if (f->m_eSubType == kEditZipCode) {
                f->m_pEditor->SetNumericOnly(domestic);
                f->m_pEditor->LimitText(domestic ? 4 : f->m_nTextLength);
            } else if (f->m_eSubType == kEditDistrict) {
                f->m_pEditor->SetNumericOnly(domestic);
            }
        }
        if (domestic != before) {
            if (f->m_pEditor)
                f->m_pEditor->SetText(QString());
            f->m_strValue.clear();
        }
        f->m_bDomestic = domestic;
    }
    m_bDomestic = domestic;
}

void CVyxCtrlEdit::CheckSignPath(const QString& text)
{
    // The value comes from the file choice or the filing XML; typing can only empty it.
    if (!text.isEmpty())
        m_pEditor->SetText(m_strValue);
}

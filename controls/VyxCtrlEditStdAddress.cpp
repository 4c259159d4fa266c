// The postal code and the settlement of an address chain ([country,] postal code, settlement,
// district): both fill each other from the postal-code list of the definitions database while a
// domestic address is typed. The typed text reaches SQLite only as bound parameters.

#include "controls/VyxCtrlEditStd.h"

#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "controls/IPageWindow.h"
#include "widgets/CMFCListCtrlX.h"

namespace {

// Each keystroke in either field runs a prefix query, and its hit count decides what follows: one
// hit can complete the typed text, several are offered in a list, and a pick goes through
// OnListItemSelected. Edit has to come first, because it stores in m_bDomesticAddress whether the
// lookups run at all. m_bUpdating is held while a field writes its own and its neighbours' texts,
// so the change handlers return at once instead of starting another lookup. A settlement with
// several codes ends its own edit and passes its name to the postal code as a filter.
const QString& StdAddrSettlementColumnName()
{
    static const QString name = QStringLiteral("Helyiség");
    return name;
}

// The escape covers wildcards in the typed text, so only the final % acts as one. This works only
// in statements that also say escape '\', as those here do.
QString StdAddrPrefixPattern(const QString& text)
{
    return sql::EscapeLike(text) + QLatin1Char('%');
}

// A missing record or value reads as an empty text, so callers need no check of their own.
QString StdAddrText(sql::RecordSet& rows, int row, int column)
{
    sql::Record* rec = rows.getRecord(row);
    const sql::Value* v = rec ? rec->getValue(column) : nullptr;
    return v ? v->asString() : QString();
}

// A neighbour of the address gets a value; its open editor (if any) shows it.
void StdAddrSetNeighbour(CVyxCtrlEdit* field, const QString& text)
{
    if (!field)
        return;
    field->SetFullValue(text);
    // The editor is given GetValue rather than the passed text, so it shows what the field holds
    // after SetFullValue.
    if (field->m_pEditor)
        field->m_pEditor->SetText(field->GetValue());
}

} // namespace

// The walk starts at the first field, so the result is the same from whichever field of the chain
// it is asked. Without a leading country field the first field is taken as the postal code by
// position alone; its subtype is not checked. Both pointers may be null.
AddressChain FindAddressChain(const CVyxCtrlEdit* field)
{
    AddressChain a;
    if (!field)
        return a;
    CVyxCtrlEdit* head = field->FirstField();
    if (head && (head->m_eSubType == kEditCountry || head->m_eSubType == kEditCountryWithBtnLong)) {
        a.country = head;
        a.postalCode = head->NextField();
    } else {
        a.postalCode = head;
    }
    a.domestic = vyxstd::IsDomesticCountry(a.country != nullptr, a.country ? a.country->GetValue() : QString());
    return a;
}

// ---- the postal code

CVyxCtrlEditStdZipCode::CVyxCtrlEditStdZipCode(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id,
                                               int tabIndex)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdZipCode::CVyxCtrlEditStdZipCode(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEditStd(source, page)
{
}

bool CVyxCtrlEditStdZipCode::Edit(bool visible, bool)
{
    // The base is called with true whatever the caller passed for the second argument.
    if (!CVyxCtrlEditStd::Edit(visible, true))
        return false;
    m_bDomesticAddress = FindAddressChain(this).domestic;
    if (!m_pEditor)
        return false;
    m_pEditor->SetNumericOnly(m_bDomesticAddress);
    // A domestic code is held to four digits; a foreign one gets the field's own length, with a
    // negative length raised to 0.
    m_pEditor->LimitText(m_bDomesticAddress ? 4 : std::max(0, m_nTextLength));
    m_pEditor->SetSel(0, -1);
    m_pEditor->ensureCursorVisible();
    return true;
}

// The value is read before and after the base handler, and an unchanged text ends the call unless
// force is set. EditWithSettlement needs force, since it changes the filter and not the text.
void CVyxCtrlEditStdZipCode::LookupPostalCode(bool force)
{
    if (m_bUpdating)
        return;
    const QString old = GetValue();
    CVyxCtrlEditStd::OnEditChanged();
    if (!m_bDomesticAddress)
        return;
    // Cleared on every way out, so that the next keystroke is followed again.
    vyxstd::FlagScope updating(m_bUpdating, true);
    const QString cur = GetValue();
    ListColumns lc;
    if (!LoadListColumns(vyxstd::kPostalCodeListId, lc)) {
        CloseList();
        return;
    }
    if (!force && cur == old)
        return;
    CVyxCtrlEdit* settlement = NextField();
    CVyxCtrlEdit* district = settlement ? settlement->NextField() : nullptr;
    // The chain can lead back to its start: with only two fields the one after the settlement is
    // this one, and writing a district there would overwrite the postal code.
    if (district == this)
        district = nullptr;
    if (cur.isEmpty()) {
        StdAddrSetNeighbour(settlement, {});
        StdAddrSetNeighbour(district, {});
        CloseList();
        return;
    }
    // The first column of the definition is taken as the code and the last as the settlement.
    // Table and column names go into the statement text because SQL can bind values only, not
    // identifiers.
    const QString cols = lc.columns.join(QStringLiteral(", "));
    const QString& c0 = lc.columns.front();
    const QString& cl = lc.columns.back();
    QString sqlText;
    std::vector<QString> params{StdAddrPrefixPattern(cur)};
    if (!m_strSettlementFilter.isEmpty()) {
        sqlText = QStringLiteral("select %1 from %2 where %3 like ? escape '\\' and %4 = ? order by %3")
                      .arg(cols, lc.table, c0, cl);
        // The order of the parameters must follow the question marks: first the prefix, then the
        // settlement.
        params.push_back(m_strSettlementFilter);
    } else {
        sqlText = QStringLiteral("select %1 from %2 where %3 like ? escape '\\' order by %3").arg(cols, lc.table, c0);
    }
    std::vector<QString> names(lc.names.cbegin(), lc.names.cend());
    sql::RecordSet rows;
    if (!RunLookup(rows, sqlText, names, params))
        return;
    const int last = int(names.size()) - 1;
    if (rows.count() < 2) {
        // Completion needs a text that has grown, otherwise deleting would be undone at once. If
        // 1234 is the only code starting with 123, typing the 3 after 12 writes 1234 and selects
        // the 4, so the next key replaces it; deleting from 1234 back to 123 completes nothing.
        if (rows.count() == 1 && cur.size() > old.size()) {
            // Typed on to a single code: completed, the part not typed selected.
            const QString code = StdAddrText(rows, 0, 0);
            const QString place = StdAddrText(rows, 0, last);
            m_strValue = code;
            if (m_pEditor) {
                m_pEditor->SetText(code);
                m_pEditor->SetSel(int(cur.size()), -1);
                m_pEditor->ensureCursorVisible();
            }
            StdAddrSetNeighbour(settlement, place);
            StdAddrSetNeighbour(district, vyxstd::DistrictOf(GetValue(), 3));
        }
        CloseList();
        return;
    }
    ShowList(rows, 0);
    // With a filter set the settlement is already known, so the neighbours are left alone.
    if (m_strSettlementFilter.isEmpty()) {
        // Do all the matching codes belong to one settlement?
        const QString groupSql =
            QStringLiteral("select %1 from %2 where %3 like ? escape '\\' group by %4").arg(cols, lc.table, c0, cl);
        sql::RecordSet groups;
        if (!RunLookup(groups, groupSql, names, {StdAddrPrefixPattern(cur)}))
            return;
        // Grouping leaves one row per settlement. If 1234 and 1235 belong to the same one, there
        // is one row and its name is filled in; with two settlements the field is emptied, so that
        // no earlier name stays beside a code it may not belong to.
        StdAddrSetNeighbour(settlement, groups.count() == 1 ? StdAddrText(groups, 0, last) : QString());
        StdAddrSetNeighbour(district, vyxstd::DistrictOf(GetValue(), 3));
    }
}

void CVyxCtrlEditStdZipCode::OnListItemSelected(int item, int)
{
    if (!m_pList)
        return;
    // Held until the end, because SetText below would otherwise count as typing and start a new
    // lookup.
    vyxstd::FlagScope updating(m_bUpdating, true);
    const QString code = m_pList->GetItemText(item, 0);
    const QString place = m_pList->GetItemText(item, 1);
    SetFullValue(code);
    if (m_pEditor) {
        m_pEditor->SetText(GetValue());
        m_pEditor->SetSel(0, -1);
        m_pEditor->ensureCursorVisible();
    }
    CVyxCtrlEdit* settlement = NextField();
    CVyxCtrlEdit* district = settlement ? settlement->NextField() : nullptr;
    StdAddrSetNeighbour(settlement, place);
    if (district != this)
        StdAddrSetNeighbour(district, vyxstd::DistrictOf(GetValue(), 0));
    if (m_pEditor)
        m_pEditor->setFocus();
}

// Opens the editor and offers only the codes of the given settlement; the filter then also applies
// to later keystrokes, until EndEdit. For a foreign address the result is false although the
// editor has been opened.
bool CVyxCtrlEditStdZipCode::EditWithSettlement(const QString& settlement, bool visible, bool thisOnly)
{
    if (!Edit(visible, thisOnly) || !m_bDomesticAddress)
        return false;
    m_strSettlementFilter = settlement;
    LookupPostalCode(true);
    return true;
}

void CVyxCtrlEditStdZipCode::EndEdit()
{
    CloseList();
    CVyxCtrlEditStd::EndEdit();
    // Without this the next ordinary edit would still be limited to the last settlement.
    m_strSettlementFilter.clear();
}

void CVyxCtrlEditStdZipCode::SetZoom(double zoom)
{
    CVyxCtrlEditStd::SetZoom(zoom);
    RepositionList();
}

// ---- the settlement

CVyxCtrlEditStdCity::CVyxCtrlEditStdCity(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdCity::CVyxCtrlEditStdCity(const CVyxCtrlEdit& source, CDocPageSettings* page)
    : CVyxCtrlEditStd(source, page)
{
}

bool CVyxCtrlEditStdCity::Edit(bool visible, bool)
{
    if (!CVyxCtrlEditStd::Edit(visible, true))
        return false;
    const AddressChain a = FindAddressChain(this);
    m_bDomesticAddress = a.domestic;
    const QString code = a.postalCode ? a.postalCode->GetValue() : QString();
    // Without a code there is nothing to narrow the settlements by; the list then waits for typing
    // in OnEditChanged.
    if (!m_bDomesticAddress || code.isEmpty())
        return true;
    ListColumns lc;
    if (!LoadListColumns(vyxstd::kPostalCodeListId, lc) || lc.columns.size() < 2)
        return false; // the editor stays open
    // Several codes can share a settlement, hence distinct. STRINGCOMP is not one of SQLite's
    // built-in collations: the connection must have it registered or the statement fails.
    const QString sqlText =
        QStringLiteral("select distinct %1 from %2 where %3 like ? escape '\\' order by %1 collate STRINGCOMP")
            .arg(lc.columns[1], lc.table, lc.columns[0]);
    sql::RecordSet rows;
    if (!RunLookup(rows, sqlText, {lc.names[1]}, {StdAddrPrefixPattern(code)}) || rows.count() == 0)
        return true;
    if (rows.count() == 1) {
        // A single settlement is suggested only in an empty field, so an existing value is never
        // replaced by opening the editor. It is put into the editor alone, fully selected;
        // m_strValue is not set here.
        if (m_strValue.isEmpty() && m_pEditor) {
            vyxstd::FlagScope updating(m_bUpdating, true);
            m_pEditor->SetText(StdAddrText(rows, 0, 0));
            m_pEditor->SetSel(0, -1);
            m_pEditor->ensureCursorVisible();
        }
        return true;
    }
    ShowList(rows, 0);
    return true;
}

void CVyxCtrlEditStdCity::OnEditChanged()
{
    if (m_bUpdating)
        return;
    const QString old = GetValue();
    CVyxCtrlEditStd::OnEditChanged();
    if (!m_bDomesticAddress)
        return;
    // Cleared on every way out, so that the next keystroke is followed again.
    vyxstd::FlagScope updating(m_bUpdating, true);
    const QString value = GetValue();
    if (value == old)
        return;
    // An open list is not queried again, only searched for the typed prefix. Below two characters
    // it is closed and no query runs.
    if (m_pList) {
        if (value.size() < 2) {
            CloseList();
            return;
        }
        QString prefix = value;
        m_pList->FindItemByPrefix(prefix, 0);
    } else if (value.size() < 2) {
        return;
    }
    ListColumns lc;
    if (!LoadListColumns(vyxstd::kPostalCodeListId, lc))
        return;
    // The column is found by its name here, while Edit and FillPostalCode take the second column
    // by position.
    const qsizetype n = lc.names.indexOf(StdAddrSettlementColumnName());
    if (n < 0)
        return; // a list without "Helyiség": the field works without a list
    const QString& column = lc.columns[n];
    const std::vector<QString> names{lc.names[n]};
    if (!m_pList) {
        const QString firstSql =
            QStringLiteral("select distinct %1 from %2 where %1 like ? escape '\\' order by %1 collate STRINGCOMP")
                .arg(column, lc.table);
        sql::RecordSet rows;
        // The list is loaded by the first two characters only, even if more are typed: for "Deb"
        // it holds everything starting with "De", so it can stay open while the text changes
        // behind them.
        if (!RunLookup(rows, firstSql, names, {StdAddrPrefixPattern(value.left(2))}) || rows.count() == 0)
            return;
        ShowList(rows, 0);
        if (m_pList) {
            QString prefix = value;
            m_pList->FindItemByPrefix(prefix, 0);
        }
    }
    const QString wholeSql = QStringLiteral("select distinct %1 from %2 where %1 like ? escape '\\'").arg(column, lc.table);
    sql::RecordSet rows;
    if (!RunLookup(rows, wholeSql, names, {StdAddrPrefixPattern(value)}))
        return;
    if (rows.count() == 0) {
        CloseList();
        return;
    }
    // The whole typed text decides on completion. A text that became shorter is not completed, so
    // deleting works; one of equal length, with a character replaced, is.
    if (rows.count() == 1 && value.size() >= old.size()) {
        m_strValue = StdAddrText(rows, 0, 0);
        // Item -1 keeps the m_strValue just set instead of reading the list. The call selects the
        // whole text, so the selection is then set again to start after the typed characters; the
        // editor is tested first because filling the postal code may have ended this edit.
        OnListItemSelected(-1, 0); // writes it and fills the postal code
        if (m_pEditor) {
            m_pEditor->SetSel(int(value.size()), -1);
            m_pEditor->ensureCursorVisible();
        }
    }
}

void CVyxCtrlEditStdCity::OnListItemSelected(int item, int subItem)
{
    vyxstd::FlagScope updating(m_bUpdating, true);
    if (item >= 0 && m_pList)
        m_strValue = m_pList->GetItemText(item, subItem);
    if (m_pEditor) {
        m_pEditor->SetText(m_strValue);
        m_pEditor->SetSel(0, -1);
        m_pEditor->ensureCursorVisible();
    }
    FillPostalCode();
    // Tested again because FillPostalCode can call EndEdit.
    if (m_pEditor)
        m_pEditor->setFocus();
}

// Finds all codes of exactly this settlement and writes the part they share: 1234 and 1235 give
// 123, a single code is written whole. A postal code that already has a value is left as it is,
// and then neither the district is filled nor the edit moved on.
void CVyxCtrlEditStdCity::FillPostalCode()
{
    ListColumns lc;
    if (!LoadListColumns(vyxstd::kPostalCodeListId, lc) || lc.columns.size() < 2)
        return;
    const QString sqlText = QStringLiteral("select %1, %2 from %3 where %2 = ?").arg(lc.columns[0], lc.columns[1], lc.table);
    sql::RecordSet rows;
    if (!RunLookup(rows, sqlText, {lc.names[0], lc.names[1]}, {m_strValue}) || rows.count() == 0)
        return; // a settlement not in the list: nothing to fill
    std::vector<QString> codes;
    for (int r = 0; r < rows.count(); ++r)
        codes.push_back(StdAddrText(rows, r, 0));
    const QString code = vyxstd::CommonPrefix(codes);
    CVyxCtrlEdit* postal = PrevField();
    if (!postal || postal == this || !postal->GetFullValue().isEmpty())
        return;
    StdAddrSetNeighbour(postal, code);
    // The two digits after a leading 1 become the district: 1114 gives 11, and so does the shared
    // part 111. A shorter prefix such as 11 does not hold both digits yet.
    if (code.startsWith(u'1') && code.size() >= 3) {
        CVyxCtrlEdit* district = NextField();
        if (district && district != postal)
            StdAddrSetNeighbour(district, code.mid(1, 2));
    }
    if (rows.count() != 1) {
        // Several codes: the postal code is edited next, offering this settlement's codes only.
        const QString settlement = m_strValue;
        // This edit is closed before the postal code's editor opens. The page's current control
        // changes only if that editor did open for a domestic address.
        EndEdit();
        auto* zip = dynamic_cast<CVyxCtrlEditStdZipCode*>(postal);
        if (zip && zip->EditWithSettlement(settlement, true, false) && m_pParentWnd)
            m_pParentWnd->SetCurrentControl(zip);
    }
}

void CVyxCtrlEditStdCity::EndEdit()
{
    CloseList();
    CVyxCtrlEditStd::EndEdit();
}

void CVyxCtrlEditStdCity::SetZoom(double zoom)
{
    CVyxCtrlEditStd::SetZoom(zoom);
    RepositionList();
}

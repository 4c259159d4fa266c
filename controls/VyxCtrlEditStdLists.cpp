// The list fields of the standard-edit family: a SubType with a pick list drops its whole list
// beside the editor and completes the typing from it; the person and representation type shows
// two lists under group headings. Names from the definitions reach SQL only as quoted
// identifiers; nothing the user types does.

#include "controls/VyxCtrlEditStd.h"

#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlGroup.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "widgets/CMFCListCtrlX.h"

#include <QScrollBar>
#include <QSet>

// ---- pure rules

namespace vyxstd {

// Replaces each "%" plus number in the format with the column of that zero-based number and copies
// the rest unchanged. "%1 (%0)" with the columns "HU" and "Hungary" gives "Hungary (HU)". Inserted
// column text is not scanned again, so a "%" inside it stays as it is.
QString FormatListOutput(const QString& format, const QStringList& columns)
{
    QString out;
    out.reserve(format.size() + 32);
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        // A "%" at the end or before anything but a digit is plain text. isDigit() also accepts
        // digits of other scripts, which the loop below would not consume, so they are ruled out
        // here.
        if (c != u'%' || i + 1 >= n || !format[i + 1].isDigit() || format[i + 1].unicode() > u'9') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        long long number = 0;
        while (j < n && format[j] >= u'0' && format[j] <= u'9') {
            // Further digits are still consumed but no longer counted, so an endless number cannot
            // overflow; it stays far above any real column count.
            if (number < 1000000)
                number = number * 10 + (format[j].unicode() - u'0');
            ++j;
        }
        // A number past the last column puts nothing in the output: "%7" with two columns
        // vanishes.
        if (number < columns.size())
            out += columns[qsizetype(number)];
        // The loop's own increment then lands on the first character after the number.
        i = j - 1;
    }
    return out;
}

} // namespace vyxstd

namespace {

// The texts of a list row's columns, in order.
QStringList StdListRowTexts(const CMFCListCtrlX* list, int item)
{
    // The position of a text in this list is the number that a "%" placeholder of the output
    // format refers to.
    QStringList texts;
    for (int c = 0; c < list->GetColumnCount(); ++c)
        texts << list->GetItemText(item, c);
    return texts;
}

// The editor shows the value, all of it selected.
void StdListShowValue(CColorEdit* editor, const QString& value)
{
    if (!editor)
        return;
    editor->SetText(value);
    editor->SetSel(0, -1);
    editor->ensureCursorVisible();
    // After a click the focus goes back from the list to the editor, so typing can go on there.
    editor->setFocus();
}

const QStringList& SzemelyKepviseletHeadings()
{
    static const QStringList headings{QStringLiteral("Személytípus"), QStringLiteral("Képviselet típusa")};
    return headings;
}

} // namespace

// ---- the whole list of a definition

bool CVyxCtrlEditStd::QueryWholeList(int listId, int orderColumn, sql::RecordSet& rows, bool& queried)
{
    // Two results are reported: false means that there is no usable definition, while true with
    // queried unset means that the definition was read but the query failed. On the way the call
    // replaces m_colDefs, m_strListTable and m_strOutFormat, so these members describe the list
    // asked for last.
    queried = false;
    // Emptied before anything can fail: a caller that reuses one record set for two lists must not
    // find the first list's rows in it.
    rows = sql::RecordSet();
    CConfig* config = LookupConfig();
    if (!config)
        return false;
    CListDefinitionTbl definition;
    try {
        m_colDefs = CColumnDefinitionTbl();
        if (!config->GetListDefinition(m_colDefs, definition, listId) || definition.m_TableName.isEmpty() ||
            m_colDefs.recordCount() < 1)
            return false;
    } catch (const CThrownText&) {
        return false;
    } catch (const sql::Exception&) {
        return false;
    }
    m_strListTable = definition.m_TableName;
    m_strOutFormat = definition.m_OutFormat;
    std::vector<QString> names;
    QStringList columns;
    try {
        for (int i = 0; i < m_colDefs.recordCount(); ++i) {
            if (!m_colDefs.getRecord(i) || m_colDefs.m_Name.isEmpty())
                return false;
            // The names and the quoted columns grow together, so that position i means the same
            // column in both; a column without a name makes the whole list unusable.
            names.push_back(m_colDefs.m_Name);
            columns << sql::QuoteIdentifier(CConfig::DataColumnName(m_colDefs.m_Name));
        }
        m_colDefs.BuildNameIndex();
    } catch (const sql::Exception&) {
        return false;
    }
    QString sqlText = QStringLiteral("select %1 from %2")
                          .arg(columns.join(QStringLiteral(", ")), sql::QuoteIdentifier(m_strListTable));
    // The definition only decides whether the list is sorted; the caller picks the column. A
    // column out of range becomes column 0, which exists because an empty definition was turned
    // away above.
    if (definition.m_SortColumn >= 0) {
        const int order = orderColumn >= 0 && orderColumn < columns.size() ? orderColumn : 0;
        sqlText += QStringLiteral(" order by %1 collate STRINGCOMP").arg(columns[order]);
    }
    queried = RunLookup(rows, sqlText, names, {});
    return true;
}

// ---- the list field

CVyxCtrlEditStdLst::CVyxCtrlEditStdLst(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex,
                                       int listId)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
    m_nListId = listId;
}

CVyxCtrlEditStdLst::CVyxCtrlEditStdLst(const CVyxCtrlEdit& source, CDocPageSettings* page, int listId)
    : CVyxCtrlEditStd(source, page)
{
    m_nListId = listId;
}

// One column serves both the sort order in Edit and the prefix search in OnEditChanged. The long
// country field completes from column 1, the others from column 0.
int CVyxCtrlEditStdLst::CompletionColumn() const
{
    return m_eSubType == kEditCountryWithBtnLong ? 1 : 0;
}

// Only the kEditKozteruletJellege field can be refused its list: the nearest control block with a
// tag type from 0 to 3 decides by its country. A missing country field, an empty country or "HU"
// keeps the list; another country leaves a plain editor.
bool CVyxCtrlEditStdLst::OffersList() const
{
    if (m_eSubType != kEditKozteruletJellege)
        return true;
    // Upward from the parent node to the address block; each node once.
    QSet<const CKvrNode*> seen;
    for (CKvrNode* n = m_pParent; n && !seen.contains(n); n = n->m_pParent) {
        seen.insert(n);
        if (n->m_nKind != CKvrNode::kControl)
            return false; // outside every control block
        auto* group = dynamic_cast<CVyxCtrlGroup*>(n);
        if (!group || group->m_eSubType != CVyxCtrlGroup::kControlBlock || group->m_eXmlTagType < 0 ||
            group->m_eXmlTagType > 3)
            continue;
        auto* country = dynamic_cast<CVyxCtrl*>(group->FindByXmlPath(QStringLiteral("Ország")));
        if (!country)
            return true;
        const QString value = country->GetValue();
        return value.isEmpty() || value == QStringLiteral("HU");
    }
    // The parents ran out, or came round to a node already seen, without such a block: no country
    // speaks against the list.
    return true;
}

bool CVyxCtrlEditStdLst::Edit(bool visible, bool)
{
    CTraceScope scope(u"CVyxCtrlEditStdLst::Edit", u"Params: Visible=%s", QString::fromUtf16(visible ? u"true" : u"false"));
    if (!CVyxCtrlEditStd::Edit(visible, true))
        return false;
    if (!visible)
        return true;
    // Opening without a list is still a success.
    if (!OffersList())
        return true;
    sql::RecordSet rows;
    bool queried = false;
    if (!QueryWholeList(m_nListId, CompletionColumn(), rows, queried))
        return false; // a plain field: the editor stays open
    // Must follow QueryWholeList, which has just set the format from the definition. With "%1" a
    // click yields column 1, the same column that typing completes from.
    if (m_eSubType == kEditCountryWithBtnLong)
        m_strOutFormat = QStringLiteral("%1");
    // After a failed query the field simply opens without its list, and Edit still succeeds.
    if (queried)
        ShowList(rows, 0);
    if (m_pEditor) {
        m_pEditor->SetSel(0, -1);
        m_pEditor->ensureCursorVisible();
    }
    return true;
}

void CVyxCtrlEditStdLst::OnEditChanged()
{
    // The flag is set while this class writes to the editor itself, so that such a change is not
    // taken for typing.
    if (m_bUpdating)
        return;
    const QString old = m_strValue;
    CVyxCtrlEditStd::OnEditChanged();
    // Every way out clears the flag again: a flag left set would swallow every later keystroke.
    vyxstd::FlagScope updating(m_bUpdating, true);
    // Only a changed value is completed. If "Hun" was completed and the user deletes just the
    // selected rest, the value is still "Hun" and the completion does not come straight back.
    if (m_strValue == old || !m_pList || !m_pEditor)
        return;
    // The search writes the found row's text into its argument, so it gets a copy and not the
    // value itself.
    QString t = m_strValue;
    // An empty text is a prefix of every row, and a field just cleared would be filled again.
    if (t.isEmpty())
        return;
    if (m_pList->FindItemByPrefix(t, CompletionColumn()) < 0)
        return;
    // The row's text, the part not typed selected; the value stays what was typed.
    m_pEditor->SetText(t);
    // For the typed "Hun" and the row "Hungary" the selection starts at 3 and covers "gary", so
    // the next key replaces the suggestion.
    m_pEditor->SetSel(int(m_strValue.size()), -1);
    m_pEditor->ensureCursorVisible();
}

void CVyxCtrlEditStdLst::OnListItemSelected(int item, int)
{
    vyxstd::FlagScope updating(m_bUpdating, true);
    if (!m_pList || item < 0 || item >= m_pList->GetItemCount())
        return;
    m_strValue = vyxstd::FormatListOutput(m_strOutFormat, StdListRowTexts(m_pList.data(), item));
    // The editor is written under the updating flag and OnEditChanged returns at once, so the page
    // is marked as modified here.
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    StdListShowValue(m_pEditor, m_strValue);
}

void CVyxCtrlEditStdLst::SetZoom(double zoom)
{
    CVyxCtrlEditStd::SetZoom(zoom);
    RepositionList();
}

// ---- the person and representation type

CVyxCtrlEditStdSzemelyKepviselet::CVyxCtrlEditStdSzemelyKepviselet(IPageWindow* pageWnd, CDocPageSettings* page,
                                                                   std::uint16_t id, int tabIndex)
    : CVyxCtrlEditStd(pageWnd, page, id, tabIndex)
{
}

CVyxCtrlEditStdSzemelyKepviselet::CVyxCtrlEditStdSzemelyKepviselet(const CVyxCtrlEdit& source,
                                                                   CDocPageSettings* page)
    : CVyxCtrlEditStd(source, page)
{
}

// The first number is the list of group 0, the second that of group 1. Without a document the form
// type is -1, which gives 38 and 26.
std::pair<int, int> CVyxCtrlEditStdSzemelyKepviselet::ListIds(int formDocType)
{
    return formDocType == kFormPaymentOrder ? std::pair{37, 25} : std::pair{38, 26};
}

bool CVyxCtrlEditStdSzemelyKepviselet::QueryGroup(int listId, sql::RecordSet& rows)
{
    bool queried = false;
    if (!QueryWholeList(listId, 0, rows, queried))
        return false;
    if (!queried)
        rows = sql::RecordSet(); // a failed query adds no rows
    return true;
}

bool CVyxCtrlEditStdSzemelyKepviselet::Edit(bool visible, bool)
{
    if (!CVyxCtrlEditStd::Edit(visible, true))
        return false;
    if (!visible)
        return true;
    const CKvrEditorDoc* doc = GetDocument();
    const auto [first, second] = ListIds(doc ? doc->m_eFormDocType : -1);
    sql::RecordSet rows;
    if (!QueryGroup(first, rows))
        return false;
    // AppendList takes the visibility of the columns from m_colDefs, which the next QueryGroup
    // replaces: each group has to be appended before the next one is queried.
    AppendList(rows, 0);
    if (!QueryGroup(second, rows))
        return false;
    AppendList(rows, 1);
    if (m_pList) {
        // The group number stored with each row is the index of its heading, so the headings must
        // keep the order of the two AppendList calls. The list is static, so its address stays
        // valid after this call.
        m_pList->GroupByItemData(&SzemelyKepviseletHeadings());
        FitGroupedList();
    }
    return true;
}

void CVyxCtrlEditStdSzemelyKepviselet::FitGroupedList()
{
    // The group headings are rows too, and the first column carries the groups' indentation: the
    // list takes its rows' height (ten rows at most, then it scrolls) and its columns' width.
    CMFCListCtrlX* list = m_pList.data();
    if (!list || !m_pParentWnd || !m_pParentWnd->HostWidget())
        return;
    // The height below counts the rows of both groups, so the groups must be open.
    list->expandAll();
    // The width below takes every column in: no horizontal bar to cover the last row.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rows = list->GetItemCount() + list->GetGroupCount();
    const int row = rows > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    const int frame = 2 * list->frameWidth();
    int content = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        list->resizeColumnToContents(c);
        list->SetColumnWidth(c, list->GetColumnWidth(c) + 5);
        content += list->GetColumnWidth(c);
    }
    // Ten rows still fit; from the eleventh on a vertical bar appears and needs width of its own.
    // Nine items and two headings make 11 rows, so the list is ten rows high plus its frame and
    // wider by the bar.
    if (rows > 10)
        content += list->verticalScrollBar()->sizeHint().width();
    const int width = vyxstd::ListWidth(content + frame, m_pParentWnd->HostWidget()->width());
    list->resize(width, std::min(rows, 10) * row + frame);
    RepositionList();
}

// The first call that finds no list creates it through ShowList; a later one adds its rows at the
// end. Rows are marked with the group passed in, so the marks are right even if the first group
// produced no list.
void CVyxCtrlEditStdSzemelyKepviselet::AppendList(sql::RecordSet& rows, int group)
{
    if (!m_pEditor || m_pEditor->isHidden())
        return;
    if (!m_pList) {
        ShowList(rows, 0);
        if (m_pList)
            for (int i = 0; i < m_pList->GetItemCount(); ++i)
                m_pList->SetItemData(i, std::uint32_t(group));
        return;
    }
    const QRect g = m_pList->geometry();
    const int row = m_pList->GetItemCount() > 0 ? m_pList->sizeHintForRow(0) : m_pList->fontMetrics().height();
    // QRect::right() is left + width - 1, hence the added 1: left 100 and width 200 give a right
    // edge of 300. The height allows ten rows and 2 pixels: 182 for rows of 18.
    const CVyxRect start{g.left(), g.top(), g.right() + 1, g.top() + 10 * row + 2};
    // The visible fields of each record, in order.
    std::vector<int> visible;
    const sql::FieldList& fields = rows.fields();
    for (int i = 0; i < fields.count(); ++i) {
        sql::Record* def = m_colDefs.FindByName(fields.getByIndex(i)->name());
        // A field that has no definition counts as visible.
        if (!def || m_colDefs.m_Visible)
            visible.push_back(i);
    }
    for (int r = 0; r < rows.count(); ++r) {
        sql::Record* rec = rows.getRecord(r);
        // Without a visible field no row would be inserted, and item would still be -1 when its
        // group is set.
        if (!rec || visible.empty())
            continue;
        int item = -1;
        // List columns count visible fields only: if field 1 is hidden, field 2 goes to column 1.
        // The first visible field inserts the row, the others fill it.
        for (std::size_t c = 0; c < visible.size(); ++c) {
            const sql::Value* v = rec->getValue(visible[c]);
            const QString text = v ? v->asString() : QString();
            if (c == 0)
                item = m_pList->InsertItem(m_pList->GetItemCount(), text);
            else
                m_pList->SetItemText(item, int(c), text);
        }
        m_pList->SetItemData(item, std::uint32_t(group));
    }
    SizeList(false, start);
    RepositionList();
}

void CVyxCtrlEditStdSzemelyKepviselet::OnListItemSelected(int item, int)
{
    vyxstd::FlagScope updating(m_bUpdating, true);
    // GetItemCount leaves the group headings out, as the sum in FitGroupedList shows, so item
    // counts data rows only.
    if (!m_pList || item < 0 || item >= m_pList->GetItemCount())
        return;
    // The form is fixed for both groups, column 0 and column 1 joined by " - ", because after Edit
    // m_strOutFormat holds the second list's format only.
    m_strValue = m_pList->GetItemText(item, 0) + QStringLiteral(" - ") + m_pList->GetItemText(item, 1);
    if (m_pParentWnd)
        m_pParentWnd->SetCurrentPageModified(true);
    StdListShowValue(m_pEditor, m_strValue);
}

void CVyxCtrlEditStdSzemelyKepviselet::SetZoom(double zoom)
{
    CVyxCtrlEditStd::SetZoom(zoom);
    // Only the place is renewed here; FitGroupedList is not run again.
    RepositionList();
}

// The activity pane: list 39 in the pane's sort order, the converter button, and the drop of an
// activity row onto a company form's activity section or a contract template's activity block.

#include "pages/TeaorPaneDialog.h"

#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditStd.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/TestReportNavigator.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "widgets/CMFCListCtrlX.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace {

// The name without its namespace prefix ("r9:Alrovat1" → "Alrovat1").
QStringView TeaorLocalName(const QString& name)
{
    // The result is a view into name and must not outlive it. TeaorChildByLocalName compares it
    // within the same expression that fetches the name.
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

// Looks at direct children only and returns the first match. A null parent gives null, so
// DropOnForm can pass on the result of an earlier lookup without testing it.
XMLNode* TeaorChildByLocalName(XMLNode* parent, QStringView name)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        XMLNode* child = parent->GetChild(i);
        if (child && child->IsElement() && TeaorLocalName(child->GetName()) == name)
            return child;
    }
    return nullptr;
}

constexpr char16_t kTeaorDefaultConverterUrl[] = u"https://www.ksh.hu/teaor_menu";

} // namespace

CTeaorPaneDialog::CTeaorPaneDialog(QWidget* parent) : CListPaneDialog(parent)
{
    Create(QStringLiteral("Tevékenységi körök"), kPaneId);
    m_bDragEnabled = true;
    m_pConverterLink = new QLabel(QStringLiteral("TEÁOR konverter"), Body());
    m_pConverterLink->setObjectName(QStringLiteral("11227"));
    m_pConverterLink->hide();
    m_pConverterButton = new QPushButton(QStringLiteral("TEÁOR konverter segítség"), Body());
    m_pConverterButton->setObjectName(QStringLiteral("11228"));
    connect(m_pConverterButton, &QPushButton::clicked, this, [this] { OnConverterHelp(); });
    CMFCListCtrlX* list = List();
    // OnDrop takes just the first selected row, so one row at a time is all that can be dragged
    // usefully.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionsClickable(true);
}

CTeaorPaneDialog::~CTeaorPaneDialog() = default;

void CTeaorPaneDialog::SetFormView(CKvrEditorView* view)
{
    m_pFormView = view;
}

QString CTeaorPaneDialog::StatePath(const QString&) const
{
    // The argument is ignored and an empty one handed on, so the state path is the same whatever
    // the caller passes.
    return CListPaneDialog::StatePath({});
}

bool CTeaorPaneDialog::DesignerMode() const
{
    return g_bDesignerMode;
}

void CTeaorPaneDialog::LayoutBody(const QSize& size)
{
    // The top 50 pixels hold the button.
    m_pConverterButton->setGeometry(8, 12, std::max(0, std::min(size.width() - 16, 260)), 28);
    // The 52 is the top offset of 51 plus one free pixel below: a body 300 high gives a list of
    // 248.
    List()->setGeometry(1, 51, std::max(0, size.width() - 2), std::max(0, size.height() - 52));
}

// Reloads the rows from the config's list table, or from theConfig when config is null. The table
// does the sorting through its order clause, and the rows are appended as they come. Whenever this
// returns false the list is empty, because it is cleared first and cleared again if an exception
// stops the loading.
bool CTeaorPaneDialog::Fill(CConfig* config)
{
    CTraceScope scope(u"CTeaorPaneDialog::Fill");
    CMFCListCtrlX* list = List();
    list->DeleteAllItems();
    if (!config)
        config = &theConfig;
    // A negative index means no sort column has been chosen yet; then the rows are ordered by the
    // first column, ascending.
    const int sortColumn = list->SortColumnIndex() < 0 ? 0 : list->SortColumnIndex();
    const bool ascending = list->SortColumnIndex() < 0 ? true : list->SortAscending();
    try {
        sql::Table table;
        CColumnDefinitionTbl columns;
        CListDefinitionTbl definition;
        // Both the code and the name column are needed, so a list with fewer than two column
        // definitions is refused.
        if (!config->GetListTable(table, columns, definition, kListId) || columns.recordCount() < 2)
            return false;
        QString names[2];
        int widths[2] = {0, 0};
        for (int c = 0; c < 2; ++c) {
            if (!columns.getRecord(c) || columns.m_Name.isEmpty())
                return false;
            names[c] = columns.m_Name;
            // A missing or negative width becomes 100, so a column can't end up invisible.
            widths[c] = columns.m_Width > 0 ? columns.m_Width : 100;
        }
        if (list->GetColumnCount() == 0) { // columns are made once
            list->InsertColumn(0, names[0], widths[0]);
            list->InsertColumn(1, names[1], widths[1]);
        }
        const QString codeField = CConfig::DataColumnName(names[0]);
        const QString nameField = CConfig::DataColumnName(names[1]);
        // The last argument asks for descending order, hence the negation.
        if (!table.open({}, sql::Order::By(sortColumn == 0 ? codeField : nameField, QStringLiteral("STRINGCOMP"),
                                           !ascending)))
            return false;
        for (int r = 0; r < table.recordCount(); ++r) {
            sql::Record* record = table.getRecord(r);
            if (!record)
                continue;
            const sql::Value* code = record->getValue(codeField);
            const sql::Value* name = record->getValue(nameField);
            // Appending at the end keeps the table's order. A missing value becomes an empty text,
            // so the row still appears.
            const int item = list->InsertItem(list->GetItemCount(), code ? code->asString() : QString());
            list->SetItemText(item, 1, name ? name->asString() : QString());
        }
        // Columns that exist from an earlier call skip the insertion above, so their widths are
        // set here from the current definitions.
        list->SetColumnWidth(0, widths[0]);
        list->SetColumnWidth(1, widths[1]);
    } catch (const sql::Exception&) {
        // Rows added before the exception are dropped, so no partial list is left standing.
        list->DeleteAllItems();
        return false;
    } catch (const CThrownText&) {
        list->DeleteAllItems();
        return false;
    }
    list->SetSortState(sortColumn, ascending);
    return true;
}

bool CTeaorPaneDialog::LoadState(const QString& profilePath, int index, int id)
{
    if (!CListPaneDialog::LoadState(profilePath, index, id))
        return false;
    CMFCListCtrlX* list = List();
    // The base class runs first; the rows are then sorted by the column the list reports, or by
    // the first one if it reports none.
    const int column = list->SortColumnIndex() < 0 ? 0 : list->SortColumnIndex();
    list->SortColumn(column, list->SortAscending());
    list->SetSortState(column, list->SortAscending());
    return true;
}

QString CTeaorPaneDialog::ConverterUrl()
{
    QString url;
    // Without a common ini path url stays empty, fails both prefix tests below and ends as the
    // default. Trimming matters for the same tests, since a leading space would make a good
    // address fail them.
    if (!theConfig.m_strCommonIni.isEmpty())
        url = platform::CProfileStore(theConfig.m_strCommonIni)
                  .GetProfileString(QStringLiteral("Teaor"), QStringLiteral("ConverterUrl"))
                  .trimmed();
    // Only a web address goes to the browser.
    if (!url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) &&
        !url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        url = QString::fromUtf16(kTeaorDefaultConverterUrl);
    return url;
}

bool CTeaorPaneDialog::OnConverterHelp()
{
    platform::IAppServices* services = platform::AppServices();
    return services && services->OpenWithDesktop(ConverterUrl());
}

// ---- drop targets

CTeaorPaneDialog::DropTarget CTeaorPaneDialog::FindTarget(QWidget* window, const QPoint& point) const
{
    // Each early return hands this back unfilled, which the callers read as "no target". At most
    // one of head and block gets set.
    DropTarget target;
    if (!window)
        return target;
    CKvrEditorPageDlg* pageWnd = m_pFormView ? m_pFormView->PageWindow() : nullptr;
    if (pageWnd && window == pageWnd) {
        CDocPageSettings* page = pageWnd->GetCurrentPage();
        // A read-only form takes no drop.
        if (!page || (pageWnd->GetDocument() && pageWnd->GetDocument()->m_bReadOnly))
            return target;
        // Carries the position of the walk from GetFirstHead to each GetNextHead call.
        int it = 0;
        for (CVyxCtrl* head = page->GetFirstHead(it, false); head; head = page->GetNextHead(it, false)) {
            if (TeaorLocalName(head->m_strXmlName) != u"CégTevékenységiKöre")
                continue;
            QRect rect;
            // The rectangle covers the whole subtree, so a drop on a field inside the section
            // counts as well as one on its heading.
            head->GetSubtreeRect(rect);
            if (rect.contains(point)) {
                target.head = head;
                return target;
            }
        }
        // A point over the form page is settled here; the block view isn't tried for it.
        return target;
    }
    QPoint inBody;
    // inBody is used only once DropPointIn has accepted the point for the rich edit window.
    if (m_pBlockView && DropPointIn(m_pBlockView->RichEditWindow(), window, point, inBody)) {
        IActivityBlockView::Block block = m_pBlockView->BlockFromPoint(inBody);
        if (!block)
            return target;
        // The full path is compared, so only the main activity block and the entries of the other
        // activities accept a row; a block elsewhere in the contract leaves the target empty.
        const QString path = m_pBlockView->GetBlockPath(block);
        if (path == u"TársaságiSzerződés/TevékenységiKörök/Főtevékenység" ||
            path == u"TársaságiSzerződés/TevékenységiKörök/EgyébTevékenységek/Tevékenység")
            target.block = block;
    }
    return target;
}

void* CTeaorPaneDialog::GetDropTarget(QWidget* window, const QPoint& point)
{
    m_target = FindTarget(window, point);
    if (m_target.head)
        return m_target.head;
    // With neither kind found the block is null, so the caller gets null.
    return const_cast<void*>(m_target.block);
}

void CTeaorPaneDialog::OnDrop(QWidget* window, const QPoint& point)
{
    // The target is looked up again from this window and point instead of being taken from
    // m_target, so a drop doesn't depend on an earlier GetDropTarget call.
    const DropTarget target = FindTarget(window, point);
    if (!target.head && !target.block)
        return;
    CMFCListCtrlX* list = List();
    const std::vector<int> selected = list->GetSelectedItems();
    if (selected.empty())
        return;
    const QString code = list->GetItemText(selected.front(), 0);
    const QString name = list->GetItemText(selected.front(), 1);
    if (target.head)
        DropOnForm(target.head, code, name);
    else
        DropOnBlock(target.block, code, name);
}

// Writes the row through a temporary XML element: the section is built as XML, the code and name
// texts are replaced in it, and the section is loaded back from it. The values the row doesn't
// carry thus go round unchanged in the same element. Once built, the element must be deleted on
// every way out.
void CTeaorPaneDialog::DropOnForm(CVyxCtrl* head, const QString& code, const QString& name)
{
    CKvrEditorPageDlg* pageWnd = m_pFormView ? m_pFormView->PageWindow() : nullptr;
    CKvrEditorDoc* doc = head->GetDocument();
    if (!pageWnd || !doc)
        return;
    // An open editor of the section would write its text over the dropped values.
    pageWnd->EndEdit(false);
    XMLTree& tree = doc->Xml();
    XMLNode* element = head->BuildXML(tree, nullptr, false);
    if (!element)
        return;
    // "Alrovat1" is preferred over "Alrovat". If neither exists sub stays null, both lookups below
    // find nothing, and no text is replaced.
    XMLNode* sub = TeaorChildByLocalName(element, u"Alrovat1");
    if (!sub)
        sub = TeaorChildByLocalName(element, u"Alrovat");
    // Only elements that are there take the values: nothing is created.
    if (XMLNode* codeElement = TeaorChildByLocalName(sub, u"TEÁOR25"))
        tree.SetText(codeElement, code);
    if (XMLNode* nameElement = TeaorChildByLocalName(sub, u"TevékenységiKörMegnevezés")) {
        // A name the section's name field cannot hold is refused whole, as typing it would be.
        auto* field = dynamic_cast<CVyxCtrlEdit*>(head->FindByXmlPath(nameElement->GetName()));
        if (field && !field->TakesFullValue(name)) {
            // The code is already in the temporary element, but dropping the element before
            // SetFromXML means the form keeps both its old code and its old name.
            tree.DeleteNode(element);
            CVyxCtrlEditStdMulti::RefuseTooLong();
            return;
        }
        tree.SetText(nameElement, name);
    }
    // Must come before DeleteNode, as the controls are filled from this element; the check follows
    // so that it sees the new values.
    head->SetFromXML(tree, element);
    head->CheckXml(nullptr);
    tree.DeleteNode(element);
    pageWnd->update();
    pageWnd->SetCurrentPageModified(true);
    // Only company forms move on to the section's subhead after the drop.
    if (doc->IsCompanyFormDocument())
        if (CVyxCtrl* subhead = head->GetSubhead()) {
            CTestReportNavigator navigator(*doc);
            navigator.GoToControl(subhead);
        }
}

void CTeaorPaneDialog::DropOnBlock(IActivityBlockView::Block block, const QString& code, const QString& name)
{
    if (!m_pBlockView)
        return;
    // A code "6201" with the name "X" gives "6201'08 X".
    const QString text = code + QStringLiteral("'08 ") + name;
    // The block dropped on is where the request starts; the one returned is used from here on, and
    // null means there was no empty block to take the text.
    IActivityBlockView::Block filled = m_pBlockView->GetNextEmptyActivityBlock(block, text);
    if (!filled) {
        platform::IAppServices* services = platform::AppServices();
        if (!services)
            return;
        const QString section = QStringLiteral("LocalSettings3\\MessageBox");
        const QString guid = QString::fromUtf16(kNoBlockMessageGuid);
        // The setting counts as 1 when absent, so the warning appears until the user ticks its
        // box, which stores 0 below.
        if (services->Profile().GetProfileInt(section, guid, 1) == 0)
            return;
        platform::TaskDialogParams params;
        params.owner = this;
        params.title = services->DisplayName();
        params.mainInstruction = QStringLiteral("Nincs elég üres blokk az adatok bemásolásához!");
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_WARNING_ICON;
        params.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
        const platform::TaskDialogAnswer answer = services->TaskDialog(params);
        if (answer.verificationChecked)
            services->Profile().WriteProfileInt(section, guid, 0);
        // Nothing was filled, so the document isn't marked as modified.
        return;
    }
    // The message carries the id of the block that took the text, which need not be the one under
    // the mouse.
    if (QWidget* view = m_pBlockView->View())
        platform::PostNamedMessage(view, platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE")),
                                   std::uintptr_t(m_pBlockView->BlockId(filled)), -1);
    m_pBlockView->SetModified();
}

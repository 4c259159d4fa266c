// The error pane of a form frame: rows from a section's content check, and the click that brings
// the user to the field a row names.

#include "pages/ErrorListPane.h"

#include "companydata/FilingSectionCodes.h"
#include "companydata/XmlNameTables.h"
#include "controls/VyxCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "validation/CheckerInterfaces.h"
#include "widgets/CMFCListCtrlX.h"

#include <QHeaderView>
#include <QHideEvent>

namespace {

// Kinds 0, 1 and 2 take the serial-number route in NavigateErrorRow.
bool ErrorPaneIsCompanyRequest(int kind)
{
    return kind >= 0 && kind <= 2;
}

// A control in the page view: its item in the structure tree where the document has one, else
// its page through the page command.
void ErrorPaneGoTo(ITestReportNavigator& nav, ITestReportNavigator::Node node)
{
    if (!node)
        return;
    // The page command carries the page number on top of 0x4000, so page 3 is sent as 0x4003.
    if (nav.HasStructureTree())
        nav.GoToControl(node);
    else
        nav.SendPageCommand(0x4000 + nav.PageNumber(node));
}

} // namespace

// The section text picks the heads, then the form type decides how position is read: kinds 0 to 2
// compare a serial number, kinds 4 and 5 compare the text at an XML path. An empty position goes
// to the first head whatever the kind.
void NavigateErrorRow(ITestReportNavigator& nav, const QString& section, const QString& position,
                      const QString& description)
{
    if (!nav.HasDocument())
        return;
    // Runs before the look-ups, so a click activates the frame even when no head matches the
    // section.
    nav.ActivateFrame();
    const QList<ITestReportNavigator::Node> heads = nav.FindHeads(section);
    if (heads.isEmpty())
        return;
    if (position.isEmpty()) {
        ErrorPaneGoTo(nav, heads.first());
        return;
    }
    const int kind = nav.FormDocType();
    if (ErrorPaneIsCompanyRequest(kind)) {
        const qsizetype slash = position.indexOf(u'/');
        if (slash < 0)
            return; // no serial number: no sub-section matches
        // Everything after the first slash counts: "12/3" gives "3", "12/3/4" gives "3/4".
        const QString number = position.mid(slash + 1);
        for (ITestReportNavigator::Node head : heads) {
            QString value;
            // The numbers are compared as text, so "03" does not match "3".
            if (!nav.SorszamText(head, value) || value != number)
                continue;
            // A sequence head is its own target, other heads lead to their sub-head. A missing
            // sub-head ends the search; later heads are not tried.
            ITestReportNavigator::Node target = nav.XmlTagType(head) == kTagHeadSequence ? head : nav.Subhead(head);
            if (!target)
                return;
            // The label is what stands before the first colon followed by a space: "Cím: hiányzik"
            // gives "Cím". A colon without the space, as in "10:30", does not split. With no label
            // the target itself is shown.
            const qsizetype colon = description.indexOf(u": ");
            if (colon < 0) {
                ErrorPaneGoTo(nav, target);
                return;
            }
            QString label = description.left(colon).trimmed();
            XmlPathToLabels(label);
            // Fields are reached through the tree item's children, so without a tree or an item
            // the page of the target is the closest place to go.
            const ITestReportNavigator::TreeItem item = nav.HasStructureTree() ? nav.TreeItemOf(target) : nullptr;
            if (!item) {
                nav.SendPageCommand(0x4000 + nav.PageNumber(target));
                return;
            }
            // A case-sensitive substring test in child order: "Cím" also matches "Címzett" if that
            // comes first. The first match ends the search even when it has no control.
            for (ITestReportNavigator::TreeItem child : nav.TreeChildren(item)) {
                if (!nav.TreeItemText(child).contains(label))
                    continue;
                if (ITestReportNavigator::Node control = nav.TreeItemControl(child))
                    nav.GoToControl(control);
                return;
            }
            return; // no item holds the labels: nothing is selected
        }
        return;
    }
    if (kind == 4 || kind == 5) {
        int code = 0;
        if (!FindPaymentOrderSection(code, section))
            return;
        // Codes without a path here go to the first head's page and ignore position.
        const char16_t* path = code == 5    ? u"row/person"
                                : code == 8  ? u"row/demandid"
                                : code == 9  ? u"row/interestid"
                                : code == 10 ? u"row/defendant"
                                : code == 11 ? u"row/id"
                                             : nullptr;
        if (!path) {
            nav.SendPageCommand(0x4000 + nav.PageNumber(heads.first()));
            return;
        }
        // With code 8, the first head whose row/demandid text equals position exactly wins, and
        // its page is opened; with no match nothing moves.
        for (ITestReportNavigator::Node head : heads) {
            ITestReportNavigator::Node node = nav.FindByXmlPath(head, QString::fromUtf16(path));
            if (node && nav.XmlText(node) == position) {
                nav.SendPageCommand(0x4000 + nav.PageNumber(head));
                return;
            }
        }
    }
    // Other form types with a position: nothing.
}

// ---- the rows as the checker fills them

class CErrorListPane::RowsAdapter : public ICheckListControl
{
public:
    explicit RowsAdapter(CMFCListCtrlX* list) : m_list(list) {}
    void DeleteAllItems() override { m_list->DeleteAllItems(); }
    int GetItemCount() const override { return m_list->GetItemCount(); }
    bool DeleteItem(int index) override { return m_list->DeleteItem(index); }
    // The column order is a contract with OnRowClicked, which reads columns 0, 1 and 2 back as
    // section, position and description. Changing it here breaks navigation.
    void AppendRow(const CCheckListRow& row) override
    {
        const int item = m_list->InsertItem(m_list->GetItemCount(), row.text);
        m_list->SetItemText(item, 1, row.position);
        m_list->SetItemText(item, 2, row.message);
        m_list->SetItemImage(item, row.image);
    }
    // Item views paint on their viewport, so that is the widget to update.
    void Redraw() override { m_list->viewport()->update(); }

private:
    CMFCListCtrlX* m_list;
};

CErrorListPane::CErrorListPane(QWidget* parent) : CListPaneDialog(parent)
{
    Create(QStringLiteral("Talált hibák"), kPaneId);
    CMFCListCtrlX* list = List();
    list->InsertColumn(0, QStringLiteral("Rovat megnevezés"), 150);
    list->InsertColumn(1, QStringLiteral("Rovat/Alrovat"), 100);
    list->InsertColumn(2, QStringLiteral("Leírás"), 200);
    for (int c = 0; c < 3; ++c)
        list->SetColumnFormat(c, 0);
    list->header()->setStretchLastSection(true);
    list->header()->setSectionsClickable(true);
    list->SetImageList(SeverityIcons());
    // CheckControl uses the adapter without a null test, so it must exist once construction ends.
    m_pRows = std::make_unique<RowsAdapter>(list);
    connect(list, &CMFCListCtrlX::itemClicked, this, [this](int item, int) { OnRowClicked(item); });
}

// Defined here because deleting m_pRows needs the complete RowsAdapter, which the header only
// declares.
CErrorListPane::~CErrorListPane() = default;

// The pane keeps ownership; the pointer is valid as long as the pane lives.
ICheckListControl* CErrorListPane::Rows() const
{
    return m_pRows.get();
}

bool CErrorListPane::DesignerMode() const
{
    return g_bDesignerMode;
}

bool CErrorListPane::CheckControl(CVyxCtrl* control)
{
    // Cleared before the null test, so a null control leaves an empty list instead of the previous
    // findings.
    m_pRows->DeleteAllItems();
    if (!control)
        return false;
    // A check run while the pane is hidden leaves the key alone; ShowFor sets it when the pane
    // appears.
    if (isVisible())
        m_nControlKey = control->m_ControlId.Value;
    // The navigator of the checked control's document: inert once that document goes.
    if (CKvrEditorDoc* doc = control->GetDocument())
        m_pNavigator = std::make_unique<CTestReportNavigator>(*doc, m_hooks);
    // The check writes its rows through the adapter, and the row count afterwards gives the
    // result.
    control->CheckXml(m_pRows.get());
    return ItemCount() > 0;
}

int CErrorListPane::ItemCount() const
{
    return List()->GetItemCount();
}

// Shows the pane with the rows it already holds; no check is run here. A null control stores key
// 0.
void CErrorListPane::ShowFor(CVyxCtrl* control)
{
    show();
    raise();
    m_nControlKey = control ? control->m_ControlId.Value : 0;
}

void CErrorListPane::OnRowClicked(int item)
{
    CMFCListCtrlX* list = List();
    // There is no navigator until a control with a document has been checked.
    if (!m_pNavigator || item < 0 || item >= list->GetItemCount())
        return;
    NavigateErrorRow(*m_pNavigator, list->GetItemText(item, 0), list->GetItemText(item, 1),
                     list->GetItemText(item, 2));
}

void CErrorListPane::LayoutBody(const QSize& size)
{
    CListPaneDialog::LayoutBody(size);
}

void CErrorListPane::hideEvent(QHideEvent* event)
{
    CListPaneDialog::hideEvent(event);
    // The control is kept only while it is shown.
    if (!event->spontaneous())
        m_nControlKey = 0;
}

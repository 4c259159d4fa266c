// The legal representatives in the program: the host over the frame and the form documents,
// and the wiring.

#include "app/AppLawyer.h"

#include "app/CAppSettings.h"
#include "app/CMainFrame.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerHost.h"
#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlDate.h"
#include "controls/IPageWindow.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace {

// A head or block of a form; the node is looked up again for every form visit.
class CAppLawyerNode : public ILawyerFormNode
{
public:
    // The wrapper does not own the node and uses it without a null check, so it may be made only
    // from a found node and used only while the form still holds that node.
    explicit CAppLawyerNode(CKvrVyxCtrlNode* node) : m_node(node) {}
    bool IsEmpty() const override { return m_node->IsEmpty(); }
    XMLNode* BuildXML(XMLTree& tree) override { return m_node->BuildXML(tree, nullptr, false); }
    void SetFromXML(XMLTree& tree, const XMLNode* element) override
    {
        m_node->SetFromXML(tree, const_cast<XMLNode*>(element));
    }
    std::unique_ptr<ILawyerFormNode> FindByXmlPath(const QString& path) override
    {
        CKvrVyxCtrlNode* found = m_node->FindByXmlPath(path);
        // A path that resolves to this very node counts as not found, so a caller never gets the
        // node it started from back as its own descendant.
        return found && found != m_node ? std::make_unique<CAppLawyerNode>(found) : nullptr;
    }
    void CheckXml() override
    {
        // Only a CVyxCtrl has the check; for another kind of node the cast gives null and the call
        // does nothing.
        if (auto* control = dynamic_cast<CVyxCtrl*>(m_node))
            control->CheckXml(nullptr);
    }

private:
    CKvrVyxCtrlNode* m_node;
};

// An open form; a form closed meanwhile (its child frame gone) answers as an empty one.
class CAppLawyerForm : public ILawyerForm
{
public:
    explicit CAppLawyerForm(CChildFrame* child) : m_child(child) {}
    // Looked up afresh on every call: the QPointer turns null once the child frame is destroyed,
    // and a document of another type fails the cast, so both cases reach the methods below as
    // null.
    CKvrEditorDoc* Doc() const { return m_child ? dynamic_cast<CKvrEditorDoc*>(m_child->Document()) : nullptr; }
    int FormDocType() const override { return Doc() ? Doc()->m_eFormDocType : kFormUnknown; }
    // Without a document the form reports read-only, while IsSaved reports false.
    bool IsReadOnly() const override { return !Doc() || Doc()->m_bReadOnly; }
    bool IsSaved() const override { return Doc() && Doc()->m_bSavedState; }
    QString Title() const override { return Doc() ? Doc()->GetTitle() : QString(); }
    QString Version() const override { return Doc() ? Doc()->m_strVersion : QString(); }
    // The tree belongs to the document, so the pointer must not be kept beyond the life of the
    // form.
    XMLTree* Xml() override { return Doc() ? &Doc()->Xml() : nullptr; }
    std::unique_ptr<ILawyerFormNode> FindFirstHead(const QString& xmlName) override
    {
        CKvrEditorDoc* doc = Doc();
        if (!doc)
            return nullptr;
        // The iterator lives only for this call, so each call searches from the start and yields
        // the first match again.
        HeadIterator heads;
        CVyxCtrl* head = doc->FindFirstHead(heads, xmlName);
        return head ? std::make_unique<CAppLawyerNode>(head) : nullptr;
    }
    void RepaintIfShown(const QString& controlName) override
    {
        CKvrEditorDoc* doc = Doc();
        IPageWindow* window = doc ? doc->GetFirstPageWindow() : nullptr;
        // With no pages the current page index points at nothing, so this test comes before
        // GetPage.
        if (!window || doc->GetPageCount() == 0)
            return;
        int index = doc->m_nCurrentPage;
        CDocPageSettings* page = doc->GetPage(index);
        // Only the current page is searched; a control on another page needs no repaint now.
        if (page && page->FindControlByXmlName(controlName))
            if (QWidget* host = window->HostWidget())
                host->repaint();
    }

private:
    QPointer<CChildFrame> m_child;
};

class CAppLawyerHost : public ILawyerHost
{
public:
    CAppLawyerHost(CMainFrame* frame, CAppLawyerHostParts parts) : m_frame(frame), m_parts(std::move(parts)) {}
    bool LawyerOption() const override { return m_parts.option ? m_parts.option() : true; }
    bool DesignerMode() const override { return m_parts.designer && m_parts.designer(); }
    QString CommonDbPath() const override { return m_parts.commonDbPath ? m_parts.commonDbPath() : QString(); }
    QString ComputerName() const override { return m_parts.computerName ? m_parts.computerName() : QString(); }
    QString UserName() const override { return m_parts.userName ? m_parts.userName() : QString(); }
    std::vector<std::unique_ptr<ILawyerForm>> OpenForms() override
    {
        // The list is a snapshot in the order of the frame's children. Its entries hold guarded
        // pointers, so a form closed while the caller walks the list is still safe to ask.
        std::vector<std::unique_ptr<ILawyerForm>> out;
        if (!m_frame)
            return out;
        for (CChildFrame* child : m_frame->Children())
            if (child->TemplateId() == CMainFrame::kTplForm && dynamic_cast<CKvrEditorDoc*>(child->Document()))
                out.push_back(std::make_unique<CAppLawyerForm>(child));
        return out;
    }
    QWidget* DialogParent() const override { return m_frame; }

private:
    QPointer<CMainFrame> m_frame;
    CAppLawyerHostParts m_parts;
};

} // namespace

std::unique_ptr<ILawyerHost> MakeAppLawyerHost(CMainFrame* frame, CAppLawyerHostParts parts)
{
    return std::make_unique<CAppLawyerHost>(frame, std::move(parts));
}

// A second call for the same frame would add its targets and menu connections again, whereas the
// two document hooks at the end are static and would simply be replaced.
void AttachLawyer(CLawyer& lawyer, CMainFrame& frame, CAppSettings* settings)
{
    // The lambdas below are stored outside the lawyer and can outlive it, so they capture guarded
    // pointers by value and test them at each call.
    QPointer<CLawyer> guard(&lawyer);
    QPointer<CMainFrame> frameGuard(&frame);
    // Every command is offered to the lawyer before anyone else; its rules come first too.
    frame.AddCommandTarget([guard](int id) { return guard && guard->OnCommand(id); }, true);
    frame.AddUpdateTarget(
        [guard](int id, CMainFrame::CommandState& state) {
            bool enabled = false;
            bool checked = false;
            if (!guard || !guard->UpdateCommand(id, enabled, checked))
                return false;
            // The state is written only after the lawyer has claimed the command; for an id it
            // does not know, the state is left untouched and false is returned.
            state.enabled = enabled;
            state.checked = checked;
            state.checkable = id >= CLawyer::kCmdSelectFirst && id <= CLawyer::kCmdSelectLast;
            return true;
        },
        true);
    // The dynamic menu items run through the frame's routing like any other command.
    lawyer.SetCommandSink([frameGuard](int id) {
        // An id sent here comes back to the lawyer's OnCommand through the command target added
        // above.
        if (frameGuard)
            frameGuard->OnCmdMsg(id);
    });
    // Every menu of the menu bar asks the lawyer before it shows; a refused one closes again.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        QPointer<QMenu> menuGuard(menu);
        QObject::connect(menu, &QMenu::aboutToShow, &lawyer, [guard, menuGuard] {
            // aboutToShow is emitted before the menu is on screen, so hiding it at once would have
            // no effect; the zero timer hides it on the next pass of the event loop.
            if (guard && menuGuard && !guard->OnShowPopupMenu(menuGuard))
                QTimer::singleShot(0, menuGuard, [menuGuard] {
                    if (menuGuard)
                        menuGuard->hide();
                });
        });
    }
    if (auto* standard = frame.findChild<QToolBar*>(QStringLiteral("Standard")))
        lawyer.InstallCombo(standard);
    if (settings)
        QObject::connect(settings, &CAppSettings::optionChanged, &lawyer, [guard](int command, bool) {
            // The signal fires for other options too, and its new value is ignored here.
            if (!guard || command != CLawyer::kCmdOption)
                return;
            guard->UpdateLawyerCombo();
            guard->UpdateDocuments();
        });
    // The forms take their submitter data from the current lawyer: form 1 for the new layout.
    CKvrEditorDoc::SetRepresentativeSource([guard](XMLTree& tree, bool newLayout) -> XMLNode* {
        return guard ? guard->CurrentLawyerXml(tree, newLayout ? 1 : 0) : nullptr;
    });
    // Place-and-date fields begin with the current lawyer's place ("Hely").
    CVyxCtrlDate::s_currentPlaceHook = [guard]() -> QString {
        const sql::Record* current = guard ? guard->CurrentLawyer() : nullptr;
        // A missing lawyer, record or field each ends in an empty string; a record whose "Hely" is
        // "Szeged" gives "Szeged".
        const auto* place = current ? current->getValue(QStringLiteral("Hely")) : nullptr;
        return place ? place->text() : QString();
    };
}

void DetachLawyer()
{
    // Only the two static hooks are cleared here; the targets and connections on the frame stay
    // and rely on their guards.
    CVyxCtrlDate::s_currentPlaceHook = nullptr;
    CKvrEditorDoc::SetRepresentativeSource({});
}

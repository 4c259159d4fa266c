/*
 * Connects company form documents with the main frame. InstallCompanyFormCommands hands the
 * document classes tables of callbacks for what they need from outside, such as dialogs, downloads
 * and opening views, and registers fillers, a command target and an update target on the frame. A
 * command goes from the frame to the target, which looks up the active company form and calls it;
 * the form reaches back through the callbacks. RemoveCompanyFormCommands empties the callback
 * tables again.
 */
#include "app/CompanyFormCommands.h"

#include "app/CDocAppendDlg.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "config/SqlWrapper.h"
#include "config/pickers/Lawyer.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDocCbVb.h"
#include "integrations/online/CNorvikWq.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "pages/KvrEditorView.h"
#include "widgets/CCegjegyzekDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace {

// The command target and the update target both filter on these three ids, so a further command
// has to be added to both filters and both selections.
constexpr int kCfCmdFilePradix = 32881;
constexpr int kCfCmdDataTransfer = 33132;
constexpr int kCfCmdMergeDocuments = 33167;

// The company form of the active form view; null for other documents.
CKvrEditorDocCbVb* CfActiveCompanyForm(const CMainFrame* frame)
{
    CKvrEditorView* view = frame ? frame->ActiveFormView() : nullptr;
    return view ? dynamic_cast<CKvrEditorDocCbVb*>(view->GetDocument()) : nullptr;
}

// Compares by identity. The document must not be null, as null would match a child window that has
// no document.
CChildFrame* CfChildOf(const CMainFrame& frame, const platform::CDocument* document)
{
    for (CChildFrame* child : frame.Children())
        if (child->Document() == document)
            return child;
    return nullptr;
}

// The bar chambers' addresses of a chamber name (reference list 4: name, address); the name is
// a bound value of the query.
QStringList CfChamberAddresses(const QString& name)
{
    QStringList addresses;
    try {
        CColumnDefinitionTbl columns;
        CListDefinitionTbl list;
        sql::Table table;
        // Two columns are required because the address is read from the second one.
        if (!theConfig.GetListTable(table, columns, list, 4) || columns.recordCount() < 2)
            return {};
        // Selects the first column definition, whose m_Name is read on the next line.
        columns.getRecord(0);
        const QString nameColumn = CConfig::DataColumnName(columns.m_Name);
        // An empty column name is turned away first, as there would be nothing to filter on.
        if (nameColumn.isEmpty() || !table.open(sql::Filter::Equals(nameColumn, name)))
            return {};
        // Field 0 is the row id; the address is the list's second column.
        for (int i = 0; i < table.recordCount(); ++i)
            if (const sql::Value* value = table.getRecord(i)->getValue(2))
                addresses << value->asString();
    } catch (...) {
        // An error gives an empty list and drops addresses already collected, so the caller sees
        // neither an exception nor a partial result.
        return {};
    }
    return addresses;
}

} // namespace

void InstallCompanyFormCommands(CMainFrame& frame, CLawyer* lawyer)
{
    // The callbacks are stored outside this function and may run after the frame or the lawyer is
    // gone. The guarded pointers turn null then, and the callbacks that need the object test for
    // it. A null lawyer is allowed and adds no representative.
    QPointer<CMainFrame> guard(&frame);
    QPointer<CLawyer> lawyerGuard(lawyer);

    CKvrEditorDocCbVb::CompanyFormServices services;
    services.downloadCompanyData = [](const QString& number, const QString& path) {
        return theNorvikWq.GetDataFromSorbel(number, path, true);
    };
    services.askRegistrationNumber = [guard](QString& number) {
        CCegjegyzekDlg dialog(guard);
        // The dialog starts with the number passed in, and that number is changed only when the
        // user accepts.
        dialog.value = number;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        number = dialog.value;
        return true;
    };
    services.extractStylesheet = [](const QString& folder) {
        // The archive extracts into the configuration's temporary folder, the one asked for.
        if (QDir(folder).canonicalPath() != QDir(theConfig.m_strTempDir).canonicalPath())
            return false;
        return theConfig.ExtractConfigEntryByIndex(17);
    };
    services.openCompanyDataView = [guard](CKvrEditorDocCbVb& form, const QString& path,
                                           const QString& title) -> platform::CHtmlChild* {
        if (!guard)
            return nullptr;
        CChildFrame* formChild = CfChildOf(*guard, &form);
        // The cast gives null both when opening fails and when the path opens as another kind of
        // document; the form then gets no view.
        auto* page = dynamic_cast<CWebBrowserDoc*>(guard->FileOpen(path, title, platform::eDocOriginChild));
        if (!page)
            return nullptr;
        page->LinkHtmlParent(&form);
        // The guard is tested again because the frame could have gone while the page was opening.
        // Without a window for the form the page is still returned, just not placed beside it.
        if (guard && formChild)
            guard->PlaceBesideForm(CfChildOf(*guard, page), formChild);
        return page;
    };
    services.closeCompanyDataView = [guard](platform::CHtmlChild* view) {
        // The view must still exist here, because dynamic_cast reads the object. Its window is
        // then looked up among the frame's current children.
        auto* page = dynamic_cast<CWebBrowserDoc*>(view);
        if (!guard || !page)
            return;
        if (CChildFrame* child = CfChildOf(*guard, page))
            child->close();
    };
    services.getDocType = [guard](const QString& path, int& kind, int& formType) {
        if (!guard)
            return false;
        // The path parameter is const, so GetDocType works on a copy; the version it reports is
        // not passed on.
        QString probed = path;
        QString version;
        return guard->GetDocType(probed, kind, nullptr, formType, version);
    };
    services.chooseSourceFile = [](const QString& title, const QString& filter) {
        IFormDocShell* shell = FormDocShell();
        return shell ? shell->GetOpenFileName(title, QString(), filter) : QString();
    };
    services.chooseMergeFiles = [guard](const QString& title, QStringList& files) {
        CDocAppendDlg dialog(title, guard);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        files = dialog.m_result;
        return true;
    };
    CKvrEditorDocCbVb::SetCompanyFormServices(std::move(services));
    // The host's values fill every form document.
    CKvrEditorDoc::ValuesServices values;
    values.chamberAddresses = &CfChamberAddresses;
    values.addRepresentative = [lawyerGuard](XMLTree& tree, XMLNode* element) {
        if (lawyerGuard)
            lawyerGuard->AddLawyer(tree, element);
    };
    CKvrEditorDoc::SetHostValuesServices(std::move(values));

    // The fillers of a data XML opened as a form and of the host's values.
    frame.SetXmlFiller([](CKvrEditorDoc* document, const QString& path) {
        auto* form = dynamic_cast<CKvrEditorDocCbVb*>(document);
        // Gives 1 only when the document is a company form and the fill succeeds; any other
        // document gives 0.
        return form && form->FileFromPradixXml(path) ? 1 : 0;
    });
    frame.SetValuesFiller([](CKvrEditorDoc* document, const QString& values) {
        return document && document->FillFromValuesXml(values);
    });

    // The three commands of the active company form.
    frame.AddCommandTarget([guard](int id) {
        if (id != kCfCmdFilePradix && id != kCfCmdDataTransfer && id != kCfCmdMergeDocuments)
            return false;
        // Other documents (contract templates have a 33132 of their own) are not ours.
        CKvrEditorDocCbVb* form = CfActiveCompanyForm(guard);
        if (!form)
            return false;
        try {
            // Repeats the Can... tests that set the enabled state, so a command that arrives while
            // disabled does nothing. It still counts as handled: true is returned whenever a
            // company form is active, even after a logged exception.
            if (id == kCfCmdFilePradix && form->CanFilePradix())
                form->OnFilePradix();
            else if (id == kCfCmdDataTransfer && form->CanDataTransfer())
                form->OnDataTransfer();
            else if (id == kCfCmdMergeDocuments && form->CanMergeDocuments())
                form->OnMergeDocuments();
        } catch (const std::exception& e) {
            TracePrint(u"Company-form command %d failed: %S", id, QByteArray(e.what()));
        }
        return true;
    });
    frame.AddUpdateTarget([guard](int id, CMainFrame::CommandState& state) {
        if (id != kCfCmdFilePradix && id != kCfCmdDataTransfer && id != kCfCmdMergeDocuments)
            return false;
        const CKvrEditorDocCbVb* form = CfActiveCompanyForm(guard);
        if (!form)
            return false;
        // The last branch needs no test of its own because the filter above admits just three ids:
        // 33132 fails the first comparison, matches the second and takes CanDataTransfer().
        state.enabled = id == kCfCmdFilePradix     ? form->CanFilePradix()
                        : id == kCfCmdDataTransfer ? form->CanDataTransfer()
                                                   : form->CanMergeDocuments();
        return true;
    });
}

// Replaces both callback tables with empty ones, which releases the captured pointers. The fillers
// and targets registered on the frame are not touched.
void RemoveCompanyFormCommands()
{
    CKvrEditorDocCbVb::SetCompanyFormServices({});
    CKvrEditorDoc::SetHostValuesServices({});
}

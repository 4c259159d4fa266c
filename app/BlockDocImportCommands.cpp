// The data import commands of contract templates in the main frame: the command routing to the
// active contract template, and the dialogs and services its commands reach through hooks.

#include "app/BlockDocImportCommands.h"

#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockTreeDoc.h"
#include "config/CConfig.h"
#include "document/KvrEditorDocCbVb.h"
#include "integrations/online/CNorvikWq.h"
#include "widgets/CCegjegyzekDlg.h"

#include <QFileDialog>
#include <QPointer>

namespace {

// "Name (*.a)|*.a|All (*.*)|*.*||" as the file dialog's filter list.
QString ImportCommandsFilter(const QString& filter)
{
    // The filter must hold non-empty label and pattern pairs; skipping empty parts removes only
    // what the closing bars leave. "Name (*.a)|*.a|All (*.*)|*.*||" splits into four parts, the
    // loop keeps parts 0 and 2, and the result is "Name (*.a);;All (*.*)". The patterns can go
    // because QFileDialog reads them from the parentheses in the labels.
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

// Answers null without a frame, without an active child, or when the child belongs to another
// template, so callers have one null check to make.
CSzerzodesmintaDoc* ImportCommandsDocument(const CMainFrame* frame)
{
    if (!frame)
        return nullptr;
    CChildFrame* child = frame->ActiveChild();
    if (!child || child->TemplateId() != CMainFrame::kTplSzerzodesminta)
        return nullptr;
    return dynamic_cast<CSzerzodesmintaDoc*>(BlockDocumentOf(child));
}

bool ImportCommandsIsOurs(int id)
{
    return id == CSzerzodesmintaDoc::kCmdReadXmlDocument || id == CSzerzodesmintaDoc::kCmdDataTransfer ||
           id == CSzerzodesmintaDoc::kCmdFilePradix;
}

} // namespace

void InstallBlockDocImportCommands(CMainFrame& frame)
{
    // The lambdas below hold the window through a QPointer, which turns null when the window is
    // destroyed; a late call then sees null instead of a dangling pointer.
    QPointer<CMainFrame> guard(&frame);
    CBlockImportHooks& hooks = BlockImportHooks();
    hooks.chooseFile = [guard](const QString& title, const QString& filter, const QString& defExt) {
        QFileDialog dialog(guard, title, QString(), ImportCommandsFilter(filter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(defExt);
        // Cancelling gives an empty string, which the caller has to take as "no file chosen".
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };
    hooks.getDocType = [guard](const QString& path, int& kind, int& subKind) {
        if (!guard)
            return false;
        // The probe gets its own copy, so the caller's path stays as it was; the version it finds
        // is dropped here.
        QString probed = path;
        QString version;
        return guard->GetDocType(probed, kind, nullptr, subKind, version);
    };
    hooks.openFormDocument = [](const QString& path, int subKind, int origin) -> std::unique_ptr<CKvrEditorDoc> {
        std::unique_ptr<CKvrEditorDoc> form;
        // Sub-kinds 0 and 1 need the derived document class, and the others open in the base
        // class.
        if (subKind == 0 || subKind == 1)
            form = std::make_unique<CKvrEditorDocCbVb>();
        else
            form = std::make_unique<CKvrEditorDoc>();
        // The signature folder and the origin are set before opening, so they are already in place
        // while the file is read.
        form->m_strSignRoot = theConfig.m_strSignDir;
        form->SetOrigin(origin);
        try {
            if (!form->OnOpenDocument(path))
                return nullptr;
        } catch (...) {
            // An exception and a refused open look the same to the caller: null, with the
            // half-opened form freed by its unique_ptr.
            return nullptr;
        }
        return form;
    };
    hooks.askRegistrationNumber = [guard](QString& number) {
        // The number goes in as the dialog's starting value and is replaced only on acceptance;
        // after a cancel the caller still has the old one.
        CCegjegyzekDlg dialog(guard);
        dialog.value = number;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        number = dialog.value;
        return true;
    };
    hooks.downloadCompanyData = [](const QString& number, const QString& path) {
        return theNorvikWq.GetDataFromSorbel(number, path, true);
    };
    hooks.toForeground = [guard] {
        if (!guard)
            return;
        // A minimised window has to be restored first, since show and raise alone leave it
        // minimised.
        if (guard->isMinimized())
            guard->showNormal();
        guard->show();
        guard->raise();
        guard->activateWindow();
    };

    frame.AddCommandTarget(
        [guard](int id) {
            // Answering false passes a foreign command on. For the three import commands the
            // active document is looked up at each call, so a switch of child window needs no new
            // registration.
            if (!ImportCommandsIsOurs(id))
                return false;
            CSzerzodesmintaDoc* doc = ImportCommandsDocument(guard);
            return doc && doc->OnImportCommand(id);
        },
        true);
    frame.AddUpdateTarget(
        [guard](int id, CMainFrame::CommandState& state) {
            if (!ImportCommandsIsOurs(id))
                return false;
            const CSzerzodesmintaDoc* doc = ImportCommandsDocument(guard);
            // With no contract template active the state is left untouched.
            if (!doc)
                return false;
            CBlockCmdState blockState;
            if (!doc->OnUpdateImportCommand(id, blockState))
                return false;
            // Only the enabled flag is carried over; the import commands have no check mark to
            // report.
            state.enabled = blockState.enabled;
            return true;
        },
        true);

    InstallContractTemplateSource();
}

#pragma once

// The designer's road tests in the program's frame on the document server ("-d"): the fixture
// with the application object and the form services installed, whose windows are closed without
// a question at the end, the steps these tests share, and the old or damaged form they open.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/app/FormFileWriters.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QMdiArea>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

// A one-page form of the filing kind given with a field "Név" and no head: the program reads it
// as old or damaged. Without a background its page has none.
inline void WriteHeadlessForm(const QString& path, int kind, bool withBackground = true)
{
    const QByteArray background = withBackground ? formfiles::SampleBackground() : QByteArray();
    ASSERT_EQ(background.isEmpty(), !withBackground);
    const bool designer = std::exchange(g_bDesignerMode, true);
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kind;
        CDocPageSettings* page = formfiles::AddA4Page(doc, QStringLiteral("Kérelem"), background);
        auto* name = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
        name->SetName(QStringLiteral("Név"));
        name->m_strXmlName = QStringLiteral("Név");
        name->m_lf.lfHeight = -16;
        formfiles::PlaceOnA4(page, name, 5000, 3500, 12000, 600);
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
}

class CDesignerRoadFixture : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        m_oldOwn = theConfig.m_strUserDocumentsDir;
        m_oldServer = std::exchange(theConfig.m_bDocumentServerMode, true);
        m_app = std::make_unique<CKvrEditorApp>(m_services.Profile());
        CKvrEditorApp::InstallFormServices();
    }
    void TearDown() override
    {
        CloseAll();
        CKvrEditorApp::RemoveFormServices();
        m_app.reset();
        CFormRoadFixture::TearDown();
        theConfig.m_strUserDocumentsDir = m_oldOwn;
        theConfig.m_bDocumentServerMode = m_oldServer;
    }
    // Every window closed without a question, the frame gone, the designer off.
    void CloseAll()
    {
        if (m_frame) {
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
            m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        }
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_bDesignerMode = false;
    }
    CKvrEditorDoc* ActiveDoc() const
    {
        CKvrEditorView* view = m_frame->ActiveFormView();
        return view ? view->GetDocument() : nullptr;
    }
    // The file opened in the frame as the open-file road opens it, what the open posts run; the
    // form in front after it, null when none.
    CKvrEditorDoc* OpenForm(const QString& path)
    {
        if (!m_frame->FileOpen(path, {}, 12011))
            return nullptr;
        QCoreApplication::processEvents();
        return ActiveDoc();
    }
    // A menu command chosen once the idle update has enabled it.
    void Choose(int id)
    {
        QAction* action = m_frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
            m_frame->UpdateCommandUI();
            return action->isEnabled();
        })) << id;
        action->trigger();
        QCoreApplication::processEvents();
    }
    // What the program deletes as it ends: the files registered for it and the working folder.
    void ExitDeletions()
    {
        m_services.TempFiles().DeleteAll();
        CMainFrame::RemoveWorkingFolder();
    }

    QString m_oldOwn;
    bool m_oldServer = false;
    std::unique_ptr<CKvrEditorApp> m_app;
};

// The designer switch (Nézet > Tervezői eszközök) on the document server, in the program's own
// frame (offscreen). An old or damaged form, edited after its notice, is reopened in the designer
// after the question of the designer's open: Igen brings it there, Nem leaves it out, and then the
// copy holding what the user typed is kept among the user's documents, named in the message, and
// stays after the program's exit. And a modified form whose file holds no document identifier
// saves by Mentés and Ctrl+S after a round trip, as it did before it.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "tests/app/FormFileWriters.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using formfiles::AddA4Page;
using formfiles::PlaceOnA4;
using formfiles::SampleBackground;

constexpr int kAnswerNo = 1002;

// A one-page form of the filing kind given with a field "Név" and no head: the program reads it
// as old or damaged. Without a background its page has none.
void WriteHeadlessForm(const QString& path, int kind, bool withBackground = true)
{
    const QByteArray background = withBackground ? SampleBackground() : QByteArray();
    ASSERT_EQ(background.isEmpty(), !withBackground);
    const bool designer = std::exchange(g_bDesignerMode, true);
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kind;
        CDocPageSettings* page = AddA4Page(doc, QStringLiteral("Kérelem"), background);
        auto* name = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
        name->SetName(QStringLiteral("Név"));
        name->m_strXmlName = QStringLiteral("Név");
        name->m_lf.lfHeight = -16;
        PlaceOnA4(page, name, 5000, 3500, 12000, 600);
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
}

class DesignerSwitch : public CFormRoadFixture
{
protected:
    void SetUp() override
    {
        CFormRoadFixture::SetUp();
        m_own = m_folder.Path(QStringLiteral("Saját"));
        QDir().mkpath(m_own);
        m_oldOwn = std::exchange(theConfig.m_strUserDocumentsDir, m_own + u'/');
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
    // The message boxes shown whose main text is main.
    std::vector<platform::TaskDialogParams> Boxes(const QString& main) const
    {
        std::vector<platform::TaskDialogParams> out;
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction == main)
                out.push_back(box);
        return out;
    }
    // What the program deletes as it ends: the files registered for it and the working folder.
    void ExitDeletions()
    {
        m_services.TempFiles().DeleteAll();
        CMainFrame::RemoveWorkingFolder();
    }

    QString m_own, m_oldOwn;
    bool m_oldServer = false;
    std::unique_ptr<CKvrEditorApp> m_app;
};

} // namespace

// An old or damaged form of each kind, opened on the document server (notice, OK, editable), a
// name typed into it, then Tervezői eszközök. The designer's open asks whether to read it: Igen
// brings the form into the designer with its changes marked; Nem leaves it out, and the user is
// told where the copy with the typed name is: among the own documents (or, without that folder,
// in the documents folder), where it opens with the name and outlives the exit.
TEST_F(DesignerSwitch, OldOrDamagedFormKeepsWhatWasTypedWhateverTheDesignersQuestionGets)
{
    const QString question = QStringLiteral("Az adatfájl régi verziójú vagy hibás, ezért azt csak megnézni és nyomtatni lehet, szerkeszteni nem!");
    const struct
    {
        const char* what;
        int kind;
        int answer;
        bool ownFolder; // the configuration names the own documents folder
        bool documentsFolder = true; // the documents folder is there
    } cases[] = {
        {"change registration, Igen", kFormChangeRegistration, platform::IDYES, true},
        {"change registration, Nem", kFormChangeRegistration, kAnswerNo, true},
        {"payment order, Igen", kFormPaymentOrder, platform::IDYES, true},
        {"payment order, Nem", kFormPaymentOrder, kAnswerNo, true},
        {"payment order, Nem, no own folder", kFormPaymentOrder, kAnswerNo, false},
        {"payment order, Nem, no folder takes it", kFormPaymentOrder, kAnswerNo, false, false},
    };
    const QString home = m_folder.Path(QStringLiteral("otthon"));
    const QByteArray oldHome = qgetenv("QUILLON_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString leftover; // a working folder kept at exit
        QDir(m_own).removeRecursively();
        QDir().mkpath(m_own);
        theConfig.m_strUserDocumentsDir = c.ownFolder ? m_own + u'/' : QString();
        QDir(home).removeRecursively();
        if (c.documentsFolder)
            QDir().mkpath(home + QStringLiteral("/documents"));
        else
            QDir().mkpath(home);
        qputenv("QUILLON_HOME", home.toUtf8());
        const QString path = m_folder.Path(QStringLiteral("Régi forma %1.vyx").arg(c.kind));
        WriteHeadlessForm(path, c.kind);
        if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) // the form, for walking the program by hand
            QFile::copy(path, qEnvironmentVariable("QUILLON_SHOTS") + u'/' + QFileInfo(path).fileName());

        MakeFrame(true);
        m_services.ClearMessageBoxes();
        ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
        QCoreApplication::processEvents();
        CKvrEditorDoc* doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(Boxes(QStringLiteral("Régi verziójú vagy hibás sablonfájl")).size(), 1u);
        ASSERT_FALSE(doc->m_bLegacy) << "editable on the document server";
        const QString title = doc->m_strFullTitle;
        CVyxCtrl* name = Named(doc, QStringLiteral("Név"));
        Click(name);
        ASSERT_TRUE(IsEditor(Focus()));
        Type(QStringLiteral("Kiss Anna"));
        Key(Qt::Key_Tab);
        ASSERT_TRUE(doc->IsModified());

        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({c.answer, false});
        SwitchDesigner(*m_frame);
        ASSERT_TRUE(g_bDesignerMode);
        ASSERT_EQ(Boxes(question).size(), 1u) << "the designer's open asks";
        const auto failed = Boxes(QStringLiteral("A(z) '%1' nyomtatványt nem sikerült újra megnyitni.").arg(title));
        if (c.answer == platform::IDYES) {
            ASSERT_EQ(m_frame->Children().size(), 1u);
            ASSERT_NE(ActiveDoc(), nullptr);
            EXPECT_TRUE(ActiveDoc()->m_bLegacy);
            EXPECT_TRUE(ActiveDoc()->IsModified()) << "the change comes along";
            EXPECT_TRUE(failed.empty());
        } else {
            EXPECT_TRUE(m_frame->Children().empty());
            ASSERT_EQ(failed.size(), 1u);
            const QString folder = c.ownFolder ? m_own : home + QStringLiteral("/documents");
            // With no documents folder to take it, the program's own data folder does.
            const QString kept = c.documentsFolder ? folder + QStringLiteral("/%1 (másolat).vyx").arg(title)
                                                   : failed.front().expandedText;
            EXPECT_TRUE(failed.front().content.contains(QFileInfo(kept).fileName())) << failed.front().content.toStdString();
            if (c.documentsFolder)
                EXPECT_EQ(failed.front().expandedText, kept);
            else
                EXPECT_TRUE(kept.startsWith(home + QStringLiteral("/data/"))) << kept.toStdString();
            ExitDeletions();
            ASSERT_TRUE(QFileInfo::exists(kept)) << "kept after the exit";
            CKvrEditorDoc copy;
            g_bDesignerMode = false;
            ASSERT_TRUE(copy.OpenDocument(kept, false)) << copy.m_strLastError.toStdString();
            ASSERT_NE(Named(&copy, QStringLiteral("Név")), nullptr);
            EXPECT_EQ(Named(&copy, QStringLiteral("Név"))->GetValue(), QStringLiteral("Kiss Anna"));
            if (!c.documentsFolder)
                leftover = QFileInfo(kept).absolutePath();
        }
        CloseAll();
        if (!leftover.isEmpty())
            QDir(leftover).removeRecursively();
    }
    if (oldHome.isNull())
        qunsetenv("QUILLON_HOME");
    else
        qputenv("QUILLON_HOME", oldHome);
}

// A form saved with its data but without a document identifier, a name typed into it: Mentés is
// on. Designer on and off: Mentés and Ctrl+S are on and write the file as before the switch. A
// fresh copy of a template has Mentés off before the switch and after it.
TEST_F(DesignerSwitch, RoundTripLeavesMentesAsItWas)
{
    const QString filled = m_folder.Path(QStringLiteral("Adatokkal.vyx"));
    {
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(QStringLiteral(QUILLON_MINTA_VYX), false)) << doc.m_strLastError.toStdString();
        ASSERT_TRUE(doc.m_strDocId.isEmpty());
        ASSERT_TRUE(doc.OnSaveDocument(filled)) << doc.m_strLastError.toStdString();
    }
    const QString fresh = m_folder.Path(QStringLiteral("Sablon.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), fresh));
    QFile(fresh).setPermissions(QFile(fresh).permissions() | QFileDevice::WriteOwner);
    const struct
    {
        const char* what;
        QString source;
        bool ctrlS;
        bool saves;
    } cases[] = {
        {"data, no identifier: Mentés", filled, false, true},
        {"data, no identifier: Ctrl+S", filled, true, true},
        {"fresh template: Ctrl+S", fresh, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = m_folder.Path(QStringLiteral("Kérelem.vyx"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(c.source, path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        const QByteArray before = testsupport::ReadAll(path);
        MakeFrame(true);
        ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
        QCoreApplication::processEvents();
        CKvrEditorDoc* doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->m_strDocId.isEmpty());
        Click(Named(doc, QStringLiteral("Utca")));
        ASSERT_TRUE(IsEditor(Focus()));
        Type(QStringLiteral("Fő utca"));
        Key(Qt::Key_Tab);
        ASSERT_TRUE(doc->IsModified());
        QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
        m_frame->UpdateCommandUI();
        ASSERT_EQ(save->isEnabled(), c.saves) << "before the switch";

        SwitchDesigner(*m_frame);
        ASSERT_TRUE(g_bDesignerMode);
        SwitchDesigner(*m_frame);
        ASSERT_FALSE(g_bDesignerMode);
        doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->IsModified());
        m_frame->UpdateCommandUI();
        EXPECT_EQ(save->isEnabled(), c.saves) << "after the switch";
        if (c.ctrlS) {
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
        } else {
            save->trigger();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->IsModified(), !c.saves);
        EXPECT_EQ(testsupport::ReadAll(path) != before, c.saves);
        CloseAll();
    }
}

// In the designer a field of a form is moved (the form is modified), and a second form whose page
// has no background is open: leaving the designer is refused for it and told. The first form is
// exactly as before: still modified (closing it would ask), its entry, version and own file its
// own, its file untouched, and no working copy left behind; Mentés then writes its file.
TEST_F(DesignerSwitch, RefusedSwitchLeavesTheFormsAsTheyWere)
{
    const QString path = m_folder.Path(QStringLiteral("Terv.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
    const QString bare = m_folder.Path(QStringLiteral("Háttér nélkül.vyx"));
    WriteHeadlessForm(bare, kFormPaymentOrder, false);
    const QByteArray before = testsupport::ReadAll(path);

    g_bDesignerMode = true;
    MakeFrame(true);
    ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
    QCoreApplication::processEvents();
    CKvrEditorDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrl* field = nullptr;
    for (CVyxCtrl* c : window->GetCurrentPage()->m_Controls)
        if (c->GetName() == QStringLiteral("Utca"))
            field = c;
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, field->GetRect().Normalized().ToQRect().center());
    QTest::keyClick(window, Qt::Key_Right);
    QCoreApplication::processEvents();
    ASSERT_TRUE(doc->IsModified());
    const QString entry = doc->m_strXmlEntryName, version = doc->m_strVersion, own = doc->m_strOwnFile;
    const QString created = doc->m_strCreated, changed = doc->m_strModified;
    ASSERT_NE(m_frame->FileOpen(bare, {}, 12011), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_frame->Children().size(), 2u);

    m_services.ClearMessageBoxes();
    SwitchDesigner(*m_frame);
    EXPECT_TRUE(g_bDesignerMode);
    ASSERT_EQ(m_frame->Children().size(), 2u);
    bool told = false;
    for (const auto& box : m_services.MessageBoxes())
        told = told || box.mainInstruction.contains(QStringLiteral("nem kapcsolhatók ki"));
    EXPECT_TRUE(told);
    EXPECT_TRUE(doc->IsModified()) << "the change is not taken for saved";
    EXPECT_EQ(doc->m_strXmlEntryName, entry);
    EXPECT_EQ(doc->m_strVersion, version);
    EXPECT_EQ(doc->m_strCreated, created);
    EXPECT_EQ(doc->m_strModified, changed);
    EXPECT_EQ(doc->m_strOwnFile, own);
    EXPECT_EQ(testsupport::ReadAll(path), before);
    QDirIterator copies(CMainFrame::WorkingFolder(), {QStringLiteral("designer-*")}, QDir::Files);
    EXPECT_FALSE(copies.hasNext()) << copies.next().toStdString();

    m_frame->ActivateChild(m_frame->Children().front());
    QCoreApplication::processEvents();
    ASSERT_EQ(ActiveDoc(), doc);
    QAction* save = m_frame->Action(CMainFrame::kCmdFileSave);
    m_frame->UpdateCommandUI();
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(testsupport::ReadAll(path), before);
}

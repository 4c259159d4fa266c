// The designer's questions and pages as a user meets them, in the program's own frame
// (offscreen) on the document server: a read-only form's values saved before the switch (and at
// its close) go to a new file without a question about its own; a switch whose save writes
// nothing stops with what was typed; every button of the switch's values question answers to its
// own Alt letter; the properties pane shows the selection again once a question has closed; a
// selected control's text stays readable; and "Mégse" while a PDF opens brings back the tab that
// was in front.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlStatic.h"
#include "document/DocSaving.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/NamedMessages.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr int kSwitchSave = 1003;   // the values question's Mentés / Mentés másként
constexpr int kSwitchLetGo = 1002;  // its Bekapcsolás (mentés nélkül)
constexpr int kCloseSave = 1003;    // the close question's Mentés
constexpr int kCloseKeepEditing = 1004; // its "A szerkesztés folytatása"

class DesignerQuestions : public CFormRoadFixture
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
        // The designer's page posts its Ctrl+S to the frame, as the program's start-up routes it.
        m_route = platform::CMainThreadMessages::Instance().Subscribe(
            platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")), [this](std::uintptr_t command, std::intptr_t) {
                if (m_frame)
                    m_frame->OnCmdMsg(int(command));
            });
    }
    void TearDown() override
    {
        platform::CMainThreadMessages::Instance().Unsubscribe(m_route);
        CloseAll();
        CKvrEditorApp::RemoveFormServices();
        m_app.reset();
        // A read-only folder of a row is made writable again, so the fixture can remove it.
        for (const QString& folder : m_lockedFolders)
            QFile(folder).setPermissions(QFile(folder).permissions() | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    std::vector<platform::TaskDialogParams> BoxesStartingWith(const QString& start) const
    {
        std::vector<platform::TaskDialogParams> out;
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.startsWith(start))
                out.push_back(box);
        return out;
    }
    bool AnyBoxContains(const QString& text) const
    {
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.contains(text) || box.content.contains(text))
                return true;
        return false;
    }
    // The sample form at path with "Kiss Anna" saved in its company name.
    void WriteFilledSample(const QString& path)
    {
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(path, false)) << doc.m_strLastError.toStdString();
        CVyxCtrl* field = Named(&doc, QStringLiteral("Cégnév1"));
        ASSERT_NE(field, nullptr);
        field->SetValue(QStringLiteral("Kiss Anna"));
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    static QString ValueIn(const QString& path, const char* name)
    {
        const bool designer = std::exchange(g_bDesignerMode, false);
        QString value = QStringLiteral("<unreadable>");
        {
            CKvrEditorDoc doc;
            if (doc.OpenDocument(path, false)) {
                CVyxCtrl* field = Named(&doc, QString::fromUtf8(name));
                value = field ? field->GetValue() : QStringLiteral("<none>");
            }
        }
        g_bDesignerMode = designer;
        return value;
    }
    void TypeInto(const char* name, const QString& text)
    {
        CKvrEditorDoc* doc = ActiveDoc();
        ASSERT_NE(doc, nullptr);
        Click(Named(doc, QString::fromUtf8(name)));
        ASSERT_TRUE(IsEditor(Focus())) << name;
        Type(text);
        Key(Qt::Key_Tab);
    }
    // The filled sample in a folder of its own, both made read-only (the file's write permission
    // gone, the folder's too), opened and "Fő utca" typed into it.
    CKvrEditorDoc* OpenReadOnlyFilledForm(QString& path)
    {
        const QString folder = m_folder.Path(QStringLiteral("Zárt %1").arg(m_lockedFolders.size()));
        QDir().mkpath(folder);
        path = folder + QStringLiteral("/Zart.vyx");
        WriteFilledSample(path);
        if (::testing::Test::HasFatalFailure())
            return nullptr;
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile(folder).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        m_lockedFolders << folder;
        MakeFrame(true);
        if (!m_frame->FileOpen(path, {}, 12011))
            return nullptr;
        QCoreApplication::processEvents();
        CKvrEditorDoc* doc = ActiveDoc();
        if (!doc)
            return nullptr;
        TypeInto("Utca", QStringLiteral("Fő utca"));
        return doc->IsModified() ? doc : nullptr;
    }
    // The sample opened in the designer, the frame shown.
    CKvrEditorDoc* OpenSampleInDesigner()
    {
        const QString path = m_folder.Path(QStringLiteral("Minta.vyx"));
        QFile::remove(path);
        if (!QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path))
            return nullptr;
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        g_bDesignerMode = true;
        MakeFrame(true);
        // The properties pane's grid, as the program's start attaches it.
        CKvrEditorApp::AttachDesignerGrid(m_frame->PropertiesHost(), [f = m_frame.get()]() -> CKvrEditorPageDlg* {
            CKvrEditorView* view = f->ActiveFormView();
            return view ? view->PageWindow() : nullptr;
        });
        if (!m_frame->FileOpen(path, {}, 12011))
            return nullptr;
        QCoreApplication::processEvents();
        return ActiveDoc();
    }
    // The first static of the page shown with a text of its own, wide enough to read.
    CVyxCtrlStatic* ATitle() const
    {
        CDocPageSettings* page = Window() ? Window()->GetCurrentPage() : nullptr;
        if (!page)
            return nullptr;
        for (CVyxCtrl* control : page->m_Controls)
            if (auto* title = dynamic_cast<CVyxCtrlStatic*>(control);
                title && title->m_strText.size() >= 5 && title->GetRect().Normalized().Width() > 60)
                return title;
        return nullptr;
    }

    QString m_own, m_oldOwn;
    bool m_oldServer = false;
    int m_route = 0;
    QStringList m_lockedFolders;
    std::unique_ptr<CKvrEditorApp> m_app;
};

} // namespace

// A form whose file the user may not write, values typed into it: the switch's values question
// and the close question offer to save it, and their Mentés asks for a new name (as Mentés
// másként does) instead of asking whether to write over the form's own file (a save that then
// fails). The new file holds the saved and the typed values; the form's own file is as it was.
TEST_F(DesignerQuestions, AReadOnlyFormsValuesAreSavedUnderANewNameWithoutAQuestionAboutItsOwnFile)
{
    enum Road { kSwitch, kClose };
    const struct
    {
        const char* what;
        Road road;
    } roads[] = {{"the switch's Mentés", kSwitch}, {"the close question's Mentés", kClose}};
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        QString path;
        CKvrEditorDoc* doc = OpenReadOnlyFilledForm(path);
        ASSERT_NE(doc, nullptr);
        const QByteArray before = testsupport::ReadAll(path);
        const QString saved = m_folder.Path(QStringLiteral("Másolat %1.vyx").arg(int(r.road)));
        m_services.ClearMessageBoxes();
        QPointer<QTimer> typing = testsupport::TypeIntoFileDialogs({saved});
        m_services.ScriptAnswer({r.road == kSwitch ? kSwitchSave : kCloseSave, false});
        if (r.road == kSwitch) {
            SwitchDesigner(*m_frame);
            const auto asked = BoxesStartingWith(QStringLiteral("A tervezői eszközök bekapcsolásakor"));
            ASSERT_EQ(asked.size(), 1u);
            ASSERT_FALSE(asked.front().buttons.empty());
            EXPECT_EQ(asked.front().buttons.front().text, QStringLiteral("&Mentés másként"));
            EXPECT_TRUE(g_bDesignerMode) << "the switch goes on once the values are saved";
        } else {
            CChildFrame* child = m_frame->ActiveChild();
            ASSERT_NE(child, nullptr);
            child->close();
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
            EXPECT_TRUE(m_frame->Children().empty()) << "saved, the window closes";
        }
        if (typing)
            delete typing.data(); // no dialog came: the driver goes
        EXPECT_FALSE(AnyBoxContains(QStringLiteral("már létezik"))) << "no question about the form's own file";
        EXPECT_FALSE(AnyBoxContains(QStringLiteral("jogosítvány"))) << "no failed write";
        EXPECT_EQ(ValueIn(saved, "Cégnév1"), QStringLiteral("Kiss Anna"));
        EXPECT_EQ(ValueIn(saved, "Utca"), QStringLiteral("Fő utca"));
        EXPECT_TRUE(testsupport::ReadAll(path) == before) << "the form's own file is as it was";
        CloseAll();
        m_services.ClearMessageBoxes();
    }
}

// A form of the automation host in a folder the user may not write: the host decides where its
// forms lie, so Mentés (on the switch and on the close question) saves to its own file, and the
// write fails there: the switch stops and the window stays with the values. Root writes into a
// read-only folder: the test runs as an ordinary user.
TEST_F(DesignerQuestions, AHostsReadOnlyFormIsNeverLeftUnsaved)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    enum Road { kSwitch, kClose };
    for (Road road : {kSwitch, kClose}) {
        SCOPED_TRACE(road == kSwitch ? "the switch's Mentés" : "the close question's Mentés");
        QString path;
        CKvrEditorDoc* doc = OpenReadOnlyFilledForm(path);
        ASSERT_NE(doc, nullptr);
        doc->SetDocOrigin(kDocOriginHost);
        const QByteArray before = testsupport::ReadAll(path);
        m_services.ClearMessageBoxes();
        QPointer<QTimer> typing = testsupport::TypeIntoFileDialogs({QString()});
        m_services.ScriptAnswer({road == kSwitch ? kSwitchSave : kCloseSave, false});
        if (road == kSwitch) {
            SwitchDesigner(*m_frame);
        } else {
            m_frame->ActiveChild()->close();
            QCoreApplication::processEvents();
        }
        if (typing)
            delete typing.data(); // no dialog came: the driver goes
        EXPECT_TRUE(testsupport::ReadAll(path) == before) << "the folder refuses the write";
        EXPECT_FALSE(g_bDesignerMode) << "nothing written, yet the switch went on";
        ASSERT_EQ(m_frame->Children().size(), 1u) << "nothing written, yet the window closed";
        ASSERT_EQ(ActiveDoc(), doc);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(Named(doc, QStringLiteral("Utca"))->GetValue(), QStringLiteral("Fő utca"));
        CloseAll();
        m_services.ClearMessageBoxes();
    }
}

// Values typed into a form, then the switch's Mentés or Mentés másként, and the file is not
// written: the save dialog cancelled (a form in a folder without write permission, which root
// meets too), or the write failing (a host's form whose folder was taken away after it opened).
// The switch stops, the window stays with what was typed, and no working copy is left behind.
TEST_F(DesignerQuestions, TheSwitchStopsWhenItsSaveWritesNothing)
{
    enum Road { kSaveAsCancelled, kHostsFolderGone, kHostsFormWithoutFile };
    const struct
    {
        const char* what;
        Road road;
        const char* button;
    } rows[] = {
        {"Mentés másként, the save dialog cancelled", kSaveAsCancelled, "&Mentés másként"},
        {"Mentés of a host's form whose folder is gone", kHostsFolderGone, "&Mentés"},
        // Its save as only tells the host, which names the file later: nothing is written now.
        {"Mentés másként of a host's form without a file of its own", kHostsFormWithoutFile, "&Mentés másként"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A failed step ends this row only: the table goes on with the next.
        [&] {
            QString path;
            CKvrEditorDoc* doc = OpenReadOnlyFilledForm(path);
            ASSERT_NE(doc, nullptr);
            if (r.road == kHostsFolderGone) {
                doc->SetDocOrigin(kDocOriginHost);
                const QString folder = QFileInfo(path).absolutePath();
                QFile(folder).setPermissions(QFile(folder).permissions() | QFileDevice::WriteOwner);
                ASSERT_TRUE(QDir(folder).removeRecursively());
            }
            if (r.road == kHostsFormWithoutFile) {
                doc->SetDocOrigin(kDocOriginHost);
                doc->SetPathName(QString(), false);
            }
            m_services.ClearMessageBoxes();
            bool dialogShown = false;
            QPointer<QTimer> typing =
                testsupport::TypeIntoFileDialogs({QString()}, [&dialogShown](QFileDialog&) { dialogShown = true; });
            m_services.ScriptAnswer({kSwitchSave, false});
            SwitchDesigner(*m_frame);
            if (typing)
                delete typing.data(); // no dialog came: the driver goes
            const auto asked = BoxesStartingWith(QStringLiteral("A tervezői eszközök bekapcsolásakor"));
            ASSERT_EQ(asked.size(), 1u);
            ASSERT_FALSE(asked.front().buttons.empty());
            EXPECT_EQ(asked.front().buttons.front().text, QString::fromUtf8(r.button));
            EXPECT_EQ(dialogShown, r.road == kSaveAsCancelled) << "the save dialog";
            EXPECT_FALSE(g_bDesignerMode) << "nothing written, yet the switch went on";
            ASSERT_EQ(m_frame->Children().size(), 1u);
            ASSERT_EQ(ActiveDoc(), doc) << "the window as it was";
            EXPECT_TRUE(doc->IsModified());
            EXPECT_EQ(Named(doc, QStringLiteral("Utca"))->GetValue(), QStringLiteral("Fő utca"));
            EXPECT_EQ(Named(doc, QStringLiteral("Cégnév1"))->GetValue(), QStringLiteral("Kiss Anna"));
            QDirIterator copies(CMainFrame::WorkingFolder(), {QStringLiteral("designer-*")}, QDir::Files);
            EXPECT_FALSE(copies.hasNext()) << copies.next().toStdString();
        }();
        m_services.ClearScriptedAnswers();
        CloseAll();
        m_services.ClearMessageBoxes();
    }
}

// The switch's values question in each of its shapes (values typed into a writable form, into a
// read-only one, and a form as saved), shown as the program shows it: Alt with each button's
// letter presses that button (a letter shared by two buttons would only move the focus between
// them). The headline says what goes as the body does.
TEST_F(DesignerQuestions, EveryButtonOfTheSwitchQuestionAnswersToItsOwnAltLetter)
{
    enum Shape { kTyped, kTypedReadOnly, kAsSaved };
    const struct
    {
        const char* what;
        Shape shape;
    } shapes[] = {{"typed", kTyped}, {"typed, read-only file", kTypedReadOnly}, {"as saved", kAsSaved}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.what);
        QString path;
        if (s.shape == kTypedReadOnly) {
            ASSERT_NE(OpenReadOnlyFilledForm(path), nullptr);
        } else {
            path = m_folder.Path(QStringLiteral("Kitöltött.vyx"));
            WriteFilledSample(path);
            MakeFrame(true);
            ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
            QCoreApplication::processEvents();
            if (s.shape == kTyped)
                TypeInto("Utca", QStringLiteral("Fő utca"));
        }
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({platform::IDCANCEL, false});
        SwitchDesigner(*m_frame);
        ASSERT_FALSE(g_bDesignerMode);
        const auto asked = BoxesStartingWith(QStringLiteral("A tervezői eszközök bekapcsolásakor"));
        ASSERT_EQ(asked.size(), 1u);
        const platform::TaskDialogParams question = asked.front();
        if (s.shape == kAsSaved) {
            EXPECT_FALSE(question.mainInstruction.contains(QStringLiteral("elvesznek")))
                << "the saved values stay in the file, as the body says";
            EXPECT_TRUE(question.content.contains(QStringLiteral("A fájlba mentett adatok megmaradnak")));
        } else {
            EXPECT_TRUE(question.mainInstruction.contains(QStringLiteral("még nem mentett adatai elvesznek")));
        }
        for (const platform::TaskDialogButton& button : question.buttons) {
            SCOPED_TRACE(button.text.toStdString());
            const QKeySequence key = QKeySequence::mnemonic(button.text);
            ASSERT_FALSE(key.isEmpty()) << "every button has an access key";
            bool pressed = false;
            // The dialog as the program shows it; Alt and the letter on it. A dialog still up
            // afterwards is closed (the press found no button of its own).
            QTimer::singleShot(50, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog)
                    return;
                dialog->activateWindow();
                QApplication::setActiveWindow(dialog);
                QCoreApplication::processEvents();
                pressed = true;
                QTest::keySequence(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
                QTimer::singleShot(200, [shown = QPointer<QWidget>(dialog)] {
                    if (shown && shown->isVisible())
                        shown->close();
                });
            });
            pdftestfiles::CHangGuard guard("the switch question shown", pdftestfiles::kRowLimit);
            const platform::TaskDialogAnswer answer = CKvrEditorApp::ShowTaskDialog(question, m_frame.get());
            EXPECT_TRUE(pressed);
            EXPECT_EQ(answer.button, button.id);
        }
        CloseAll();
    }
}

// A control selected in the designer, the form changed (the control moved a step), then the
// close question answered "A szerkesztés folytatása": once it has closed, the properties pane
// shows the control still selected. Ctrl+S then (a save ends the selection): the pane shows the
// page, never nothing.
TEST_F(DesignerQuestions, ThePropertiesPaneShowsTheSelectionOnceAQuestionHasClosed)
{
    CKvrEditorDoc* doc = OpenSampleInDesigner();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Window(), nullptr);
    IDesignerServices* services = DesignerServices();
    ASSERT_NE(services, nullptr);
    CMFCPropertyGridCtrlX* grid = services->PropertyGrid();
    ASSERT_NE(grid, nullptr);
    CVyxCtrlStatic* title = ATitle();
    ASSERT_NE(title, nullptr);
    Click(title);
    ASSERT_EQ(services->ShownControl(), title);
    ASSERT_GT(grid->GetPropertyCount(), 0);
    Window()->setFocus();
    Key(Qt::Key_Right);
    ASSERT_TRUE(doc->IsModified());

    // The close question: the window stays, its selection too, and the pane shows the control.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kCloseKeepEditing, false});
    CChildFrame* child = m_frame->ActiveChild();
    ASSERT_NE(child, nullptr);
    child->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(SaveQuestions().size(), 1);
    ASSERT_EQ(ActiveDoc(), doc) << "the window stays";
    EXPECT_EQ(services->ShownControl(), title) << "the pane shows the selected control again";
    EXPECT_GT(grid->GetPropertyCount(), 0);

    Window()->setFocus();
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !doc->IsModified(); })) << "saved";
    EXPECT_EQ(services->ShownControl(), nullptr);
    EXPECT_GT(grid->GetPropertyCount(), 0) << "the pane shows the page";
}

// The sample in the designer, a title selected (by a click, then with every control by
// Az összes kijelölése): its text is drawn under the selection marks, where the label stands.
TEST_F(DesignerQuestions, ASelectedTitleKeepsItsTextOnThePage)
{
    ASSERT_NE(OpenSampleInDesigner(), nullptr);
    ASSERT_NE(Window(), nullptr);
    CVyxCtrlStatic* title = ATitle();
    ASSERT_NE(title, nullptr);
    // Dark pixels inside the title's box (the selection marks lie outside it).
    const auto darkInside = [&] {
        const QRect box = title->GetRect().Normalized().ToQRect().adjusted(1, 1, -1, -1);
        const QImage shot = Window()->grab(box).toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        return dark;
    };
    const int unselected = darkInside();
    ASSERT_GT(unselected, 20) << "the title's text is drawn";
    Click(title);
    ASSERT_TRUE(title->m_bSelected);
    EXPECT_GT(darkInside(), unselected / 2) << "selected, its text is still there";
    Window()->setFocus();
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(title->m_bSelected);
    EXPECT_GT(darkInside(), unselected / 2) << "selected with all, its text is still there";
}

// Two forms open, the second in front; a long PDF opened and "Mégse" pressed while it is
// prepared: its tab goes and the second form is in front again, not the first tab.
TEST_F(DesignerQuestions, MegseWhileAPdfOpensBringsBackTheTabThatWasInFront)
{
    // The program as a user starts it (not the document server), its views installed.
    theConfig.m_bDocumentServerMode = false;
    MakeFrame();
    m_frame->InstallViews();
    for (const char* name : {"Első.vyx", "Második.vyx"}) {
        const QString path = m_folder.Path(QString::fromUtf8(name));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
        QCoreApplication::processEvents();
    }
    CChildFrame* second = m_frame->ActiveChild();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(m_frame->Children().size(), 2u);
    ASSERT_NE(m_frame->Children().front(), second);

    // A long PDF: many pages sharing one content stream.
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}, pdftestfiles::kSquare};
    QByteArray kids;
    constexpr int kPages = 100000;
    for (int i = 0; i < kPages; ++i) {
        kids += QByteArray::number(i + 4) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    const QString pdf = m_folder.Write(QStringLiteral("hosszu.pdf"), pdftestfiles::MakePdf(objects));

    // Mégse in the open's progress once it is on the screen.
    bool progressShown = false;
    QTimer megse;
    QObject::connect(&megse, &QTimer::timeout, &megse, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(top);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != QStringLiteral("PdfOpenProgress"))
                continue;
            if (!dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                return;
            progressShown = true;
            megse.stop();
            QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            return;
        }
    });
    megse.start(20);
    {
        pdftestfiles::CHangGuard guard("the cancelled PDF open", pdftestfiles::kRowLimit);
        m_frame->FileOpen(pdf, QString(), 12011);
    }
    megse.stop();
    ASSERT_TRUE(progressShown);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().size() == 2u; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->ActiveChild(), second) << "the tab in front before the open";
}

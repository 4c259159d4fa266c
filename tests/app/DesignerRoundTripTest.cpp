// The designer switch on the document server ("-d") as a user drives it: a round trip that only
// looks at or selects the form's controls leaves it unmodified (Kilépés asks nothing), a real
// designer edit still marks it; a newer company form is neither marked nor stamped with the
// designer's version; a form the automation host opened read-only comes back read-only.

#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "document/FormContext.h"
#include "document/PageBackgrounds.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "tests/app/DesignerRoadSupport.h"
#include "tests/app/FormFileWriters.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <utility>

namespace {

using formfiles::AddA4Page;
using formfiles::AddHeadBlock;
using formfiles::EditDocumentXml;
using formfiles::PlaceOnA4;
using formfiles::SampleBackground;

constexpr int kAnswerNo = 1002; // "Nem kell menteni"

// The Document XML of a container; empty when it has none.
QString DocumentXmlOf(const QString& path)
{
    CZipArchive archive;
    archive.SetPassword(platform::ContainerObfuscation());
    if (!archive.OpenFile(path))
        return {};
    for (int i = 0; i < archive.Count(); ++i)
        if (archive.GetFileName(i).endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
            QByteArray bytes;
            archive.ExtractToMemory(i, bytes);
            return QString::fromUtf8(bytes);
        }
    return {};
}

// A change-registration form (a company form, whose kind has a template version of its own)
// written by a newer program (Version 9.9.9): one page over the sample's background, a head
// block with the field "Név".
void WriteNewerCompanyForm(const QString& path)
{
    const QByteArray background = SampleBackground();
    ASSERT_FALSE(background.isEmpty());
    const bool designer = std::exchange(g_bDesignerMode, true);
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kFormChangeRegistration;
        CDocPageSettings* page = AddA4Page(doc, QStringLiteral("Kérelem"), background);
        AddHeadBlock(doc, page);
        auto* name = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
        name->SetName(QStringLiteral("Név"));
        name->m_strXmlName = QStringLiteral("Név");
        name->m_nXmlTagTabOrder = 1;
        name->m_lf.lfHeight = -16;
        PlaceOnA4(page, name, 5000, 3500, 12000, 600);
        page->LoadNodeStruct(false);
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
    // The designer wrote its own version: the file gets the newer one.
    EditDocumentXml(path, path, [](QString& text) {
        text.replace(QRegularExpression(QStringLiteral("\\bVersion=\"[^\"]*\"")), QStringLiteral("Version=\"9.9.9\""));
    });
    ASSERT_TRUE(DocumentXmlOf(path).contains(QStringLiteral("Version=\"9.9.9\"")));
}

// A payment order of three pages, each with an information block far larger than its icon (as
// a form made elsewhere may have it): the designer shows each block the size of its icon.
void WriteInfoBlockForm(const QString& path)
{
    const bool designer = std::exchange(g_bDesignerMode, true);
    {
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kFormPaymentOrder;
        for (int i = 1; i <= 3; ++i) {
            CDocPageSettings* page = AddA4Page(doc, QStringLiteral("Oldal %1").arg(i), SampleBackground());
            if (i == 1)
                AddHeadBlock(doc, page);
            auto* info = new CVyxCtrlGroup(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
            info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
            info->m_strFootNote = QStringLiteral("{\\rtf1 Megjegyz\\'e9s\\par}");
            PlaceOnA4(page, info, 15000, 9000, 4000, 4000);
            page->LoadNodeStruct(false);
        }
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
}

class DesignerRoundTrip : public CDesignerRoadFixture
{
protected:
    // The "-d" frame as the program builds it: its form documents and the designer's grids.
    void MakeServerFrame()
    {
        MakeFrame(true);
        m_frame->SetFormDocFactory(&CKvrEditorApp::MakeFormDocument);
        CKvrEditorApp::AttachDesignerGrid(m_frame->PropertiesHost(), [f = m_frame.get()]() -> CKvrEditorPageDlg* {
            CKvrEditorView* view = f->ActiveFormView();
            return view ? view->PageWindow() : nullptr;
        });
    }
    // Nézet > Tervezői eszközök.
    void SwitchDesigner()
    {
        const bool before = g_bDesignerMode;
        Choose(CMainFrame::kCmdDesignerMode);
        ASSERT_NE(g_bDesignerMode, before);
    }
    QString CopyOfSample(const QString& name)
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        return path;
    }
};

} // namespace

// "-d", the sample open, Nézet > Tervezői eszközök, one step in the designer, Tervezői eszközök
// again, Kilépés. A step that only selects (Szerkesztés > Az összes kijelölése, a click on a
// control, Tab between controls, Space over a control) or none leaves the form unmodified:
// Kilépés asks nothing. A control moved by the arrow keys is an edit: the form comes back
// modified and Kilépés asks.
TEST_F(DesignerRoundTrip, OnlyAnEditInTheDesignerMarksTheForm)
{
    const auto firstControl = [this]() -> CVyxCtrl* {
        CKvrEditorPageDlg* window = Window();
        CDocPageSettings* page = window ? window->GetCurrentPage() : nullptr;
        return page && page->GetControlCount() > 0 ? page->GetControl(page->GetControlCount() - 1) : nullptr;
    };
    const struct
    {
        const char* step;
        std::function<void()> run;
        bool asked;
    } rows[] = {
        {"none", [] {}, false},
        {"Szerkesztés > Az összes kijelölése",
         [&] {
             Window()->setFocus();
             Choose(CMainFrame::kCmdEditSelectAll);
         },
         false},
        {"a click on a control", [&] { Click(firstControl()); }, false},
        {"Tab to the next control",
         [&] {
             Window()->setFocus();
             QTest::keyClick(Window(), Qt::Key_Tab);
             QCoreApplication::processEvents();
         },
         false},
        {"Space with the mouse over a control",
         [&] {
             CVyxCtrl* control = firstControl();
             ASSERT_NE(control, nullptr);
             QTest::mouseMove(Window(), control->GetRect().Normalized().ToQRect().center());
             Window()->setFocus();
             QTest::keyClick(Window(), Qt::Key_Space);
             QCoreApplication::processEvents();
         },
         false},
        {"a control moved by the arrow key",
         [&] {
             Click(firstControl());
             QTest::keyClick(Window(), Qt::Key_Right);
             QCoreApplication::processEvents();
         },
         true},
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        MakeServerFrame();
        ASSERT_NE(m_frame->FileOpen(CopyOfSample(QStringLiteral("Minta %1.vyx").arg(++run)), {}, 12011), nullptr);
        QCoreApplication::processEvents();
        SwitchDesigner();
        ASSERT_NE(Window(), nullptr);
        row.run();
        SwitchDesigner();
        ASSERT_NE(ActiveDoc(), nullptr);
        EXPECT_EQ(ActiveDoc()->IsModified(), row.asked);
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnswerNo, false});
        Choose(CMainFrame::kCmdAppExit);
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        EXPECT_EQ(SaveQuestions().size(), row.asked ? 1u : 0u) << SaveQuestions().join(u'\n').toStdString();
        EXPECT_TRUE(m_frame->Children().empty());
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_bDesignerMode = false;
    }
}

// A form only looked at in the designer, page by page, closes and the program exits without a
// question, whichever way the pages are turned and whatever the zoom or text size: the designer
// fits each information block to its icon as it draws it, and that is no change of the user's.
// An information block the user moves is one.
TEST_F(DesignerRoundTrip, TurningThePagesOfAnUntouchedFormInTheDesignerMarksNothing)
{
    const auto turnWithKey = [this](Qt::Key key) {
        Window()->setFocus();
        QTest::keyClick(Window(), key);
        QCoreApplication::processEvents();
    };
    enum class ETurn { PageDown, NextPageCommand, PageButton };
    const auto turnTo = [&, this](ETurn turn, int page) {
        if (turn == ETurn::PageDown) {
            turnWithKey(Qt::Key_PageDown);
        } else if (turn == ETurn::NextPageCommand) {
            Choose(CMainFrame::kCmdPageNavFirst + 2); // Nézet > Oldalnavigáció > Következő oldal
        } else {
            // The page bar's button sends the page's command to the frame.
            m_frame->OnCmdMsg(CMainFrame::kCmdPageFirst + int(ActiveDoc()->GetDocumentPage(page)->m_nPageId));
            QCoreApplication::processEvents();
        }
    };
    enum class EOpen { InDesigner, SwitchedIn, SecondTabGroup };
    const struct
    {
        const char* what;
        EOpen open;
        ETurn turn;
        std::function<void()> before; // what the user does before turning the pages
        bool moveBlock;               // the last page's block moved by the arrow key
        bool exit;                    // Kilépés, else the window's close
    } rows[] = {
        {"opened in the designer, Page Down, window closed", EOpen::InDesigner, ETurn::PageDown, {}, false, false},
        {"opened in the designer, Következő oldal, Kilépés", EOpen::InDesigner, ETurn::NextPageCommand, {}, false, true},
        {"opened in the designer, the page bar's buttons, window closed", EOpen::InDesigner, ETurn::PageButton, {}, false, false},
        {"switched into the designer, Page Down, Kilépés", EOpen::SwitchedIn, ETurn::PageDown, {}, false, true},
        {"switched into the designer, Következő oldal, window closed", EOpen::SwitchedIn, ETurn::NextPageCommand, {}, false,
         false},
        {"zoomed in first, Page Down, Kilépés", EOpen::InDesigner, ETurn::PageDown, [this] { Choose(CMainFrame::kCmdZoomIn); },
         false, true},
        {"the largest text size first, Következő oldal, window closed", EOpen::InDesigner, ETurn::NextPageCommand,
         [this] { Choose(kCmdTextLargest); }, false, false},
        {"in the second tab group, Page Down, Kilépés", EOpen::SecondTabGroup, ETurn::PageDown, {}, false, true},
        {"the last page's block moved by the arrow key, Kilépés", EOpen::InDesigner, ETurn::PageDown, {}, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString path = m_folder.Path(QStringLiteral("Megjegyzések.vyx"));
        QFile::remove(path);
        WriteInfoBlockForm(path);
        g_bDesignerMode = r.open != EOpen::SwitchedIn;
        MakeServerFrame();
        if (r.open == EOpen::SecondTabGroup) {
            const QString other = m_folder.Path(QStringLiteral("Másik.vyx"));
            QFile::remove(other);
            WriteInfoBlockForm(other);
            ASSERT_NE(OpenForm(other), nullptr);
        }
        CKvrEditorDoc* doc = OpenForm(path);
        ASSERT_NE(doc, nullptr);
        if (r.open == EOpen::SwitchedIn) {
            ASSERT_FALSE(doc->IsModified());
            SwitchDesigner();
            doc = ActiveDoc();
            ASSERT_NE(doc, nullptr);
        } else if (r.open == EOpen::SecondTabGroup) {
            Choose(CMainFrame::kCmdTabVertical);
            ASSERT_EQ(m_frame->TabGroupOf(m_frame->ActiveChild()), 1);
            ASSERT_EQ(ActiveDoc(), doc);
        }
        ASSERT_TRUE(g_bDesignerMode);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return Window() && Window()->isVisible(); }));
        if (r.before)
            r.before();
        ASSERT_EQ(doc->GetPageCount(), 3);
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                turnTo(r.turn, page);
            ASSERT_EQ(Window()->GetCurrentPageIndex(), page);
            Window()->repaint();
            CVyxCtrlGroup* block = nullptr;
            for (CVyxCtrl* control : Window()->GetCurrentPage()->m_Controls)
                if (auto* group = dynamic_cast<CVyxCtrlGroup*>(control); group && group->m_eSubType == CVyxCtrlGroup::kInfoBlock)
                    block = group;
            ASSERT_NE(block, nullptr);
            EXPECT_LT(block->GetRect().Normalized().Width(), 60) << "drawn the size of its icon";
            if (r.moveBlock && page == 2) {
                Click(block);
                QTest::keyClick(Window(), Qt::Key_Right);
                QCoreApplication::processEvents();
            }
        }
        m_services.ClearMessageBoxes();
        m_services.ScriptAnswer({kAnswerNo, false});
        if (r.exit)
            Choose(CMainFrame::kCmdAppExit);
        else
            m_frame->ActiveChild()->close();
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().size() == (r.exit || r.open != EOpen::SecondTabGroup ? 0u : 1u); });
        EXPECT_EQ(SaveQuestions().size(), r.moveBlock ? 1u : 0u) << SaveQuestions().join(u'\n').toStdString();
        CloseAll();
    }
}

// A change-registration form made by a newer program, opened untouched in the designer, by the
// switch and by Fájl > Megnyitás with the designer on: not modified, so Kilépés asks nothing;
// saved under a new name from the designer it keeps its own version, never the designer's.
TEST_F(DesignerRoundTrip, NewerCompanyFormIsNeitherMarkedNorStampedInTheDesigner)
{
    const QString path = m_folder.Path(QStringLiteral("Újabb változás.vyx"));
    WriteNewerCompanyForm(path);
    MakeServerFrame();
    m_services.ScriptAnswer({platform::IDYES, false}); // a question of the first open, if any: go on
    ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(ActiveDoc(), nullptr);
    ASSERT_TRUE(ActiveDoc()->IsNewerThanProgram());
    SwitchDesigner();
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_FALSE(ActiveDoc()->IsModified()) << "by the switch";
    for (CChildFrame* child : m_frame->Children())
        child->close();
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    ASSERT_TRUE(m_frame->Children().empty());

    m_services.ClearMessageBoxes();
    ASSERT_NE(m_frame->FileOpen(path, {}, 12011), nullptr);
    QCoreApplication::processEvents();
    CKvrEditorDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified()) << "opened in the designer";
    EXPECT_EQ(doc->m_strVersion, QStringLiteral("9.9.9"));

    // Fájl > Mentés másként, a new name typed.
    const QString copy = m_folder.Path(QStringLiteral("másolat.vyx"));
    QPointer<QTimer> dialogs = testsupport::TypeIntoFileDialogs({copy});
    Choose(CMainFrame::kCmdFileSaveAs);
    testsupport::ProcessEventsUntil([&] { return QFileInfo::exists(copy); });
    delete dialogs.data();
    ASSERT_TRUE(QFileInfo::exists(copy));
    const QString written = DocumentXmlOf(copy);
    EXPECT_TRUE(written.contains(QStringLiteral("Version=\"9.9.9\""))) << "the form's own version kept";

    m_services.ClearMessageBoxes();
    Choose(CMainFrame::kCmdAppExit);
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    EXPECT_TRUE(SaveQuestions().isEmpty());
}

// A form the automation host opened read-only (its open asks the next form for it) goes through
// Tervezői eszközök on and off and comes back read-only: a value typed into a field is not taken.
TEST_F(DesignerRoundTrip, ReadOnlyFormComesBackReadOnly)
{
    MakeServerFrame();
    CFormContext::Get().RequestOpenReadOnly(true);
    ASSERT_NE(m_frame->FileOpen(CopyOfSample(QStringLiteral("Megtekintés.vyx")), QStringLiteral("Megtekintés"),
                                platform::eDocOriginAutomation),
              nullptr);
    CFormContext::Get().RequestOpenReadOnly(false);
    QCoreApplication::processEvents();
    ASSERT_NE(ActiveDoc(), nullptr);
    ASSERT_TRUE(ActiveDoc()->m_bReadOnly);
    SwitchDesigner();
    SwitchDesigner();
    CKvrEditorDoc* doc = ActiveDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->m_bReadOnly);
    CVyxCtrl* street = Named(doc, QStringLiteral("Utca"));
    ASSERT_NE(street, nullptr);
    Click(street);
    if (IsEditor(Focus())) {
        Type(QStringLiteral("Fő utca 1."));
        Key(Qt::Key_Tab);
    }
    EXPECT_TRUE(street->GetValue().isEmpty());
    EXPECT_FALSE(doc->IsModified());
}

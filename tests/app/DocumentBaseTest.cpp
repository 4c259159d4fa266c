// What every document carries beside its content, as the shell opens it: origin, outside id,
// owner, opened path and title and "Meta.data"; the rules that follow from it (downloaded and
// automation forms, the hand-back on close, the metadata kept by a save), the metadata sheet
// before a save, the frame's popup and print-preview hooks and the window-switching commands.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/BaseDoc.h"
#include "platform/ContainerKey.h"
#include "platform/Document.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"
#include "widgets/CBaseFrame.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CMetaDataPropPage.h"
#include "widgets/CMetaPropSheet.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using testsupport::CTempFolder;

namespace {

// A form that records how it is handed back to the peer it came from.
struct HandBackCall
{
    int origin;
    QString path;
    qint64 id;
    bool saved;
    bool afterClose;
};

class HandBackDoc : public CKvrEditorDoc
{
public:
    explicit HandBackDoc(std::vector<HandBackCall>* calls) : m_calls(calls) {}
    void HandBack(int origin, const QString& path, const platform::DOCID_TYPE& id, bool saved,
                  bool afterClose) override
    {
        m_calls->push_back({origin, path, id.value, saved, afterClose});
    }

private:
    std::vector<HandBackCall>* m_calls;
};

// A document of another kind (no form): enough to count as an open document.
class OtherDoc : public platform::CDocument
{
public:
    bool OnOpenDocument(const QString& path) override
    {
        SetPathName(path);
        return true;
    }
    bool OnSaveDocument(const QString&) override { return true; }
};

// A document of an installed factory that notes what it knew while reading its file.
class FactoryDoc : public platform::CDocument, public platform::CBaseDoc
{
public:
    bool OnOpenDocument(const QString& path) override
    {
        originWhileOpening = GetOrigin();
        idWhileOpening = m_DocId.value;
        ownerWhileOpening = m_pOwner;
        SetPathName(path);
        return true;
    }
    bool OnSaveDocument(const QString&) override { return true; }
    int originWhileOpening = 0;
    qint64 idWhileOpening = 0;
    QObject* ownerWhileOpening = nullptr;
};

const QByteArray kMeta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MetaDatas>\r\n"
                         " <Meta Name=\"Irat típusa\">Szerződés</Meta>\r\n</MetaDatas>\r\n";

struct DocumentBaseFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    QString savedCommonDb;

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        savedCommonDb = theConfig.m_strCommonDbFile;
    }
    void TearDown() override
    {
        theConfig.m_strCommonDbFile = savedCommonDb;
        platform::SetAppServices(previous);
    }

    std::unique_ptr<CMainFrame> MakeFrame(bool server = false)
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), server);
        EXPECT_TRUE(frame->OnCreate());
        frame->show();
        return frame;
    }

    // A form container written with the program's key (a form without a filing XML, so that
    // nothing keeps it from being saved); "Meta.data" when given.
    QString Form(const QString& name, const QByteArray& meta = {})
    {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(QStringLiteral("Page00.emf"), "e");
        writer.Add(QStringLiteral("KvrDocID.txt"), "0f2c4a9e-5b1d-4c3e-9a7f-1d2e3f4a5b6c");
        writer.Add(QStringLiteral("Urlap.xml"),
                   testsupport::ReadAll(testsupport::DataPath(QStringLiteral("document/unknown-doctype.xml"))));
        if (!meta.isEmpty())
            writer.Add(QStringLiteral("Meta.data"), meta);
        return folder.Write(name, writer.Finish());
    }

    static QByteArray MetaEntryOf(const QString& path)
    {
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        if (!archive.OpenFile(path))
            return "unreadable";
        const int index = archive.FindFile(QStringLiteral("Meta.data"));
        QByteArray bytes;
        if (index >= 0)
            archive.ExtractToMemory(index, bytes);
        return bytes;
    }

    // The common database with the known metadata names, for the sheet.
    void UseCommonDatabase()
    {
        theConfig.m_strCommonDbFile = folder.Path(QStringLiteral("common.db"));
        sql::Database db;
        db.open(theConfig.m_strCommonDbFile);
        ASSERT_TRUE(CMetaTypeDefinitionTbl(db.getHandle()).CheckTable(db));
    }
};

// The metadata sheet, once it shows: how many times it showed; the value goes into the row of
// the name and "Mentés" applies it. Runs from the event loop of the sheet's modal run.
struct SheetDriver
{
    QString name;
    QString value;
    int shown = 0;

    void Arm()
    {
        QTimer::singleShot(0, [this] { Look(); });
    }
    void Look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* sheet = qobject_cast<CMetaPropSheet*>(w);
            if (!sheet || !sheet->isVisible())
                continue;
            ++shown;
            CMFCPropertyGridCtrlX& grid = sheet->ValuesPage()->Grid();
            for (int i = 0; i < grid.GetPropertyCount(); ++i)
                if (grid.GetProperty(i)->GetName() == name)
                    grid.CommitText(grid.GetProperty(i), value);
            sheet->findChild<QPushButton*>(QStringLiteral("1"))->click();
            return;
        }
        QTimer::singleShot(10, [this] { Look(); });
    }
};

} // namespace

// "-j", a file of the download folder, "-u" and a plain path, handed over as a command line: the
// document holds the origin with the opened path and title, and the save rules follow it.
TEST_F(DocumentBaseFixture, HandedOverFormsKeepTheirOriginAndItsSaveRules)
{
    CKvrEditorApp app(services.Profile());
    CTempFolder downloads;
    const QString ini = folder.Path(QStringLiteral("local.ini"));
    platform::CProfileStore(ini).WriteProfileString(QStringLiteral("DownloadDirectories"),
                                                     QStringLiteral("DownloadDir0"), downloads.Path(QString()));
    app.SetLocalIniPath(ini);
    auto frame = MakeFrame();
    const struct
    {
        const char* switches;
        bool inDownloads;
        int origin;
        bool save;
        bool saveAs;
    } cases[] = {
        {"-j ", false, 12012, false, true},
        {"", true, 12012, false, true},
        {"-u ", false, 12007, true, false},
        {"", false, 12011, true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Kérelem%1.vyx").arg(++n);
        QString path = Form(name);
        if (c.inDownloads) {
            const QString moved = downloads.Path(name);
            ASSERT_TRUE(QFile::rename(path, moved));
            path = moved;
        }
        ASSERT_TRUE(frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"),
                                      QString::fromUtf8(c.switches) + u'"' + path + u'"', folder.Path(QString())));
        CChildFrame* child = frame->ActiveChild();
        ASSERT_NE(child, nullptr) << name.toStdString();
        auto* form = dynamic_cast<CKvrEditorDoc*>(child->Document());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetOrigin(), c.origin) << name.toStdString();
        EXPECT_EQ(frame->GetActiveDocOrigin(), c.origin);
        EXPECT_EQ(form->m_strOpenedPath, path);
        EXPECT_EQ(form->m_strOpenedTitle, QStringLiteral("Kérelem%1").arg(n));
        // Changed, the form offers the save its origin allows.
        form->SetModifiedFlag(true);
        EXPECT_EQ(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled, c.save) << name.toStdString();
        EXPECT_EQ(frame->QueryCommand(CMainFrame::kCmdFileSaveAs).enabled, c.saveAs) << name.toStdString();
        // A disabled save (Ctrl+S too) does nothing: the file stays as it was.
        if (!c.save) {
            const QByteArray before = testsupport::ReadAll(path);
            frame->OnCmdMsg(CMainFrame::kCmdFileSave);
            EXPECT_EQ(testsupport::ReadAll(path), before) << name.toStdString();
            EXPECT_TRUE(form->IsModified());
        }
        form->SetModifiedFlag(false);
    }
}

// Documents of the other templates get the same from the open as forms do.
TEST_F(DocumentBaseFixture, FactoryDocumentsKnowTheirOriginBeforeTheyRead)
{
    auto frame = MakeFrame();
    FactoryDoc* made = nullptr;
    frame->SetDocumentFactory(CMainFrame::kTplPdf, [&](int, int, const QString&) {
        auto doc = std::make_unique<FactoryDoc>();
        made = doc.get();
        return doc;
    });
    QObject owner;
    const QString path = folder.Write(QStringLiteral("Határozat.pdf"), "%PDF-1.4");
    platform::CDocument* doc = frame->FileOpen(path, QStringLiteral("Határozat"), 12008, QStringLiteral(" 31 "), &owner);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc, static_cast<platform::CDocument*>(made));
    EXPECT_EQ(made->originWhileOpening, 12008);
    EXPECT_EQ(made->idWhileOpening, 31);
    EXPECT_EQ(made->ownerWhileOpening, &owner);
    EXPECT_EQ(made->m_strOpenedPath, path);
    EXPECT_EQ(made->m_strOpenedTitle, QStringLiteral("Határozat"));
    EXPECT_EQ(frame->GetActiveDocOrigin(), 12008);
}

// Closing hands a form back to where it came from, with the id and saved flag the document
// holds: the automation host and the older program before the close, the document manager after.
TEST_F(DocumentBaseFixture, ClosedFormsAreHandedBackWithTheirOwnOriginAndId)
{
    auto frame = MakeFrame();
    std::vector<HandBackCall> calls;
    frame->SetFormDocFactory([&](const QString&) { return std::make_unique<HandBackDoc>(&calls); });
    const struct
    {
        int origin;
        const char* id;
        bool handed;
        bool afterClose;
        qint64 idValue;
    } cases[] = {
        {12008, "77", true, true, 77},
        {12007, "", true, false, -1},
        {12006, "x", true, false, -1},
        {12011, "", false, false, -1},
    };
    for (const auto& c : cases) {
        calls.clear();
        const QString path = Form(QStringLiteral("Vissza%1.vyx").arg(c.origin));
        platform::CDocument* doc = frame->FileOpen(path, {}, c.origin, QString::fromUtf8(c.id));
        ASSERT_NE(doc, nullptr);
        dynamic_cast<platform::CBaseDoc*>(doc)->m_bSaved = true;
        frame->ActiveChild()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(calls.size(), c.handed ? 1u : 0u) << c.origin;
        if (!c.handed)
            continue;
        EXPECT_EQ(calls[0].origin, c.origin);
        EXPECT_EQ(calls[0].path, path);
        EXPECT_EQ(calls[0].id, c.idValue);
        EXPECT_TRUE(calls[0].saved);
        EXPECT_EQ(calls[0].afterClose, c.afterClose);
    }
    EXPECT_TRUE(frame->Children().empty());
}

// The container's "Meta.data" comes into the document at opening, so that a save writes it back;
// the designer's switch (which reopens without reading it) keeps it with the id and the owner.
TEST_F(DocumentBaseFixture, MetadataIdAndOwnerSurviveSavesAndTheDesignerSwitch)
{
    auto frame = MakeFrame(true);
    const QString path = Form(QStringLiteral("Metával.vyx"), kMeta);
    QObject owner;
    platform::CDocument* doc = frame->FileOpen(path, QStringLiteral("Cím"), 12011, QStringLiteral("5"), &owner);
    ASSERT_NE(doc, nullptr);
    auto* base = dynamic_cast<platform::CBaseDoc*>(doc);
    EXPECT_EQ(base->m_MetaData, kMeta);
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(frame->QueryCommand(CMainFrame::kCmdFileSave).enabled);
    frame->OnCmdMsg(CMainFrame::kCmdFileSave);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(MetaEntryOf(path), kMeta);

    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    ASSERT_TRUE(g_bDesignerMode);
    ASSERT_EQ(frame->Children().size(), 1u);
    platform::CBaseDoc* again = frame->Children()[0]->BaseDoc();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_MetaData, kMeta);
    EXPECT_EQ(again->m_DocId.value, 5);
    EXPECT_EQ(again->m_pOwner, &owner);
    EXPECT_EQ(again->m_strOpenedPath, path);
    EXPECT_EQ(again->m_strOpenedTitle, QStringLiteral("Cím"));
    EXPECT_EQ(frame->Children()[0]->Document()->GetPathName(), path);
    g_bDesignerMode = false;
}

// The metadata sheet before a form's save and on command 33162: nothing while "Meta adatok" is
// off (the default); with it on the sheet shows, and what is applied there is what the save
// writes. EditMetaData itself always answers false.
TEST_F(DocumentBaseFixture, MetadataSheetBeforeTheSaveFollowsTheOption)
{
    UseCommonDatabase();
    CKvrEditorApp app(services.Profile());
    app.LoadSettings(true);
    ASSERT_FALSE(app.Settings().Flag(CAppSettings::optMetaAdatok));
    auto frame = MakeFrame();
    const QString path = Form(QStringLiteral("Mentés.vyx"));
    platform::CDocument* doc = frame->FileOpen(path, {}, 12011);
    ASSERT_NE(doc, nullptr);
    auto* base = dynamic_cast<platform::CBaseDoc*>(doc);

    SheetDriver driver{QStringLiteral("Ügyfél neve"), QStringLiteral("Minta Kft.")};
    // Off: no sheet, nothing written into the buffer.
    EXPECT_FALSE(base->EditMetaData());
    QCoreApplication::processEvents();
    EXPECT_EQ(driver.shown, 0);
    doc->SetModifiedFlag(true);
    frame->OnCmdMsg(CMainFrame::kCmdFileSave);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(MetaEntryOf(path).isEmpty());

    // On: the save shows the sheet first and writes what was applied.
    app.Settings().SetFlag(CAppSettings::optMetaAdatok, true);
    doc->SetModifiedFlag(true);
    driver.Arm();
    frame->OnCmdMsg(CMainFrame::kCmdFileSave);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(MetaEntryOf(path).contains("<Meta Name=\"Ügyfél neve\">Minta Kft.</Meta>"))
        << MetaEntryOf(path).toStdString();

    // Command 33162: a change made in the sheet marks the form modified (so closing asks).
    driver.value = QStringLiteral("Másik Bt.");
    driver.Arm();
    ASSERT_TRUE(frame->QueryCommand(CAppSettings::kCmdMetaData).enabled);
    frame->OnCmdMsg(CAppSettings::kCmdMetaData);
    EXPECT_EQ(driver.shown, 2);
    EXPECT_TRUE(base->m_MetaData.contains("Másik Bt."));
    EXPECT_TRUE(doc->IsModified());

    // Straight through the document: false whatever the sheet did.
    driver.value = QStringLiteral("Harmadik Zrt.");
    driver.Arm();
    EXPECT_FALSE(base->EditMetaData());
    EXPECT_EQ(driver.shown, 3);
    EXPECT_TRUE(base->m_MetaData.contains("Harmadik Zrt."));
}

// A view's popup menu passes through its frame (the form view sits in the frame's inner window),
// which takes out 33143 whether the item carries it as data or as its name; outside a frame
// nothing changes.
TEST_F(DocumentBaseFixture, PopupMenusOfADocumentFrameLack33143)
{
    auto frame = MakeFrame();
    ASSERT_NE(frame->FileOpen(Form(QStringLiteral("Menü.vyx")), {}, 12011), nullptr);
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CBaseFrame::FrameOf(view->PageWindow()), frame->ActiveChild());
    const auto makeMenu = [](QMenu& menu) {
        menu.addAction(QStringLiteral("&Tagnevek automatikus betöltése"))->setData(33143);
        menu.addAction(QStringLiteral("Rovat &törlése"))->setObjectName(QStringLiteral("33100"));
        menu.addAction(QStringLiteral("&Név szerint"))->setObjectName(QStringLiteral("33143"));
    };
    QMenu inFrame;
    makeMenu(inFrame);
    CBaseFrame::PreparePopupMenu(view->PageWindow(), &inFrame);
    ASSERT_EQ(inFrame.actions().size(), 1);
    EXPECT_EQ(inFrame.actions()[0]->objectName(), QStringLiteral("33100"));

    QWidget outside;
    QMenu alone;
    makeMenu(alone);
    CBaseFrame::PreparePopupMenu(&outside, &alone);
    EXPECT_EQ(alone.actions().size(), 3);
}

// The form view's print preview raises its frame's flag while it shows; the main frame's idle
// update sees the flag come and go and sets its bars up again each time.
TEST_F(DocumentBaseFixture, PrintPreviewFlagRerunsThePaneRules)
{
    auto frame = MakeFrame();
    ASSERT_NE(frame->FileOpen(Form(QStringLiteral("Kép.vyx")), {}, 12011), nullptr);
    CChildFrame* child = frame->ActiveChild();
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    const int settled = frame->PaneUpdateCount();
    bool flagSeen = false;
    int during = -1;
    std::function<void()> look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("KvrEditorPrintPreview") && w->isVisible()) {
                flagSeen = child->m_bInPrintPreview;
                testsupport::ProcessEventsUntil([&] { return frame->PaneUpdateCount() > settled; });
                during = frame->PaneUpdateCount();
                static_cast<QDialog*>(w)->reject();
                return;
            }
        }
        QTimer::singleShot(10, look);
    };
    QTimer::singleShot(0, look);
    view->OnFilePrintPreview();
    EXPECT_TRUE(flagSeen);
    EXPECT_GT(during, settled);
    EXPECT_FALSE(child->m_bInPrintPreview);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->PaneUpdateCount() > during; }));
}

// Window switching needs two documents of any kind; next and previous go round the windows.
TEST_F(DocumentBaseFixture, WindowSwitchingCommandsWithOneAndTwoDocuments)
{
    auto frame = MakeFrame();
    const int commands[] = {CMainFrame::kCmdNextPane, CMainFrame::kCmdPrevPane, CMainFrame::kCmdNextWindow};
    for (int id : commands)
        EXPECT_FALSE(frame->QueryCommand(id).enabled) << id;
    CChildFrame* first = frame->AddDocumentWindow(CMainFrame::kTplPdf, std::make_unique<OtherDoc>(), QStringLiteral("A"));
    for (int id : commands) {
        EXPECT_FALSE(frame->QueryCommand(id).enabled) << id;
        EXPECT_TRUE(frame->OnCmdMsg(id));
        EXPECT_EQ(frame->ActiveChild(), first);
    }
    ASSERT_NE(frame->FileOpen(Form(QStringLiteral("B.vyx")), {}, 12011), nullptr);
    CChildFrame* second = frame->ActiveChild();
    ASSERT_NE(second, first);
    for (int id : commands)
        EXPECT_TRUE(frame->QueryCommand(id).enabled) << id;
    frame->OnCmdMsg(CMainFrame::kCmdNextPane);
    EXPECT_EQ(frame->ActiveChild(), first);
    frame->OnCmdMsg(CMainFrame::kCmdNextPane);
    EXPECT_EQ(frame->ActiveChild(), second);
    frame->OnCmdMsg(CMainFrame::kCmdPrevPane);
    EXPECT_EQ(frame->ActiveChild(), first);
    frame->OnCmdMsg(CMainFrame::kCmdNextWindow);
    EXPECT_EQ(frame->ActiveChild(), second);
    // They stand in the "Ablakok" menu.
    for (int id : commands) {
        QAction* action = frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_FALSE(action->associatedObjects().isEmpty()) << id;
    }
}

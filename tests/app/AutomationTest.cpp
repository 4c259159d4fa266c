// The automation service on a bus of the test's own, driven by clients on connections of their
// own that call asynchronously: showing, opening in each way, the host's save-as road with its
// events to two sinks, the objects' lifetime, refused callers and bad calls; and the program
// itself started by the bus through the service file it writes.

#include "app/CAppHostLink.h"
#include "app/CMainFrame.h"
#include "app/CQuillonApplication.h"
#include "app/CompanyFormCommands.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditMulti.h"
#include "document/FormContext.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "widgets/CMFCCaptionBarX.h"
#include "platform/CXdgFileTypes.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "tests/app/AutomationTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using automationtest::Call;
using automationtest::CEventRecorder;
using automationtest::CPrivateBus;
using testsupport::CTempFolder;

namespace {

// Root object path on the bus. CreateObject is called here, and the objects it makes live one
// level below, so a path such as /Quillon/Application/999 is addressed like an object even when
// none exists there.
const QString kRoot = QStringLiteral("/Quillon/Application");
const QString kFactory = QStringLiteral("Quillon.Application");
// Interface of the objects under the root. The root itself answers to kFactory, so a call must
// pair the path with the right interface.
const QString kIface = QStringLiteral("Quillon.IQuillonApplication");

// Gives each test its own bus, window, automation service and two client connections, all in one
// process. The clients have to call asynchronously: service and caller share the thread, and a
// blocking call would wait for an answer that only this thread's event loop can produce.
// Process-wide state (the application services, the host link, the designer and read-only
// switches) is set in SetUp; TearDown puts back the services and the link and clears the read-only
// switch.
class Automation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp early. The test body is then skipped but TearDown
        // still runs, which is why TearDown checks m_frame before it uses it.
        ASSERT_FALSE(m_bus.Address().isEmpty()) << "dbus-daemon did not start";
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        CFormContext::Get().RequestOpenReadOnly(false);
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        // The service gets a function that reads m_frame on each use, not the window itself. It
        // must therefore be destroyed before the window, as TearDown does.
        m_server = std::make_unique<CQuillonAutomation>(m_bus.Connect(QStringLiteral("server")),
                                                        [this] { return m_frame.get(); });
        ASSERT_TRUE(m_server->Register());
        m_previousLink = platform::HostLink();
        platform::SetHostLink(&m_link);
        // Joins the document side to the service: saves, save-as requests and closes go through
        // the installed host link, and the sender turns them into bus events for the owning
        // object's sinks.
        CQuillonAutomation::InstallEventSender(m_link);
        // Two connections give two unique names on the bus, so the service sees two separate
        // clients although both belong to this process.
        m_a = m_bus.Connect(QStringLiteral("a"));
        m_b = m_bus.Connect(QStringLiteral("b"));
    }
    void TearDown() override
    {
        // Tests may end with forms open and modified. Nobody is there to answer a question about
        // saving, so each child is told not to ask before the window goes.
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        // The order matters: first the service, which reaches into the window, then the window,
        // then the deletions that were only posted. No event loop runs here, so those must be sent
        // by hand, and this happens while the test's link and services are still installed. The
        // previous ones come back last.
        m_server.reset();
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetHostLink(m_previousLink);
        platform::SetAppServices(m_previous);
        CFormContext::Get().RequestOpenReadOnly(false);
    }

    // A new automation object made by the client; its path.
    QString NewObject(QDBusConnection& client)
    {
        // The maker counts as a client of the new object without calling Advise: its Release alone
        // can end the object. EXPECT is used because ASSERT cannot leave a function that returns a
        // value, so after a failure the test goes on with an unusable path.
        const QDBusMessage reply = Call(client, kRoot, kFactory, QStringLiteral("CreateObject"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }
    // Calls a member that is expected to succeed; an error reply fails the test with the member's
    // name. A method without a result gives an invalid QVariant. Calls that should be refused use
    // Call directly and look at the error name.
    QVariant Member(QDBusConnection& client, const QString& object, const QString& member, const QVariantList& args = {})
    {
        const QDBusMessage reply = Call(client, object, kIface, member, args);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member.toStdString() << ": "
                                                             << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }
    // Every event sent before now has reached the client: its own call is answered after them.
    void Settle(QDBusConnection& client, const QString& object)
    {
        // The bus keeps the order of messages from one sender to one receiver, so when this reply
        // arrives the earlier events are already here; processEvents then hands them to the
        // recorder. It vouches only for the client that calls, so tests with two recorders settle
        // both, and the object must still exist.
        Member(client, object, QStringLiteral("GetShow"));
        QCoreApplication::processEvents();
    }
    QString Sample(const QString& name)
    {
        // A name asked for again within one test gives the same file with whatever was saved into
        // it, not a new copy. QFile::copy also copies the permissions, so a copy of a read-only
        // sample is made writable to let the form be saved.
        const QString path = m_folder.Path(name);
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        }
        return path;
    }
    // A plain one-page form (no company form) with an Edit, a Check and a multi-line field that
    // carry OmbrelName.
    QString PlainForm(const QString& name)
    {
        const QString path = m_folder.Path(name);
        // The form is built in designer mode and the former mode is put back afterwards. The inner
        // block makes sure the document is destroyed while designer mode is still on.
        const bool designer = g_bDesignerMode;
        g_bDesignerMode = true;
        {
            CKvrEditorDoc doc;
            doc.m_eFormDocType = kFormUnknown;
            doc.m_strVersion = QStringLiteral("4.5.0");
            // The page holds a plain pointer to this record, so the record must live as long as
            // the page. The unique_ptr keeps it until AddDesignerPage takes it over together with
            // the page, and the picture has to be set before that move.
            auto record = std::make_unique<PageBackgrounds>();
            auto* page = new CDocPageSettings(0, &doc, record.get());
            page->m_fPaperWidth = 21000;
            page->m_fPaperHeight = 29700;
            page->m_nOrientation = 1;
            page->m_strPageName = QStringLiteral("Adatlap");
            // A form's container carries its page's background: the sample's first one.
            CZipArchive sample;
            sample.SetPassword(platform::ContainerObfuscation());
            EXPECT_TRUE(sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)));
            const std::vector<int> pictures = sample.FindMatches(QStringLiteral("*.emf"));
            EXPECT_FALSE(pictures.empty());
            QByteArray picture;
            // With no picture in the sample the expectation above has already failed; the check
            // keeps front() from being called on an empty vector, and the record then gets an
            // empty picture.
            if (!pictures.empty())
                sample.ExtractToMemory(pictures.front(), picture);
            record->SetMeta(PageBackgrounds::kPage, picture);
            doc.AddDesignerPage(page, std::move(record));
            // Gives a control its combined id, position and OmbrelName and adds it to the page.
            // Each field is 600 high, measured down from its top: the first reaches from 25000 to
            // 24400 and the next starts at 23000, so the three do not overlap.
            auto place = [&](CVyxCtrl* control, int top, const char* ombrel) {
                control->m_ControlId = CKvrNode::ControlId(control->GetId(), page->m_nPageId);
                control->m_rcPos = CVyxRect{2000, top, 9000, top - 600};
                control->m_strOmbrelName = QString::fromUtf8(ombrel);
                page->AddControl(control);
            };
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
            edit->SetName(QStringLiteral("Nev"));
            place(edit, 25000, "UGYVED/NEV");
            auto* check = new CVyxCtrlCheck(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
            check->SetName(QStringLiteral("Jelolt"));
            place(check, 23000, "UGYVED/JELOLT");
            auto* remark = new CVyxCtrlEditMulti(nullptr, page, std::uint16_t(doc.GetNextControlID()), -1);
            remark->SetName(QStringLiteral("Megjegyzes"));
            place(remark, 21000, "UGYVED/MEGJ");
            EXPECT_TRUE(doc.OnSaveDocument(path));
        }
        g_bDesignerMode = designer;
        return path;
    }
    // The control of the open form whose OmbrelName is the path; null when none.
    template <typename T>
    T* OmbrelControl(CKvrEditorDoc* form, const QString& ombrel) const
    {
        // A null form or page is replaced by an empty list, so the loops simply do not run; the
        // temporary vector lives until its loop ends. The first control with the path decides: if
        // it is of another type than T the result is null, and no later control is looked at.
        for (CDocPageSettings* page : form ? form->m_DocumentPages : std::vector<CDocPageSettings*>{})
            for (CVyxCtrl* control : page ? page->m_Controls : std::vector<CVyxCtrl*>{})
                if (control->m_strOmbrelName == ombrel)
                    return dynamic_cast<T*>(control);
        return nullptr;
    }
    // A new automation service on its own connection in place of the fixture's.
    void NewServer(const QString& connection)
    {
        // The old service is destroyed before the new one is made, so the two never exist side by
        // side. A failed ASSERT in this helper leaves only the helper, not the test that called
        // it.
        m_server.reset();
        m_server = std::make_unique<CQuillonAutomation>(m_bus.Connect(connection), [this] { return m_frame.get(); });
        ASSERT_TRUE(m_server->Register());
    }
    CKvrEditorDoc* ActiveForm() const
    {
        // Null both when no child is active and when the active child shows something other than a
        // form, so callers check it before use.
        CChildFrame* child = m_frame->ActiveChild();
        return child ? dynamic_cast<CKvrEditorDoc*>(child->Document()) : nullptr;
    }

    CPrivateBus m_bus;
    CTempFolder m_folder;
    // Built from a path inside m_folder, so m_folder must stay declared above it. Members are
    // destroyed in reverse order, which also keeps the bus and the folder alive until everything
    // that uses them is gone.
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    platform::IHostLink* m_previousLink = nullptr;
    CAppHostLink m_link;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CQuillonAutomation> m_server;
    // QDBusConnection has no default constructor. The empty name makes an unconnected placeholder
    // that SetUp replaces.
    QDBusConnection m_a{QString()};
    QDBusConnection m_b{QString()};
};

TEST_F(Automation, OnlyMinusOneShowsTheWindow)
{
    const QString object = NewObject(m_a);
    // The rows run on one window in turn, so each hiding row follows a shown window: -1 shows it,
    // 1 hides it, -1 shows it again, 0 hides it. The value 1 is the telling one, since an ordinary
    // test for non-zero would show the window.
    const struct
    {
        int value;
        bool shown;
    } rows[] = {{-1, true}, {1, false}, {-1, true}, {0, false}};
    for (const auto& row : rows) {
        Member(m_a, object, QStringLiteral("SetShow"), {row.value});
        EXPECT_EQ(m_frame->isVisible(), row.shown) << row.value;
        EXPECT_EQ(Member(m_a, object, QStringLiteral("GetShow")).toBool(), row.shown) << row.value;
    }
}

TEST_F(Automation, OpenFileReadsItsParametersLikeACommandLineAndHasNoOwner)
{
    const QString object = NewObject(m_a);
    Member(m_a, object, QStringLiteral("Advise"));
    CEventRecorder events;
    // Advise and Listen are separate halves: Advise makes the client a sink in the service, Listen
    // only sets up the receiving end in this process. Both are needed here, or the empty list of
    // events below would prove nothing.
    ASSERT_TRUE(events.Listen(m_a, object));

    // The second argument is read as switches: -t carries the title directly behind it, so -tCím
    // gives the title Cím, and with -u the origin is 12007. The empty string further down gives
    // 12011.
    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenFile"),
                       {Sample(QStringLiteral("Egy.vyx")), QStringLiteral("-u -tCím")}).toBool());
    EXPECT_TRUE(m_frame->isVisible()) << "a hidden window is shown first";
    ASSERT_NE(m_frame->ActiveChild(), nullptr);
    EXPECT_EQ(m_frame->ActiveChild()->DocOrigin(), 12007);
    EXPECT_EQ(m_frame->ActiveChild()->BaseDoc()->m_pOwner.data(), nullptr);
    EXPECT_EQ(ActiveForm()->GetTitle(), QStringLiteral("Cím"));
    // Saved for the host, but owned by nobody: no event.
    ActiveForm()->OnFileSaveAs();
    Settle(m_a, object);
    EXPECT_TRUE(events.events.empty());

    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenFile"), {Sample(QStringLiteral("Ketto.vyx")), QString()}).toBool());
    EXPECT_EQ(m_frame->ActiveChild()->DocOrigin(), 12011);
    // A file that cannot be opened is an ordinary answer of false, not a bus error; Member would
    // fail the test on an error reply.
    EXPECT_FALSE(Member(m_a, object, QStringLiteral("OpenFile"),
                        {m_folder.Path(QStringLiteral("nincs.vyx")), QString()}).toBool());
}

TEST_F(Automation, OpenFromTovikIsReadOnlyUnlessEditableAndLeavesNoSwitchBehind)
{
    const QString object = NewObject(m_a);
    // Only -1 makes the form editable; 1 is treated like 0 and gives a read-only form.
    const struct
    {
        int editable;
        bool readOnly;
    } rows[] = {{0, true}, {-1, false}, {1, true}};
    int n = 0;
    for (const auto& row : rows) {
        // Each row opens a file of its own, Tovik0.vyx to Tovik2.vyx. A file that is already open
        // keeps its window and its read-only state, so one shared file would test only the first
        // row.
        const QString path = Sample(QStringLiteral("Tovik%1.vyx").arg(n++));
        EXPECT_EQ(Member(m_a, object, QStringLiteral("OpenFromTovik"), {QStringLiteral("Fejléc"), path, row.editable}).toInt(),
                  -1);
        ASSERT_NE(ActiveForm(), nullptr);
        EXPECT_EQ(ActiveForm()->m_bReadOnly, row.readOnly) << row.editable;
        EXPECT_EQ(ActiveForm()->GetTitle(), QStringLiteral("Fejléc"));
        EXPECT_EQ(m_frame->ActiveChild()->DocOrigin(), 12007);
    }
    // A failed open answers 0 and must not leave the switch for the next form.
    EXPECT_EQ(Member(m_a, object, QStringLiteral("OpenFromTovik"),
                     {QStringLiteral("Nincs"), m_folder.Path(QStringLiteral("nincs.vyx")), 0}).toInt(),
              0);
    // The request for read-only is a process-wide switch that the next opening would pick up. The
    // failed call asked for it with 0, so it has to be cleared on the failure path as well.
    // Opening another file directly through the window then shows the effect on a real form.
    EXPECT_FALSE(CFormContext::Get().IsOpenReadOnlyRequested());
    auto* next = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(Sample(QStringLiteral("Utana.vyx")), {}, 12011));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->m_bReadOnly);
}

TEST_F(Automation, SaveAsRenameSaveAndCloseReachEachSinkOnceInOrder)
{
    const QString object = NewObject(m_a);
    Member(m_a, object, QStringLiteral("Advise"));
    Member(m_b, object, QStringLiteral("Advise"));
    Member(m_a, object, QStringLiteral("Advise")); // a second advice adds nothing
    // Comparing the whole list proves two things at once: the order of advising is kept, and the
    // second Advise from the first client did not add its unique name again.
    ASSERT_EQ(m_server->Objects().at(object)->Sinks(), (std::vector<QString>{m_a.baseService(), m_b.baseService()}));
    CEventRecorder atA, atB;
    ASSERT_TRUE(atA.Listen(m_a, object));
    ASSERT_TRUE(atB.Listen(m_b, object));

    const QString path = Sample(QStringLiteral("Host.vyx"));
    const QString renamed = m_folder.Path(QStringLiteral("Atnevezett.vyx"));
    ASSERT_EQ(Member(m_a, object, QStringLiteral("OpenFromTovik"), {QStringLiteral("Kérelem"), path, -1}).toInt(), -1);
    CKvrEditorDoc* doc = ActiveForm();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);

    // A save as only asks the host: it raises the event with the present path and leaves a rename
    // pending. The file is written when the host answers with SetFilenameAndTitle, giving the
    // present path, the new path and the title. Until then the form stays modified and the new
    // file does not exist.
    doc->OnFileSaveAs();
    EXPECT_TRUE(doc->IsModified()) << "a save as writes nothing";
    EXPECT_FALSE(QFile::exists(renamed));
    Member(m_a, object, QStringLiteral("SetFilenameAndTitle"), {path, renamed, QStringLiteral("Új cím")});
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_EQ(doc->GetPathName(), renamed);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Új cím"));
    // Again, with the path in other letter case: only the title changes.
    Member(m_a, object, QStringLiteral("SetFilenameAndTitle"),
           {renamed.toUpper(), m_folder.Path(QStringLiteral("Harmadik.vyx")), QStringLiteral("Harmadik")});
    EXPECT_FALSE(QFile::exists(m_folder.Path(QStringLiteral("Harmadik.vyx"))));
    EXPECT_EQ(doc->GetPathName(), renamed);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Harmadik"));

    doc->SetModifiedFlag(true);
    doc->OnFileSave();
    // This close is reported because the host has had a save of the document before it. The child
    // is deleted later, so the posted deletion must be run before the list of children is empty.
    m_frame->ActiveChild()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_frame->Children().empty());

    Settle(m_a, object);
    Settle(m_b, object);
    // Three events come out of the whole exchange; the two SetFilenameAndTitle calls send none.
    // The first event still carries the old path, since the rename came after it, and the save and
    // the close carry the new one.
    const std::vector<std::pair<QString, QString>> expected{{QStringLiteral("SaveAsDocToTovik"), path},
                                                            {QStringLiteral("SaveDocToTovik"), renamed},
                                                            {QStringLiteral("CloseDocToTovik"), renamed}};
    EXPECT_EQ(atA.events, expected);
    EXPECT_EQ(atB.events, expected);
}

TEST_F(Automation, EventsGoOnlyToTheOwningObjectsSinksAndNotForUnsavedCloses)
{
    const QString first = NewObject(m_a);
    const QString second = NewObject(m_b);
    Member(m_a, first, QStringLiteral("Advise"));
    Member(m_b, second, QStringLiteral("Advise"));
    CEventRecorder atA, atB;
    ASSERT_TRUE(atA.Listen(m_a, first));
    ASSERT_TRUE(atB.Listen(m_b, second));
    // atB also listens to the first object's path: an event there must still not reach it.
    ASSERT_TRUE(atB.Listen(m_b, first));

    ASSERT_EQ(Member(m_a, first, QStringLiteral("OpenFromTovik"), {QStringLiteral("A"), Sample(QStringLiteral("A.vyx")), -1}).toInt(), -1);
    CKvrEditorDoc* doc = ActiveForm();
    doc->OnFileSave();
    // A second document of the first object, closed without ever being saved: nothing.
    ASSERT_EQ(Member(m_a, first, QStringLiteral("OpenFromTovik"), {QStringLiteral("B"), Sample(QStringLiteral("B.vyx")), -1}).toInt(), -1);
    m_frame->ActiveChild()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Settle(m_a, first);
    Settle(m_b, second);
    // The one event is the save of A.vyx. The close of B.vyx left no trace, because that document
    // was never saved.
    ASSERT_EQ(atA.events.size(), 1u);
    EXPECT_EQ(atA.events[0].first, QStringLiteral("SaveDocToTovik"));
    EXPECT_TRUE(atB.events.empty());
}

TEST_F(Automation, OpenAndFillFillsAndRetitlesOnlyAnOpenedForm)
{
    const QString object = NewObject(m_a);
    std::vector<QString> filled;
    // Stands in for the program's filler: it records the values and reports success, so the test
    // sees whether and with what the filler was called without needing a form that has matching
    // fields.
    m_frame->SetValuesFiller([&](CKvrEditorDoc*, const QString& values) {
        filled.push_back(values);
        return true;
    });
    const QString values = QStringLiteral("<Values><UGYVED><VAROS>Pécs</VAROS></UGYVED></Values>");
    const QString result = m_folder.Path(QStringLiteral("Eredmeny.vyx"));
    EXPECT_FALSE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"),
                        {QStringLiteral("Cím"), m_folder.Path(QStringLiteral("nincs.vyx")), result, values}).toBool());
    EXPECT_TRUE(filled.empty());
    EXPECT_TRUE(m_frame->Children().empty());

    const QString form = Sample(QStringLiteral("Urlap.vyx"));
    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"), {QStringLiteral("Cím"), form, result, values}).toBool());
    EXPECT_EQ(filled, std::vector<QString>{values});
    // No save as is pending yet: the form keeps its path and takes the title.
    EXPECT_EQ(ActiveForm()->GetPathName(), form);
    EXPECT_EQ(ActiveForm()->GetTitle(), QStringLiteral("Cím"));
    EXPECT_FALSE(QFile::exists(result));
}

// A file opened by the menu and then asked for over the bus in each way stays one window with
// the document as the user opened it: no read-only switch, no fill, no retitle, one owner.
TEST_F(Automation, AFileOpenedByTheMenuStaysOneUnchangedWindowOverTheBus)
{
    const QString form = Sample(QStringLiteral("Kézzel.vyx"));
    // The menu command needs a file and an origin from the user. Both answers are prepared before
    // the command is sent, because it runs to its end inside OnCmdMsg.
    m_frame->SetFileChooser([&](const QString&, const QString&) { return form; });
    m_services.ScriptAnswer({platform::eDocOriginSystem, false}); // "Beolvasás tetszőleges helyről"
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileOpen));
    ASSERT_EQ(m_frame->Children().size(), 1u);
    CKvrEditorDoc* doc = ActiveForm();
    ASSERT_NE(doc, nullptr);
    const QString title = doc->GetTitle();
    std::vector<QString> filled;
    m_frame->SetValuesFiller([&](CKvrEditorDoc*, const QString& values) {
        filled.push_back(values);
        return true;
    });

    const QString object = NewObject(m_a);
    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenFile"), {form, QStringLiteral("-tMás")}).toBool());
    // Asks for read-only on a form that is already open. The call succeeds, but neither the open
    // document nor the process-wide switch may change, which the checks at the end confirm.
    EXPECT_EQ(Member(m_a, object, QStringLiteral("OpenFromTovik"), {QStringLiteral("Fejléc"), form, 0}).toInt(), -1);
    // The unowned document becomes the first caller's; a second caller does not take it over.
    QObject* owner = m_frame->ActiveChild()->BaseDoc()->m_pOwner.data();
    EXPECT_NE(owner, nullptr);
    const QString other = NewObject(m_b);
    EXPECT_EQ(Member(m_b, other, QStringLiteral("OpenFromTovik"), {QStringLiteral("Másik"), form, -1}).toInt(), -1);
    EXPECT_EQ(m_frame->ActiveChild()->BaseDoc()->m_pOwner.data(), owner);
    // Answers false although the file is open: the values were not filled in, since the document
    // was not opened by this call. The filler must not have been called, so the user's entries
    // stay as they are.
    EXPECT_FALSE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"),
                        {QStringLiteral("Cím"), form, m_folder.Path(QStringLiteral("Eredmény.vyx")),
                         QStringLiteral("<Values/>")})
                     .toBool());
    Settle(m_a, object);
    ASSERT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(ActiveForm(), doc);
    EXPECT_EQ(doc->GetTitle(), title);
    EXPECT_EQ(doc->GetPathName(), form);
    EXPECT_FALSE(doc->m_bReadOnly);
    EXPECT_EQ(m_frame->ActiveChild()->DocOrigin(), platform::eDocOriginSystem);
    EXPECT_TRUE(filled.empty());
    EXPECT_FALSE(CFormContext::Get().IsOpenReadOnlyRequested());
}

TEST_F(Automation, OpenAndFillFillsAPlainFormThroughTheProgramsOwnFiller)
{
    // Installs the filler that writes into real controls, in place of the recording one used in
    // the tests above.
    InstallCompanyFormCommands(*m_frame, nullptr);
    const QString object = NewObject(m_a);
    const QString form = PlainForm(QStringLiteral("Sima.vyx"));
    const QString result = m_folder.Path(QStringLiteral("Eredmeny.vyx"));
    // The elements below Values spell out the OmbrelName of a field: NEV inside UGYVED goes to the
    // control with UGYVED/NEV, and True in JELOLT sets the check box UGYVED/JELOLT. PlainForm
    // gives its controls just these paths.
    const QString values = QStringLiteral("<Values><UGYVED><NEV>Dr. Kiss Éva</NEV><JELOLT>True</JELOLT></UGYVED></Values>");

    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"), {QStringLiteral("Meghatalmazás"), form, result, values})
                    .toBool());
    CKvrEditorDoc* doc = ActiveForm();
    ASSERT_NE(doc, nullptr);
    auto* edit = OmbrelControl<CVyxCtrlEdit>(doc, QStringLiteral("UGYVED/NEV"));
    auto* check = OmbrelControl<CVyxCtrlCheck>(doc, QStringLiteral("UGYVED/JELOLT"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(edit->GetFullValue(), QStringLiteral("Dr. Kiss Éva"));
    EXPECT_TRUE(check->m_bChecked);
    EXPECT_TRUE(doc->IsModified());
    // The form keeps its path, takes the title, and the caption bar names it.
    EXPECT_EQ(doc->GetPathName(), form);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Meghatalmazás"));
    ASSERT_NE(m_frame->CaptionBar(), nullptr);
    EXPECT_EQ(m_frame->CaptionBar()->GetText(), QStringLiteral("1. oldal - Meghatalmazás"));
    EXPECT_FALSE(QFile::exists(result));

    // The values find the open form whatever the letter case of the path the host names.
    EXPECT_TRUE(m_frame->FillDocumentFromValues(
        form.toUpper(), QStringLiteral("<Values><UGYVED><NEV>Nagy Ádám</NEV><JELOLT>False</JELOLT></UGYVED></Values>")));
    EXPECT_EQ(edit->GetFullValue(), QStringLiteral("Nagy Ádám"));
    EXPECT_FALSE(check->m_bChecked);

    // A value of two lines, as the host sends it over the bus (its own line ends and indentation
    // included): the field keeps the line break, the indentation between elements stays out.
    const QString third = PlainForm(QStringLiteral("Harmadik.vyx"));
    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"),
                       {QStringLiteral("Megjegyzés"), third, result,
                        QStringLiteral("<Values>\r\n  <UGYVED>\r\n    <MEGJ>Első sor\r\nMásodik sor</MEGJ>\r\n"
                                       "    <NEV>Dr. Kiss Éva</NEV>\r\n  </UGYVED>\r\n</Values>")})
                    .toBool());
    CKvrEditorDoc* multi = ActiveForm();
    ASSERT_NE(multi, nullptr);
    ASSERT_NE(OmbrelControl<CVyxCtrlEditMulti>(multi, QStringLiteral("UGYVED/MEGJ")), nullptr);
    // XML parsing turns each CR LF pair into a single LF, so the value sent with \r\n is expected
    // back with \n only.
    EXPECT_EQ(OmbrelControl<CVyxCtrlEditMulti>(multi, QStringLiteral("UGYVED/MEGJ"))->GetValue(),
              QStringLiteral("Első sor\nMásodik sor"));
    EXPECT_EQ(OmbrelControl<CVyxCtrlEdit>(multi, QStringLiteral("UGYVED/NEV"))->GetFullValue(), QStringLiteral("Dr. Kiss Éva"));

    // Values that do not parse fill nothing; the document was still opened.
    const QString second = PlainForm(QStringLiteral("Masik.vyx"));
    // The text breaks off inside NEV. The call still answers true, as the answer speaks of the
    // opening and not of the filling, and the part that could be read, csonka, must not reach the
    // field.
    EXPECT_TRUE(Member(m_a, object, QStringLiteral("OpenAndFillFromTovik"),
                       {QStringLiteral("Másik"), second, result, QStringLiteral("<Values><UGYVED><NEV>csonka")})
                    .toBool());
    CKvrEditorDoc* other = ActiveForm();
    ASSERT_NE(other, doc);
    EXPECT_TRUE(OmbrelControl<CVyxCtrlEdit>(other, QStringLiteral("UGYVED/NEV"))->GetFullValue().isEmpty());
    EXPECT_FALSE(OmbrelControl<CVyxCtrlCheck>(other, QStringLiteral("UGYVED/JELOLT"))->m_bChecked);
    RemoveCompanyFormCommands();
}

TEST_F(Automation, AnUnusedStartEndsWhenItsLastObjectEndsAndAShownOneRunsOn)
{
    // The program may end only if its window was never shown and no document is open; how the last
    // client goes makes no difference. So the two rows with neither show nor document end, and the
    // other two run on although their window is hidden at the moment of release.
    const struct
    {
        const char* name;
        bool show;     // SetShow(-1), then hidden again
        bool document; // a document opened while the window stays hidden
        bool leave;    // the client leaves the bus instead of releasing
        bool ends;
    } rows[] = {
        {"released", false, false, false, true},
        {"client gone", false, false, true, true},
        {"shown once", true, false, false, false},
        {"document open", false, true, false, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_frame->hide();
        // A new service for each row, so that a row does not inherit an earlier request to show
        // the window. The window itself is shared by the rows and is hidden first. The row number
        // makes the connection names unique: server0 and client0, then server1 and client1.
        NewServer(QStringLiteral("server%1").arg(n));
        QDBusConnection client = m_bus.Connect(QStringLiteral("client%1").arg(n++));
        int ended = 0;
        // Counts instead of ending the process, so that a second call would show up as 2 and fail
        // the row.
        m_server->SetEndWhenUnused([&ended] { ++ended; });
        const QString object = NewObject(client);
        if (row.show) {
            Member(client, object, QStringLiteral("SetShow"), {-1});
            Member(client, object, QStringLiteral("SetShow"), {0});
        }
        // Opened through the window and not over the bus, because OpenFile on the automation
        // object shows a hidden window and this row needs it hidden.
        if (row.document)
            ASSERT_NE(m_frame->FileOpen(Sample(QStringLiteral("Rejtett.vyx")), {}, 12011), nullptr);
        ASSERT_FALSE(m_frame->isVisible());
        if (row.leave)
            m_bus.Disconnect(client);
        else
            Member(client, object, QStringLiteral("Release"));
        // A released object goes with the call, but a client that left is noticed only when the
        // bus reports it, so events are processed until the object is gone.
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_server->Objects().empty(); }));
        // The decision is taken from the main loop: a moment for it.
        QElapsedTimer waited;
        waited.start();
        // Leaves as soon as the callback has run. For the rows that must not end it waits the full
        // 300 ms, since only the passing of time can show that no call comes.
        while (ended == 0 && waited.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(ended, row.ends ? 1 : 0);
        for (CChildFrame* child : m_frame->Children()) {
            // The window serves all rows, so a form left open would count as an open document in
            // the next one.
            child->SetCloseWithoutAsking(true);
            child->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Automation, AnObjectEndsWhenItsLastClientReleasesOrLeaves)
{
    const QString object = NewObject(m_a);
    // The object now has two holders, its maker and the advised client, and lives until both are
    // gone.
    Member(m_b, object, QStringLiteral("Advise"));
    ASSERT_EQ(Member(m_a, object, QStringLiteral("OpenFromTovik"), {QStringLiteral("A"), Sample(QStringLiteral("A.vyx")), -1}).toInt(), -1);
    CKvrEditorDoc* doc = ActiveForm();

    Member(m_a, object, QStringLiteral("Release"));
    EXPECT_EQ(m_server->Objects().count(object), 1u) << "the advised client still holds it";
    m_bus.Disconnect(m_b);
    // The client gave no Release; the service learns of its going from the bus, so the end comes a
    // little later. The first client is still connected and can check that the path is no longer
    // known.
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return m_server->Objects().count(object) == 0; }));
    const QDBusMessage gone = Call(m_a, object, kIface, QStringLiteral("GetShow"));
    EXPECT_EQ(gone.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
    // The document outlives its owner and sends nothing.
    doc->OnFileSave();
    doc->OnFileSaveAs();
    // The save as is still noted on the document as waiting for a rename, although no owner is
    // left to be told.
    EXPECT_TRUE(doc->m_bPendingRename);

    // The only client's Release ends an object at once.
    const QString other = NewObject(m_a);
    Member(m_a, other, QStringLiteral("Release"));
    EXPECT_EQ(m_server->Objects().count(other), 0u);
}

TEST_F(Automation, CallersOfAnotherUserAreRefused)
{
    const QString stranger = m_b.baseService();
    // Both connections really belong to the same user, so the lookup is replaced: it reports the
    // second client's unique name with a user id one higher than the process's own and any other
    // name with the real one. The answer is given at once through done.
    m_server->SetUidLookup([stranger](const QString& name, std::function<void(bool, uint)> done) {
        done(true, name == stranger ? uint(::getuid()) + 1 : uint(::getuid()));
    });
    const QDBusMessage refused = Call(m_b, kRoot, kFactory, QStringLiteral("CreateObject"));
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    // The caller is checked before anything is made, so a refused CreateObject leaves no object
    // behind.
    EXPECT_TRUE(m_server->Objects().empty());
    const QString object = NewObject(m_a);
    // Knowing the path of a valid object does not help: calls to an object are checked as well,
    // not only its creation.
    const QDBusMessage call = Call(m_b, object, kIface, QStringLiteral("SetShow"), {-1});
    EXPECT_EQ(call.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(Automation, BadCallsGetAnErrorAndChangeNothing)
{
    const QString object = NewObject(m_a);
    const struct
    {
        QString path;
        QString member;
        QVariantList args;
        const char* error;
    } rows[] = {
        {object, QStringLiteral("SetShow"), {QStringLiteral("-1")}, "InvalidArgs"},
        {object, QStringLiteral("OpenFile"), {QStringLiteral("/a.vyx")}, "InvalidArgs"},
        {object, QStringLiteral("OpenFromTovik"), {QStringLiteral("x"), QStringLiteral("/a.vyx"), true}, "InvalidArgs"},
        {object, QStringLiteral("Nincs"), {}, "UnknownMethod"},
        {kRoot + QStringLiteral("/999"), QStringLiteral("GetShow"), {}, "UnknownObject"},
        {kRoot, QStringLiteral("CreateObject"), {1}, "InvalidArgs"},
    };
    for (const auto& row : rows) {
        // The root answers to the factory interface and the objects below it to the other one. A
        // wrong interface would bring an error for a different reason than the row means to test.
        const QString iface = row.path == kRoot ? kFactory : kIface;
        const QDBusMessage reply = Call(m_a, row.path, iface, row.member, row.args);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.") + QString::fromUtf8(row.error))
            << row.member.toStdString();
    }
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->Children().empty());
    // The one object is the one made at the start, so the CreateObject call with an extra argument
    // made none.
    EXPECT_EQ(m_server->Objects().size(), 1u);
}

TEST_F(Automation, IntrospectionDescribesWhatIsServed)
{
    const QString object = NewObject(m_a);
    const QDBusMessage reply = Call(m_a, object, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                    QStringLiteral("Introspect"));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    QString iface;
    std::set<QString> methods, events;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.attributes().value(QStringLiteral("name")).toString();
        // Remembers the interface whose element was opened last, so a method or signal is counted
        // only under the interface it belongs to. Members of the standard bus interfaces in the
        // same text are left out.
        if (xml.name() == u"interface")
            iface = name;
        else if (xml.name() == u"method" && iface == kIface)
            methods.insert(name);
        else if (xml.name() == u"signal" && iface == QStringLiteral("Quillon._IQuillonApplicationEvents"))
            events.insert(name);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(events, (std::set<QString>{QStringLiteral("CloseDocToTovik"), QStringLiteral("SaveAsDocToTovik"),
                                          QStringLiteral("SaveDocToTovik")}));
    EXPECT_EQ(methods.size(), 11u);
    // Each described member is known: a wrong argument list is refused as such, not as unknown.
    for (const QString& method : methods) {
        // A single 64-bit integer fits none of the members, not even those without arguments. The
        // refusal therefore proves that the member is known, and none of them is carried out, so
        // the loop can go through Release and Close without ending the object.
        const QDBusMessage answer = Call(m_a, object, kIface, method, {QVariant::fromValue(qint64(7))});
        EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs")) << method.toStdString();
    }
    const QDBusMessage root = Call(m_a, kRoot, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                   QStringLiteral("Introspect"));
    const QString rootXml = root.arguments().value(0).toString();
    EXPECT_TRUE(rootXml.contains(QStringLiteral("<method name=\"CreateObject\">")));
    // The root lists its objects by the last part of their path: for /Quillon/Application/5 the
    // text must contain a node named 5.
    EXPECT_TRUE(rootXml.contains(QStringLiteral("<node name=\"%1\"/>").arg(object.section(u'/', -1))));
}

// The program started by the bus from the service file it writes: it takes the name with its
// window hidden, answers, shows itself on request and ends on Close.
TEST(AutomationActivation, TheBusStartsTheProgramThroughItsServiceFile)
{
    QTemporaryDir home(QStringLiteral("/tmp/qau-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("xdg-data"));
    // Writes the service file below dataHome. This comes before the bus is started with the same
    // XDG_DATA_HOME, since that is where the bus looks for the file.
    ASSERT_TRUE(platform::CXdgFileTypes(dataHome).Register(QStringLiteral(QUILLON_PROGRAM), QStringLiteral("4.5.0.0")));

    // A program started by the bus inherits the environment of the bus, so whatever the program
    // needs is set here: its own home folder and a Qt platform that works without a display.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QUILLON_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program is ended by Close, or killed with the bus: what it holds then is no leak.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    CPrivateBus bus(env);
    ASSERT_FALSE(bus.Address().isEmpty());
    QDBusConnection client = bus.Connect(QStringLiteral("host"));

    // Nobody owns the name yet. The call makes the bus start the program and deliver the message
    // once the name is taken, so the first reply also covers the whole start.
    const QDBusMessage made = Call(client, kRoot, kFactory, QStringLiteral("CreateObject"));
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    const QString object = made.arguments().value(0).value<QDBusObjectPath>().path();
    EXPECT_TRUE(object.startsWith(kRoot + u'/'));

    auto show = [&] { return Call(client, object, kIface, QStringLiteral("GetShow")).arguments().value(0).toBool(); };
    EXPECT_FALSE(show()) << "started for the host, the window waits";
    EXPECT_EQ(Call(client, object, kIface, QStringLiteral("SetShow"), {-1}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(show());

    // A second start for the automation host cannot take the name: it ends instead of running
    // on as a window no host can reach.
    {
        QTemporaryDir otherHome(QStringLiteral("/tmp/qau-XXXXXX"));
        // This program is started directly and not by the bus, so it gets the address of the
        // private bus in its environment; otherwise it could reach the desktop's own session bus.
        // A separate home folder keeps it away from the files of the first program.
        QProcessEnvironment second = QProcessEnvironment::systemEnvironment();
        second.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        second.insert(QStringLiteral("QUILLON_HOME"), otherHome.path());
        second.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(second);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QStringLiteral(QUILLON_PROGRAM), {QStringLiteral("-Automation")});
        ASSERT_TRUE(program.waitForStarted(10000));
        EXPECT_TRUE(program.waitForFinished(120000));
        // A normal exit with a code other than zero: the program has to give up in an orderly way,
        // and a crash would not pass.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);
        EXPECT_TRUE(show()) << "the first program still answers";
    }

    // Released after it was shown: the program runs on for the user.
    const uint pid = client.interface()->servicePid(QStringLiteral("Quillon.Application")).value();
    ASSERT_GT(pid, 0u);
    EXPECT_EQ(Call(client, object, kIface, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage again = Call(client, kRoot, kFactory, QStringLiteral("CreateObject"));
    ASSERT_EQ(again.type(), QDBusMessage::ReplyMessage) << again.errorMessage().toStdString();
    EXPECT_EQ(client.interface()->servicePid(QStringLiteral("Quillon.Application")).value(), pid);
    // The reply is not looked at. What counts is that the name leaves the bus and, after that,
    // that the process is gone.
    Call(client, again.arguments().value(0).value<QDBusObjectPath>().path(), kIface, QStringLiteral("Close"));
    EXPECT_TRUE(testsupport::ProcessEventsUntil(
        [&] { return !client.interface()->isServiceRegistered(QStringLiteral("Quillon.Application")).value(); }));
    // The program ends by itself; its read-only files are made writable so the folder goes.
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }));
    // Folders and hidden entries are included on purpose: on Linux removing a file needs write
    // permission on the folder that holds it, so changing the files alone would not be enough.
    QDirIterator files(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    }
}

// Started by the bus and released without the window ever shown: nobody uses the program, so it
// ends by itself.
TEST(AutomationActivation, AnUnusedStartEndsWhenItsHostReleasesIt)
{
    QTemporaryDir home(QStringLiteral("/tmp/qau-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("xdg-data"));
    ASSERT_TRUE(platform::CXdgFileTypes(dataHome).Register(QStringLiteral(QUILLON_PROGRAM), QStringLiteral("4.5.0.0")));
    // Set up as in the test above, with a bus and a home folder of its own, so nothing started
    // there can answer here.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("QUILLON_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    CPrivateBus bus(env);
    ASSERT_FALSE(bus.Address().isEmpty());
    QDBusConnection client = bus.Connect(QStringLiteral("host"));

    const QDBusMessage made = Call(client, kRoot, kFactory, QStringLiteral("CreateObject"));
    ASSERT_EQ(made.type(), QDBusMessage::ReplyMessage) << made.errorMessage().toStdString();
    const QString object = made.arguments().value(0).value<QDBusObjectPath>().path();
    // Asked for before the Release, because afterwards the program may already be gone and the bus
    // would have no owner to name.
    const uint pid = client.interface()->servicePid(QStringLiteral("Quillon.Application")).value();
    ASSERT_GT(pid, 0u);
    // Asking whether the window is shown does not count as using the program; only the window
    // never having been shown lets the Release below end it.
    EXPECT_FALSE(Call(client, object, kIface, QStringLiteral("GetShow")).arguments().value(0).toBool());
    EXPECT_EQ(Call(client, object, kIface, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }));
    // This question goes to the bus itself and not to the name, so it does not start the program
    // again as a call to the service would.
    EXPECT_FALSE(client.interface()->isServiceRegistered(QStringLiteral("Quillon.Application")).value());
    QDirIterator files(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    }
}

} // namespace

// The form document's side of the outside peers, through a recording host link: the automation
// host's save, save as and rename, and the hand-back of a closing document by its origin.

#include "document/KvrEditorDoc.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>
#include <vector>

namespace {

// Records every call; answers as scripted.
class RecordingHostLink : public platform::IHostLink
{
public:
    // One entry per recorded call, filled by position, so the order of the fields matters. The
    // three events leave code at 0. Request and ManagerExecute leave owner null, and only
    // ManagerExecute sets code.
    struct Call
    {
        QString what;
        QObject* owner = nullptr;
        QString text;
        int code = 0;
    };
    std::vector<Call> calls;
    // The scripted answers. throwOnEvent acts on the three Fire calls alone; Request and
    // ManagerExecute do not look at it.
    bool managerConnected = true;
    bool managerResult = true;
    bool throwOnEvent = false;

    void FireSaveDoc(QObject* owner, const QString& path) override { Event(u"SaveDoc", owner, path); }
    void FireSaveAsDoc(QObject* owner, const QString& path) override { Event(u"SaveAsDoc", owner, path); }
    void FireCloseDoc(QObject* owner, const QString& path) override { Event(u"CloseDoc", owner, path); }
    // Leaves no entry in calls, and neither does ManagerConnected, so an empty list does not show
    // that these two were not asked.
    ExchangeResult Exchange(const QString&, const QString&, QString&) override { return ExchangeResult::NotAvailable; }
    bool Request(const QString& command, QString*) override
    {
        calls.push_back({QStringLiteral("Request"), nullptr, command});
        return true;
    }
    bool ManagerConnected() const override { return managerConnected; }
    bool ManagerExecute(int code, const QString& parameters, QString*) override
    {
        calls.push_back({QStringLiteral("Manager"), nullptr, parameters, code});
        return managerResult;
    }

private:
    // The entry goes in before the throw, so a test can still count the call that failed.
    void Event(const char16_t* what, QObject* owner, const QString& path)
    {
        calls.push_back({QString::fromUtf16(what), owner, path});
        if (throwOnEvent)
            throw std::runtime_error("sink gone");
    }
};

// A form document whose writing is scripted: the paths it was asked to write, and the answer.
class HostLinkDoc : public CKvrEditorDoc
{
public:
    // Touches neither the disk nor the base class, so the paths in the tests need no real file. It
    // sets no flags either: the saved and modified states that the tests check come from the code
    // that calls it.
    bool OnSaveDocument(const QString& path) override
    {
        written.push_back(path);
        return writeResult;
    }
    using CKvrEditorDoc::HandBack;
    // Holds the paths of failed writes too, because the path is added before writeResult is
    // returned.
    std::vector<QString> written;
    bool writeResult = true;
};

// Puts the recording link and the headless services in place of the process-wide ones for one
// test. m_doc is constructed before SetUp installs them and destroyed after TearDown has put the
// previous ones back. As the last member it is destroyed first, while the owner, link and services
// objects still exist.
class DocHostLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousServices = platform::SetAppServices(&m_services);
        // Must be read before the next line replaces it. Otherwise TearDown would put back m_link
        // itself, and the global pointer would outlive the fixture.
        m_previousLink = platform::HostLink();
        platform::SetHostLink(&m_link);
        g_bDesignerMode = false;
        m_doc.SetPathName(QStringLiteral("/tmp/Kérelem.vyx"), false);
        m_doc.SetDocOrigin(platform::eDocOriginAutomation);
        m_doc.m_pOwner = &m_owner;
        m_doc.SetModifiedFlag(true);
    }
    void TearDown() override
    {
        // The designer flag is global, so a test that ends early while it is set would otherwise
        // pass it on to the next one.
        g_bDesignerMode = false;
        platform::SetHostLink(m_previousLink);
        platform::SetAppServices(m_previousServices);
    }

    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previousServices = nullptr;
    platform::IHostLink* m_previousLink = nullptr;
    RecordingHostLink m_link;
    QObject m_owner;
    HostLinkDoc m_doc;
};

TEST_F(DocHostLink, PlainSaveWritesTheCurrentPathAndTellsTheOwner)
{
    // The given path is not where the host's document goes: its current path is.
    EXPECT_TRUE(m_doc.DoSave(QStringLiteral("/elsewhere/x.vyx"), true));
    // Comparing the whole list also shows that there was exactly one write.
    EXPECT_EQ(m_doc.written, std::vector<QString>{QStringLiteral("/tmp/Kérelem.vyx")});
    EXPECT_TRUE(m_doc.m_bSaved);
    EXPECT_FALSE(m_doc.IsModified());
    ASSERT_EQ(m_link.calls.size(), 1u);
    EXPECT_EQ(m_link.calls[0].what, QStringLiteral("SaveDoc"));
    EXPECT_EQ(m_link.calls[0].owner, &m_owner);
    EXPECT_EQ(m_link.calls[0].text, QStringLiteral("/tmp/Kérelem.vyx"));

    // A failed write: the host hears nothing (the file is as it was), the flags say so, and the
    // save answers false so that a close keeps the changes.
    m_doc.writeResult = false;
    m_doc.SetModifiedFlag(true);
    EXPECT_FALSE(m_doc.DoSave(m_doc.GetPathName(), true));
    EXPECT_FALSE(m_doc.m_bSaved);
    EXPECT_TRUE(m_doc.IsModified());
    // The list is not cleared between the two saves, so the one entry is still that of the first.
    EXPECT_EQ(m_link.calls.size(), 1u) << "no save event after a failed write";
}

// Save as takes two steps. OnFileSaveAs raises m_bPendingRename and reports the old path;
// SetFilenameAndTitle then finds the flag, writes to the new path and lowers it.
TEST_F(DocHostLink, SaveAsWritesNothingAndWaitsForTheHostsRename)
{
    m_doc.OnFileSaveAs();
    EXPECT_TRUE(m_doc.written.empty());
    EXPECT_TRUE(m_doc.m_bPendingRename);
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_EQ(m_link.calls.size(), 1u);
    EXPECT_EQ(m_link.calls[0].what, QStringLiteral("SaveAsDoc"));
    EXPECT_EQ(m_link.calls[0].text, QStringLiteral("/tmp/Kérelem.vyx"));

    // The host answers: saved under the new path, which becomes the document's.
    m_doc.SetFilenameAndTitle(QStringLiteral("/tmp/Új.vyx"), QStringLiteral("Új cím"));
    EXPECT_EQ(m_doc.written, std::vector<QString>{QStringLiteral("/tmp/Új.vyx")});
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/Új.vyx"));
    EXPECT_EQ(m_doc.m_strFullTitle, QStringLiteral("Új cím"));
    EXPECT_TRUE(m_doc.m_bSaved);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_FALSE(m_doc.m_bPendingRename);

    // A second rename without a save as only takes the title.
    m_doc.SetFilenameAndTitle(QStringLiteral("/tmp/Más.vyx"), QStringLiteral("Harmadik"));
    // The count is still 1 from the first rename. That call lowered the flag, so this one neither
    // writes nor moves the path.
    EXPECT_EQ(m_doc.written.size(), 1u);
    EXPECT_EQ(m_doc.GetPathName(), QStringLiteral("/tmp/Új.vyx"));
    EXPECT_EQ(m_doc.m_strFullTitle, QStringLiteral("Harmadik"));
}

// The rename is pending in each row, so origin and designer mode alone decide about the write. The
// title is taken and the flag lowered in all three rows, written or not.
TEST_F(DocHostLink, RenameSavesOnlyForAPendingAutomationDocumentOutsideTheDesigner)
{
    struct Case
    {
        int origin;
        bool designer;
        bool written;
    } cases[] = {
        {platform::eDocOriginAutomation, false, true},
        {platform::eDocOriginAutomation, true, false},
        {platform::eDocOriginSystem, false, false},
    };
    for (const Case& c : cases) {
        // A new document per row, so that the path, title and written list of one row cannot
        // affect the next.
        HostLinkDoc doc;
        doc.SetPathName(QStringLiteral("/tmp/a.vyx"), false);
        doc.SetDocOrigin(c.origin);
        doc.m_bPendingRename = true;
        g_bDesignerMode = c.designer;
        doc.SetFilenameAndTitle(QStringLiteral("/tmp/b.vyx"), QStringLiteral("B"));
        g_bDesignerMode = false;
        EXPECT_EQ(!doc.written.empty(), c.written) << c.origin << c.designer;
        EXPECT_EQ(doc.GetPathName(), c.written ? QStringLiteral("/tmp/b.vyx") : QStringLiteral("/tmp/a.vyx"));
        EXPECT_EQ(doc.m_strFullTitle, QStringLiteral("B"));
        EXPECT_FALSE(doc.m_bPendingRename);
    }
}

// A target that cannot be used still uses up the pending rename: the flag is lowered, while path
// and modified state stay as they were. The second target relies on its folder not existing on the
// test machine.
TEST_F(DocHostLink, RenameToARelativePathOrAMissingFolderSavesNothing)
{
    for (const QString& target : {QStringLiteral("relativ.vyx"), QStringLiteral("/tmp/nincs-ilyen-mappa-63/b.vyx"),
                                  QString()}) {
        HostLinkDoc doc;
        doc.SetPathName(QStringLiteral("/tmp/a.vyx"), false);
        doc.SetDocOrigin(platform::eDocOriginAutomation);
        doc.m_bPendingRename = true;
        doc.SetModifiedFlag(true);
        doc.SetFilenameAndTitle(target, QStringLiteral("B"));
        EXPECT_TRUE(doc.written.empty()) << target.toStdString();
        EXPECT_EQ(doc.GetPathName(), QStringLiteral("/tmp/a.vyx"));
        EXPECT_FALSE(doc.m_bSaved);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(doc.m_bPendingRename);
    }
}

// Without an owner no event is fired at all, for save or save as. With one, the exception from the
// link must be caught before it reaches the caller of DoSave, which still answers true and clears
// the modified flag.
TEST_F(DocHostLink, NoOwnerOrAFailingSinkNeverStopsTheSave)
{
    m_doc.m_pOwner = nullptr;
    EXPECT_TRUE(m_doc.DoSave(m_doc.GetPathName(), true));
    m_doc.OnFileSaveAs();
    EXPECT_TRUE(m_link.calls.empty());

    m_doc.m_pOwner = &m_owner;
    m_link.throwOnEvent = true;
    m_doc.SetModifiedFlag(true);
    EXPECT_TRUE(m_doc.DoSave(m_doc.GetPathName(), true));
    EXPECT_FALSE(m_doc.IsModified());
    // The failing call itself, recorded before it threw; it is not tried a second time.
    EXPECT_EQ(m_link.calls.size(), 1u);
}

// HandBack works from its arguments, not from the document's state: m_doc keeps its automation
// origin and its /tmp path throughout, while the rows pass other origins and a /tar path. For the
// manager, a saved document gives the text "-1 /tar/Szerződés.vyx|KvrEditor", an unsaved one just
// the id, "4711".
TEST_F(DocHostLink, HandBackByOrigin)
{
    const platform::DOCID_TYPE id(4711);
    const QString path = QStringLiteral("/tar/Szerződés.vyx");
    struct Case
    {
        const char* name;
        int origin;
        bool saved;
        bool afterClose;
        bool connected;
        bool result;
        // When this is empty, text and code are not compared. A refusal by the manager still
        // counts as a call made, whereas a missing connection shows its box without one.
        QString what;      // the one call made, empty: none
        QString text;
        int code;
        const char* message; // the error box shown, empty: none
    } cases[] = {
        {"older program", platform::eDocOriginDde, false, false, true, true, QStringLiteral("Request"),
         QStringLiteral("CloseDoc ") + path, 0, ""},
        {"host, saved", platform::eDocOriginAutomation, true, false, true, true, QStringLiteral("CloseDoc"), path, 0, ""},
        {"host, never saved", platform::eDocOriginAutomation, false, false, true, true, {}, {}, 0, ""},
        {"manager, saved", platform::eDocOriginManager, true, true, true, true, QStringLiteral("Manager"),
         QStringLiteral("-1 ") + path + QStringLiteral("|KvrEditor"), 18, ""},
        {"manager, unsaved", platform::eDocOriginManager, false, true, true, true, QStringLiteral("Manager"),
         QStringLiteral("4711"), 89, ""},
        {"manager refuses", platform::eDocOriginManager, false, true, true, false, QStringLiteral("Manager"),
         QStringLiteral("4711"), 89, "Nem sikerült a dokumentumot visszatenni az sarnetbe!"},
        {"manager not connected", platform::eDocOriginManager, true, true, false, true, {}, {}, 0,
         "Nem sikerült csatlakozni az sarnethöz!"},
        {"plain file", platform::eDocOriginSystem, true, false, true, true, {}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link and the services are shared by all rows, so the calls and boxes of the previous
        // row must go first.
        m_link.calls.clear();
        m_link.managerConnected = c.connected;
        m_link.managerResult = c.result;
        m_services.ClearMessageBoxes();
        m_doc.HandBack(c.origin, path, id, c.saved, c.afterClose);
        if (c.what.isEmpty()) {
            EXPECT_TRUE(m_link.calls.empty());
        } else {
            // Guards the indexing below. A failed ASSERT leaves the whole test function, so the
            // rows after it are not run.
            ASSERT_EQ(m_link.calls.size(), 1u);
            EXPECT_EQ(m_link.calls[0].what, c.what);
            EXPECT_EQ(m_link.calls[0].text, c.text);
            EXPECT_EQ(m_link.calls[0].code, c.code);
        }
        const auto boxes = m_services.MessageBoxes();
        // Tests the first character: an empty literal starts with the terminating zero and means
        // that no box is expected.
        if (*c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].mainInstruction, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes[0].icon, platform::TD_ERROR_ICON);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// Both documents are saved, unmodified, of automation origin and have an owner, so the designer
// flag is what makes the difference. One is a fixture member and the other a local, so the test
// depends on OnCloseDocument not deleting its object.
TEST_F(DocHostLink, ClosingHandsBackOnlyOutsideTheDesigner)
{
    m_doc.m_bSaved = true;
    // SetUp leaves the document modified, unlike the second one below.
    m_doc.SetModifiedFlag(false);
    g_bDesignerMode = true;
    m_doc.OnCloseDocument();
    EXPECT_TRUE(m_link.calls.empty());
    g_bDesignerMode = false;
    HostLinkDoc other;
    other.SetPathName(QStringLiteral("/tmp/b.vyx"), false);
    other.SetDocOrigin(platform::eDocOriginAutomation);
    other.m_pOwner = &m_owner;
    other.m_bSaved = true;
    other.OnCloseDocument();
    // The single entry belongs to the second close, as the list was still empty after the first.
    ASSERT_EQ(m_link.calls.size(), 1u);
    EXPECT_EQ(m_link.calls[0].what, QStringLiteral("CloseDoc"));
    EXPECT_EQ(m_link.calls[0].text, QStringLiteral("/tmp/b.vyx"));
}

} // namespace

// Saving block documents by origin (the older document program, the automation host, the save
// dialog with the document folders), Save As, the close question and the close reports.

#include "BlockDocTestSupport.h"

#include "pages/FormGlobals.h"
#include "platform/DocExt.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace blockdoctest;

namespace {

// Gives each test its own container file and a new document that has not been opened yet. A test
// calls Open with the origin it is about, scripts the host link, the save dialog or the message
// boxes, runs the command, and then checks the document's fields, the bytes on disk and what the
// recorders hold.
class BlockDocSavingTest : public BlockDocFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: WriteDocument below builds its path in the temporary folder and reads
        // nothing until the shell, services and link are installed.
        BlockDocFixture::SetUp();
        // The first entry is enciphered by WriteDocument, the other two are stored as given. The
        // "id-1" entry is what OnOpenDocument turns into m_strDocId, as the Save As test relies
        // on.
        m_path = WriteDocument(u"eredeti.vyx"_s, u"minta_kft.xml"_s,
                               DocumentXml(u"Version=\"3.12.21\" BusinessType=\"Kft\""_s, true),
                               {{u"Meta.data"_s, "<MetaDatas/>"}, {u"KvrDocID.txt"_s, "id-1"}});
        m_doc = std::make_unique<CKftSzerzodesmintaDoc>();
    }
    // Opens the document as the shell does: origin, owner, opened path and title, package.
    void Open(int origin, QObject* owner = nullptr)
    {
        m_doc->SetOrigin(origin, nullptr, owner);
        // The opened title differs on purpose from the title set further down ("Eredeti" against
        // "eredeti.vyx"), so the text sent to the older program shows which of the two it was
        // built from.
        m_doc->m_strOpenedPath = m_path;
        m_doc->m_strOpenedTitle = u"Eredeti"_s;
        m_doc->m_MetaData = "<MetaDatas/>";
        ASSERT_TRUE(m_doc->OnOpenDocument(m_path));
        m_doc->SetTitle(u"eredeti.vyx"_s);
        // Set after loading, so that the test starts with an unsaved change. The message boxes are
        // cleared last, which makes MessageBoxes()[0] the first box of the test itself.
        m_doc->SetModifiedFlag(true);
        m_services->ClearMessageBoxes();
    }
    // Joins id and label, for example "7 &Nem kell menteni", so that one comparison covers the
    // ids, the labels and their order.
    std::vector<QString> Buttons(const platform::TaskDialogParams& box) const
    {
        std::vector<QString> out;
        for (const platform::TaskDialogButton& b : box.buttons)
            out.push_back(QString::number(b.id) + u' ' + b.text);
        return out;
    }

    QString m_path;
    // Lives until the fixture is destroyed, which is after TearDown has put back the services, the
    // shell and the hooks.
    std::unique_ptr<CKftSzerzodesmintaDoc> m_doc;
};

} // namespace

TEST_F(BlockDocSavingTest, OlderProgramSavesWhereItsAnswerSaysUnderTheWrittenName)
{
    Open(platform::eDocOriginDde);
    // SetUp has created this folder. The refusal test below shows that an answer naming a missing
    // folder is turned down.
    const QString folder = Path(u"kozos"_s);
    m_link.result = platform::IHostLink::ExchangeResult::Ok;
    m_link.answer = u"\"%1/Uj szerzodes.doc\" -t \"Új szerződés\""_s.arg(folder);
    // A given path makes the command "SaveDoc"; the empty path used at the end of this test makes
    // it "SaveAsDoc".
    ASSERT_TRUE(m_doc->DoSave(m_path, true));
    ASSERT_EQ(m_link.exchanges.size(), 1u);
    EXPECT_EQ(m_link.exchanges[0].first, u"SaveDoc \"%1\" -t \"Eredeti\""_s.arg(m_path));
    EXPECT_EQ(m_link.exchanges[0].second, u"SaveDoc \"D7C6E11D-BB3D-2291-C9D8-6CBA8E909D16\""_s);
    // The answer's extension becomes "vyx2", which is written as ".vyx": path name and host
    // text name that file.
    const QString written = folder + u"/Uj szerzodes.vyx"_s;
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(m_doc->GetPathName(), written);
    EXPECT_EQ(m_doc->m_strOpenedPath, written);
    EXPECT_EQ(m_doc->m_strOpenedTitle, u"Új szerződés"_s);
    EXPECT_EQ(m_doc->GetTitle(), u"Új szerződés"_s);
    EXPECT_TRUE(m_doc->m_bSaved);
    EXPECT_FALSE(m_doc->IsModified());
    // Save As asks with "SaveAsDoc".
    m_doc->SetModifiedFlag(true);
    // With the exchange still Ok, an empty answer also lets DoSave return true. The result of the
    // next call, with the empty path, is not checked, because just the command it sends matters.
    m_link.answer.clear();
    EXPECT_TRUE(m_doc->DoSave(written, true));
    m_doc->DoSave({}, true);
    EXPECT_TRUE(m_link.exchanges.back().second.startsWith(u"SaveAsDoc \""_s));
}

TEST_F(BlockDocSavingTest, OlderProgramAnswersThatAreRefusedWriteNothing)
{
    Open(platform::eDocOriginDde);
    // Compared once after the four answers and the failed exchange, so a write by any of those
    // five calls would show.
    const QByteArray before = ReadBytes(m_path);
    const QString tooLong = u"\""_s + Path(QString(2100, u'a') + u".vyx"_s) + u'"';
    // One answer for each ground of refusal: a relative path, a folder that does not exist, a name
    // with a CJK character, and a path of more than 2100 characters.
    const QString answers[] = {
        u"relativ/a.vyx2"_s,
        u"\"%1/nincs/a.vyx2\""_s.arg(m_dir.path()),
        u"\"%1/\u4e2d.vyx2\""_s.arg(m_dir.path()),
        tooLong,
    };
    m_link.result = platform::IHostLink::ExchangeResult::Ok;
    for (const QString& answer : answers) {
        m_link.answer = answer;
        // The answer is cut to 80 characters in the failure message because the last one is over
        // 2100 long.
        EXPECT_FALSE(m_doc->DoSave(m_path, true)) << answer.left(80).toStdString();
    }
    // A failed exchange also ends the save. The empty dialog list checked below proves that
    // neither case falls back to the save dialog.
    m_link.result = platform::IHostLink::ExchangeResult::Failed;
    EXPECT_FALSE(m_doc->DoSave(m_path, true));
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_TRUE(m_shell.dialogs.empty());

    // No connection: the main window comes to the front and the ordinary save runs.
    int raised = 0;
    // The hook is global and the replacement refers to the local counter, so the old hook goes
    // back before the checks and before the counter goes out of scope.
    const auto keptHook = BlockImportHooks().toForeground;
    BlockImportHooks().toForeground = [&raised] { ++raised; };
    m_link.result = platform::IHostLink::ExchangeResult::NotAvailable;
    // Gives the save other content than SetUp stored, so that the comparison with the earlier
    // bytes at the end can tell that the file was written.
    m_doc->m_MetaData = "<MetaDatas><Meta Name=\"x\">1</Meta></MetaDatas>";
    EXPECT_TRUE(m_doc->DoSave(m_path, true));
    BlockImportHooks().toForeground = keptHook;
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_NE(ReadBytes(m_path), before);
}

// Run as an ordinary user: root writes into a read-only folder.
TEST_F(BlockDocSavingTest, AutomationHostSaveFiresAndSaveAsLeavesTheChoiceToTheHost)
{
    // When this returns true the rest of the body is skipped in this process.
    if (testsupport::RunAsOrdinaryUser())
        return;
    // Held by a pointer of its own so that the test can destroy the host halfway while the
    // document lives on.
    auto owner = std::make_unique<QObject>();
    Open(platform::eDocOriginAutomation, owner.get());
    const QByteArray before = ReadBytes(m_path);
    // Save writes the current path name whatever path is given, and answers the save's result.
    EXPECT_TRUE(m_doc->DoSave(Path(u"mas.vyx"_s), true));
    EXPECT_FALSE(QFileInfo::exists(Path(u"mas.vyx"_s)));
    EXPECT_NE(ReadBytes(m_path), before);
    ASSERT_EQ(m_link.events.size(), 1u);
    EXPECT_EQ(m_link.events[0].kind, u"save"_s);
    EXPECT_EQ(m_link.events[0].owner, owner.get());
    EXPECT_EQ(m_link.events[0].path, m_path);
    EXPECT_TRUE(m_doc->m_bSaved);

    // Save As writes nothing and tells the host.
    m_doc->SetModifiedFlag(true);
    // The empty path stands for Save As. With a living owner the document records a "saveas" event
    // instead of opening a dialog, and CanFileSaveAs answers false.
    EXPECT_TRUE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_link.events.back().kind, u"saveas"_s);
    EXPECT_TRUE(m_shell.dialogs.empty());
    EXPECT_FALSE(m_doc->CanFileSaveAs());

    // A failed save answers false, and the host hears nothing of it: the file is as it was.
    const size_t told = m_link.events.size();
    // The folder loses its write permission while the file keeps its own, so creating or replacing
    // an entry in the folder fails.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // The result is kept and checked after the permissions are back. A check that left the test
    // early would leave a read-only folder, which the temporary directory could not clear.
    const bool saved = m_doc->DoSave(m_path, true);
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(m_doc->m_bSaved);
    EXPECT_EQ(m_link.events.size(), told) << "no save event after a failed write";

    // The host gone: Save As is the ordinary save, asking for a file.
    owner.reset();
    m_doc->DoSave({}, true);
    EXPECT_EQ(m_shell.dialogs.size(), 1u);
}

TEST_F(BlockDocSavingTest, SaveDialogCutsDoubledExtensionsAsksOutsideTheFolderAndTakesTheOrigin)
{
    Open(platform::eDocOriginPrivate);
    // The proposed name drops the two slashes and keeps the rest: "Alap", "..", "szerződés.vyx"
    // become "Alap..szerződés.vyx".
    m_doc->SetTitle(u"Alap/../szerződés.vyx"_s);
    const QString outside = Path(u"kint.vyx.vyx"_s);
    const QString common = Path(u"kozos/kozos.vyx"_s);
    // Taken from the front: the first dialog returns the outside path, and after the scripted No
    // the second returns the one in the common folder. Hence two dialogs for one DoSave.
    m_shell.answers = {outside, common};
    // Outside the own folder: asked; No brings the dialog back.
    Answer(platform::IDNO);
    ASSERT_TRUE(m_doc->DoSave({}, true));
    ASSERT_EQ(m_shell.dialogs.size(), 2u);
    EXPECT_EQ(m_shell.dialogs[0].title, u"Mentés másként"_s);
    EXPECT_EQ(m_shell.dialogs[0].proposed, u"Alap..szerződés.vyx"_s);
    EXPECT_EQ(m_shell.dialogs[0].filter,
              u"Quillon Fájlok (*.vyx)|*.vyx|Rich Text formátum (*.rtf)|*.rtf|Minden Fájl (*.*)|*.*||"_s);
    ASSERT_FALSE(m_services->MessageBoxes().empty());
    EXPECT_EQ(m_services->MessageBoxes()[0].mainInstruction,
              u"A kiválasztott könyvtár nem tartozik a\n'Saját dokumentumok' közé! "_s);
    EXPECT_EQ(m_services->MessageBoxes()[0].content, u"Folytatja a mentést?"_s);
    // The second choice is in the common folder, which is asked about as well (Yes by default).
    EXPECT_EQ(m_doc->GetOrigin(), platform::eDocOriginCommon);
    EXPECT_EQ(m_doc->GetPathName(), common);
    EXPECT_EQ(m_doc->GetTitle(), u"kozos"_s);
    // The caption puts the page in front of the new title, which is the file name without its
    // extension.
    EXPECT_EQ(m_shell.captions.back(), u"1. oldal - kozos"_s);
    QString remembered;
    GetOpenFileFolder(DOCORIGIN_COMMON, remembered);
    // Both sides are normalised, so a trailing slash in the remembered folder makes no difference.
    EXPECT_EQ(QDir::cleanPath(remembered), QDir::cleanPath(Path(u"kozos"_s)));

    // Yes to a place outside: any place; the doubled extension is cut.
    m_doc->SetOrigin(platform::eDocOriginPrivate);
    m_doc->SetModifiedFlag(true);
    m_shell.answers = {outside};
    Answer(platform::IDYES);
    ASSERT_TRUE(m_doc->DoSave({}, true));
    // "kint.vyx.vyx" loses one of its two extensions, and the title then loses the other: "kint".
    // A place in neither document folder gives the system origin.
    EXPECT_EQ(m_doc->GetPathName(), Path(u"kint.vyx"_s));
    EXPECT_EQ(m_doc->GetOrigin(), platform::eDocOriginSystem);
    EXPECT_EQ(m_doc->GetTitle(), u"kint"_s);

    // Cancel: false, still modified.
    m_doc->SetModifiedFlag(true);
    // The scripted file names are used up, so the dialog returns an empty name, which means
    // cancel.
    EXPECT_FALSE(m_doc->DoSave({}, true));
    EXPECT_TRUE(m_doc->IsModified());
}

TEST_F(BlockDocSavingTest, ExportsAnswerTrueOnlyWithoutUnsavedChanges)
{
    Open(platform::eDocOriginSystem);
    QStringList exported;
    // SetUp emptied this hook. The lambda refers to a local list, which is sound because TearDown
    // replaces it before the document is destroyed.
    CBlockTreeDoc::RtfExportHook() = [&](CBlockTreeDoc&, const QString& path) {
        exported << path;
        return true;
    };
    const QString rtf = Path(u"kesz.rtf"_s);
    m_shell.answers = {rtf};
    // The export itself succeeds, yet the answer is false: an RTF file does not hold the document,
    // so the changes still count as unsaved. A caller that closes on true would otherwise lose
    // them.
    EXPECT_FALSE(m_doc->DoSave({}, true));
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(m_doc->GetPathName(), rtf);
    EXPECT_EQ(exported, QStringList{rtf});

    // The same export with nothing unsaved answers true, which leaves the modified flag as the one
    // difference.
    m_doc->SetModifiedFlag(false);
    m_shell.answers = {rtf};
    EXPECT_TRUE(m_doc->DoSave({}, true));
    EXPECT_FALSE(m_doc->IsModified());
    // The Word formats are offered only with a Word converter.
    EXPECT_FALSE(m_shell.dialogs.back().filter.contains(u"docx"_s));
    // Its being installed is enough to add the Word formats to the filter. The dialog that follows
    // has no scripted answer, so the hook's result plays no part.
    CBlockTreeDoc::WordExportHook() = [](CBlockTreeDoc&, const QString&) { return false; };
    m_doc->DoSave({}, true);
    EXPECT_TRUE(m_shell.dialogs.back().filter.contains(
        u"Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum (*.doc)|*.doc|Rich Text formátum (*.rtf)|*.rtf|"_s));
}

TEST_F(BlockDocSavingTest, SaveAsOffersTheFoldersAndTakesANewIdentifier)
{
    Open(platform::eDocOriginPrivate);
    // The first round runs in own documents mode and offers three places, the second outside it
    // and offers two, with the private folder under another label.
    for (bool common : {true, false}) {
        m_shell.ownMode = common;
        m_services->ClearMessageBoxes();
        // Button 2 cancels. After both rounds the identifier is still "id-1" and no dialog has
        // been opened, so the new identifier is taken after a place is chosen.
        Answer(2);
        m_doc->OnFileSaveAs();
        ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
        const platform::TaskDialogParams box = m_services->MessageBoxes()[0];
        EXPECT_EQ(box.mainInstruction, u"Hová mentse a fájlt?"_s);
        EXPECT_EQ(box.commonButtons, 0);
        if (common)
            EXPECT_EQ(Buttons(box), (std::vector<QString>{u"12010 Mentés a &'Saját dokumentumok' közé"_s,
                                                          u"12009 Mentés a &'Közös dokumentumok' közé"_s,
                                                          u"12011 Mentés &tetszőleges helyre"_s}));
        else
            EXPECT_EQ(Buttons(box), (std::vector<QString>{u"12010 Mentés a &'Kitöltött dokumentumok' közé"_s,
                                                          u"12011 Mentés &tetszőleges helyre"_s}));
    }
    EXPECT_EQ(m_doc->m_strDocId, u"id-1"_s);
    EXPECT_TRUE(m_shell.dialogs.empty());
    Answer(DOCORIGIN_SYSTEM);
    m_doc->OnFileSaveAs();
    // Comes from the shell's fixed GUID. It is set even though the dialog has no scripted name and
    // is therefore cancelled.
    EXPECT_EQ(m_doc->m_strDocId, u"1111-guid"_s);
    EXPECT_EQ(m_shell.dialogs.size(), 1u);
}

// Run as an ordinary user: for root no file is read-only.
TEST_F(BlockDocSavingTest, SaveCommandRule)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    Open(platform::eDocOriginPrivate);
    // The starting point where the command is enabled. Each step below breaks one condition
    // (changes, origin, identifier, writable file) and the earlier ones are restored first, so a
    // false answer has a single cause.
    EXPECT_TRUE(m_doc->CanFileSave());
    m_doc->SetModifiedFlag(false);
    EXPECT_FALSE(m_doc->CanFileSave());
    m_doc->SetModifiedFlag(true);
    m_doc->SetOrigin(platform::eDocOriginDownload);
    EXPECT_FALSE(m_doc->CanFileSave());
    m_doc->SetOrigin(platform::eDocOriginPrivate);
    m_doc->m_strDocId.clear();
    EXPECT_FALSE(m_doc->CanFileSave());
    m_doc->m_strDocId = u"x"_s;
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner));
    EXPECT_FALSE(m_doc->CanFileSave());
    // A read-only file blocks Save but not Save As, which can write elsewhere.
    EXPECT_TRUE(m_doc->CanFileSaveAs());
}

TEST_F(BlockDocSavingTest, CloseQuestionByButton)
{
    Open(platform::eDocOriginPrivate);
    m_doc->SetTitle(u"Társasági szerződés hosszú címmel.vyx"_s);
    const QByteArray before = ReadBytes(m_path);

    Answer(2);
    // False tells the caller not to close. The question shows the title without its ".vyx".
    EXPECT_FALSE(m_doc->SaveModified());
    const platform::TaskDialogParams box = m_services->MessageBoxes()[0];
    EXPECT_EQ(box.mainInstruction, u"Menti a(z) 'Társasági szerződés hosszú címmel' változtatásait?"_s);
    EXPECT_EQ(Buttons(box).back(), u"2 A &szerkesztés folytatása"_s);
    EXPECT_EQ(Buttons(box)[Buttons(box).size() - 2], u"7 &Nem kell menteni"_s);
    EXPECT_EQ(box.defaultButton, 2); // Enter keeps the document open

    // Leaving the changes unsaved answers true, so closing goes on, and the file keeps its bytes.
    // The document stays modified, which the next step needs.
    Answer(7);
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_EQ(ReadBytes(m_path), before);

    // A ".vyx2" path is saved in place (written as ".vyx"); an ".rtf" path opens the dialog.
    m_doc->SetPathName(Path(u"hely.vyx2"_s), false);
    Answer(DOCORIGIN_SYSTEM);
    // The path "hely.vyx2" ends up as "hely.vyx" both on disk and in the document, without a
    // dialog.
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_TRUE(QFileInfo::exists(Path(u"hely.vyx"_s)));
    EXPECT_EQ(m_doc->GetPathName(), Path(u"hely.vyx"_s));
    EXPECT_TRUE(m_shell.dialogs.empty());

    // The save just made cleared the flag; without it SaveModified would return true before
    // asking.
    m_doc->SetModifiedFlag(true);
    m_doc->SetPathName(Path(u"hely.rtf"_s), false);
    Answer(DOCORIGIN_SYSTEM);
    // The dialog opened for the ".rtf" path has no scripted answer, so it is cancelled and the
    // document must stay open.
    EXPECT_FALSE(m_doc->SaveModified());
    EXPECT_EQ(m_shell.dialogs.size(), 1u);

    m_doc->SetModifiedFlag(false);
    m_services->ClearMessageBoxes();
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_TRUE(m_services->MessageBoxes().empty());
}

TEST_F(BlockDocSavingTest, ClosingReportsToTheHosts)
{
    // An automation host hears of the close if the document was saved before, the older program
    // gets its request even without a save but not in designer mode, and a private document
    // reports to neither.
    struct Case
    {
        int origin;
        bool saveFirst;
        bool designer;
        QString event;   // automation event expected
        QString request; // request expected
    } cases[] = {
        {platform::eDocOriginAutomation, true, false, u"close"_s, {}},
        {platform::eDocOriginAutomation, false, false, {}, {}},
        {platform::eDocOriginDde, false, false, {}, u"CloseDoc %1"_s},
        {platform::eDocOriginDde, false, true, {}, {}},
        {platform::eDocOriginPrivate, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        auto owner = std::make_unique<QObject>();
        // Replaces the previous round's document before the lists are cleared, so anything its
        // destruction might report is not counted for this case.
        m_doc = std::make_unique<CKftSzerzodesmintaDoc>();
        m_link.events.clear();
        m_link.requests.clear();
        Open(c.origin, owner.get());
        if (c.saveFirst) {
            ASSERT_TRUE(m_doc->DoSave(m_path, true));
        }
        // Drops the "save" event, so what remains comes from closing. The requests are not cleared
        // here, so one sent while opening or saving would fail the case.
        m_link.events.clear();
        // Global state, switched on just around the close and reset before the checks, since a
        // failed ASSERT leaves the test at once.
        g_bDesignerMode = c.designer;
        m_doc->OnCloseDocument();
        g_bDesignerMode = false;
        if (c.event.isEmpty()) {
            EXPECT_TRUE(m_link.events.empty());
        } else {
            ASSERT_EQ(m_link.events.size(), 1u);
            EXPECT_EQ(m_link.events[0].kind, c.event);
            EXPECT_EQ(m_link.events[0].path, m_path);
        }
        if (c.request.isEmpty())
            EXPECT_TRUE(m_link.requests.isEmpty());
        else
            EXPECT_EQ(m_link.requests, QStringList{c.request.arg(m_path)});
    }
}

// The form document's context and base, its command enable rules, control renumbering, copied
// values, the designer switch, the questions with the update button, the first page's defaults
// and the schema files with their download.

#include "config/CConfig.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "document/FormContext.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "document/SchemaFiles.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/BaseDoc.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#include <memory>

namespace {

// Reports success only when the file opened and the whole array went out, so a short write fails
// the ASSERT_TRUE at the call. Opening for writing empties an existing file, which lets a test
// swap the content of one path. The folder must exist already: callers run mkpath first.
bool ModesWrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that is missing or cannot be opened reads as an empty array, the same as an empty file.
// Tests that care whether a file exists ask QFileInfo::exists as well.
QByteArray ModesRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Backdates a file so that the schema step takes it for an older copy and asks for a download. It
// returns void because it uses the fatal ASSERT macros; a failure ends this helper only, not the
// test that called it.
void ModesSetAge(const QString& path, int days)
{
    // ReadWrite keeps the content while the time is set. WriteOnly would empty the file, and the
    // later comparisons with the old bytes would fail.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

// The smallest body that passes as a schema: just the root element in the XML Schema namespace. It
// differs from the "old" bodies the tests write, so reading a file back tells whether the
// downloaded or the earlier copy is there.
const QByteArray kModesSchema = "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n";

// The tests work on process-wide state: the designer flag, the form context, the schema downloader
// and the application services. The fixture puts these into a known state around each test, with
// headless services that record message boxes and posted commands and a temporary folder for the
// files.
class FormDocModesTest : public ::testing::Test
{
protected:
    // The replaced services are kept in m_previous so that TearDown can put them back. The folder
    // check is fatal, so a test body does not run without its temporary folder.
    void SetUp() override
    {
        g_bDesignerMode = false;
        m_previous = platform::SetAppServices(&m_services);
        ASSERT_TRUE(m_dir.isValid());
    }
    // The services must be handed back here, before the fixture's members are destroyed; otherwise
    // the global pointer would still name m_services after it is gone.
    void TearDown() override
    {
        g_bDesignerMode = false;
        CFormContext::Get().RequestOpenReadOnly(false);
        // A downloader made by FakeSchemaSite holds a pointer to a site that is local to the test
        // body and already destroyed by now. Dropping the callable keeps a later test from calling
        // into it.
        SetSchemaDownloader({});
        platform::SetAppServices(m_previous);
    }
    // Only builds a path below the temporary folder. Nothing is created, so a name that no test
    // wrote serves as the path of a missing file.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A designer page holding an Edit control per name, with the given ids.
    static CDocPageSettings* AddPage(CKvrEditorDoc& doc, const std::vector<std::pair<std::uint16_t, QString>>& edits)
    {
        // The page number is the count of designer pages before the push, so the first page gets 0
        // and the next 1. The page is pushed before its controls are added, and the document holds
        // it from then on; the tests do not delete it.
        auto* page = new CDocPageSettings(int(doc.m_DesignerPages.size()), &doc, doc.NewBackgrounds());
        doc.m_DesignerPages.push_back(page);
        for (const auto& [id, name] : edits) {
            auto* edit = new CVyxCtrlEdit(nullptr, page, id, -1);
            edit->SetName(name);
            page->AddControl(edit);
        }
        return page;
    }

    // The Document XML of a designer document (saved in designer mode), ready to be opened.
    static QString DesignerXml(CKvrEditorDoc& doc)
    {
        // The flag is up only while the XML is built, because the text has to be that of a
        // template saved in the designer. It goes back to false and not to its earlier value, so
        // callers are expected to be in filling mode.
        g_bDesignerMode = true;
        const QString text = doc.BuildDocumentXml();
        g_bDesignerMode = false;
        return text;
    }

    QTemporaryDir m_dir;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Context and base

TEST_F(FormDocModesTest, OpenReadOnlyRequestIsTakenByTheNextDocumentOnly)
{
    // The request is a one-shot flag in the shared context. The first document built after it
    // takes it and clears it, so the second one, built right behind, is writable again.
    CFormContext& context = CFormContext::Get();
    context.RequestOpenReadOnly();
    CKvrEditorDoc first;
    CKvrEditorDoc second;
    EXPECT_TRUE(first.m_bReadOnly);
    EXPECT_FALSE(second.m_bReadOnly);
    EXPECT_FALSE(context.IsOpenReadOnlyRequested());
    // A read-only document ignores the modified flag, so nothing later treats it as having changes
    // to save.
    first.SetModifiedFlag(true);
    EXPECT_FALSE(first.IsModified());

    // New documents start with the program's folders.
    context.m_strSignRoot = Path(QStringLiteral("sign"));
    context.m_strSchemaFolder = Path(QStringLiteral("xsd"));
    CKvrEditorDoc third;
    // The context's folders are emptied before the checks, so the values found in the third
    // document must be its own, taken when it was constructed. It also keeps these paths out of
    // documents built by later tests.
    context.m_strSignRoot.clear();
    context.m_strSchemaFolder.clear();
    EXPECT_EQ(third.m_strSignRoot, Path(QStringLiteral("sign")));
    EXPECT_EQ(third.m_strSchemaFolder, Path(QStringLiteral("xsd")));

    // The designer flag is the one the controls read; a scope gives the old value back.
    context.SetDesignerMode(true);
    EXPECT_TRUE(g_bDesignerMode);
    {
        // The scope object switches to filling mode for this block only. The flag is true before
        // it, false inside through both the global and the context, and true again once the
        // destructor has run at the closing brace.
        CDesignerModeScope filling(false);
        EXPECT_FALSE(g_bDesignerMode);
        EXPECT_FALSE(context.IsDesignerMode());
    }
    EXPECT_TRUE(g_bDesignerMode);
}

TEST_F(FormDocModesTest, BaseDocumentDefaultsAndOrigin)
{
    CKvrEditorDoc doc;
    EXPECT_EQ(doc.GetOrigin(), -1);
    EXPECT_TRUE(doc.m_DocId.IsNone());
    EXPECT_EQ(doc.m_pOwner, nullptr);
    EXPECT_TRUE(doc.m_MetaData.isEmpty());
    EXPECT_TRUE(doc.GetCreationTime().isValid());
    EXPECT_FALSE(doc.m_bSaved);

    const platform::DOCID_TYPE id(42);
    // The owner sits in a unique_ptr so that the test can destroy it while the document still
    // refers to it. The document must then report null and not the old address.
    auto owner = std::make_unique<QObject>();
    doc.SetOrigin(platform::eDocOriginManager, &id, owner.get());
    EXPECT_EQ(doc.m_pOwner, owner.get());
    // An owner that goes away is no dangling pointer in the document.
    owner.reset();
    EXPECT_EQ(doc.m_pOwner, nullptr);
    // A second, living owner is set first, so that the next call, which passes neither id nor
    // owner, shows the difference between the two: a missing owner clears the pointer, while a
    // missing id keeps 42.
    QObject second;
    doc.SetOrigin(platform::eDocOriginManager, nullptr, &second);
    doc.SetOrigin(platform::eDocOriginAutomation);
    EXPECT_EQ(doc.GetOrigin(), 12007);
    EXPECT_EQ(doc.m_DocId.value, 42); // no id given: the old one stays
    EXPECT_EQ(doc.m_pOwner, nullptr);
}

TEST_F(FormDocModesTest, TitleLosesTheTemplateExtensionAndKeepsItsWholeText)
{
    struct Case { const char* given; const char* full; const char* shown; };
    // The full title loses only a known template extension, in either letter case; "v1.2 Kérelem"
    // keeps its dot. The shown title is also shortened: the 26 characters of "Huszonöt betűs cím
    // itt van" become the first 20 and three dots, while the full title keeps them all. A name
    // that is nothing but the extension gives an empty title.
    const Case cases[] = {
        {"Kérelem.vyx", "Kérelem", "Kérelem"},
        {"Kérelem.VYX", "Kérelem", "Kérelem"},
        {"Kérelem.zip", "Kérelem.zip", "Kérelem.zip"},
        {"v1.2 Kérelem", "v1.2 Kérelem", "v1.2 Kérelem"},
        {"Huszonöt betűs cím itt van.vyx", "Huszonöt betűs cím itt van", "Huszonöt betűs cím i..."},
        {".vyx", "", ""},
    };
    CKvrEditorDoc doc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        doc.SetTitle(QString::fromUtf8(c.given));
        EXPECT_EQ(doc.m_strFullTitle, QString::fromUtf8(c.full));
        EXPECT_EQ(doc.GetTitle(), QString::fromUtf8(c.shown));
    }
    // The list of extensions to strip belongs to the document. With ".zip" added to it, the ending
    // that stayed in the table above is removed, again without regard to letter case.
    doc.m_strFilterExtensions = QStringLiteral(".vyx, .zip");
    doc.SetTitle(QStringLiteral("Kérelem.ZIP"));
    EXPECT_EQ(doc.m_strFullTitle, QStringLiteral("Kérelem"));
}

// ---------------------------------------------------------------------------------------------
// Enable rules

TEST_F(FormDocModesTest, CommandEnableRules)
{
    const QString existing = Path(QStringLiteral("a.vyx"));
    ASSERT_TRUE(ModesWrite(existing, "x"));
    const QString readOnly = Path(QStringLiteral("ro.vyx"));
    ASSERT_TRUE(ModesWrite(readOnly, "x"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    // An account such as root can write to a file whose mode forbids it. The file then still
    // counts as writable, and the read-only check near the end of the test is skipped, since it
    // could not hold there.
    const bool rootIgnoresModes = QFileInfo(readOnly).isWritable();

    using D = CKvrEditorDoc;
    // One row is a whole document state plus the command asked about. Neighbouring rows mostly
    // differ in a single field, so a failing row points at the condition that changed; its "what"
    // text is printed through SCOPED_TRACE.
    struct Case
    {
        const char* what;
        int command;
        bool designer;
        int type;
        const char* version;
        bool legacy;
        bool readOnly;
        bool fresh;
        bool modified;
        int origin;
        QString path;
        D::CommandEnv env;
        bool enabled;
    };
    // The first flag says that a form view is active, the second that print preview is shown.
    // Saving while filling needs the first, and resetting is refused when the second is set.
    const D::CommandEnv view{true, false};
    const D::CommandEnv noView{false, false};
    const D::CommandEnv preview{true, true};
    const QString none = Path(QStringLiteral("missing.vyx"));
    // Version limits are tested on both sides: making XML is off for 1.1.0 and on for 1.1.1, and
    // checking a payment form is off for 4.2.9 and on for 4.3.0. The last row uses an id that is
    // none of the document's commands, which stays enabled even for a read-only legacy document
    // without a view.
    const Case cases[] = {
        {"save, designer, read-only", D::kCmdFileSave, true, 9, "4.5.0", false, true, true, false, -1, none, noView, true},
        {"save, modified", D::kCmdFileSave, false, 9, "4.5.0", false, false, false, true, -1, existing, view, true},
        {"save, not modified", D::kCmdFileSave, false, 9, "4.5.0", false, false, false, false, -1, existing, view, false},
        {"save, fresh copy", D::kCmdFileSave, false, 9, "4.5.0", false, false, true, true, -1, existing, view, false},
        {"save, no file", D::kCmdFileSave, false, 9, "4.5.0", false, false, false, true, -1, none, view, false},
        {"save, download", D::kCmdFileSave, false, 9, "4.5.0", false, false, false, true, 12012, existing, view, false},
        {"save, no form view", D::kCmdFileSave, false, 9, "4.5.0", false, false, false, true, -1, existing, noView, false},
        {"save as", D::kCmdFileSaveAs, false, 9, "4.5.0", false, false, false, false, -1, none, view, true},
        {"save as, automation", D::kCmdFileSaveAs, false, 9, "4.5.0", false, false, false, false, 12007, none, view, false},
        {"save to Dorvan, legacy", D::kCmdFileSaveDorvan, false, 9, "4.5.0", true, false, false, false, -1, none, view, false},
        {"insert page, filling", D::kCmdEditInsertEmptyPage, false, 9, "4.5.0", false, false, false, false, -1, none, view, false},
        {"delete page, designer, no page", D::kCmdEditDeletePage, true, 9, "4.5.0", false, false, false, false, -1, none, noView, false},
        {"insert page, designer, no page", D::kCmdEditInsertEmptyPage, true, 9, "4.5.0", false, false, false, false, -1, none, noView, true},
        {"make XML", D::kCmdFileMakingXmlDocument, false, 0, "1.1.1", false, false, false, false, -1, none, view, true},
        {"make XML, old", D::kCmdFileMakingXmlDocument, false, 0, "1.1.0", false, false, false, false, -1, none, view, false},
        {"make XML, read-only", D::kCmdFileMakingXmlDocument, false, 0, "4.5.0", false, true, false, false, -1, none, view, false},
        {"PDF, deed", D::kCmdFileMakingPdfDocument, false, 8, "4.5.0", false, false, false, false, -1, none, noView, true},
        {"PDF, request", D::kCmdFileSendPdf2Dorvan, false, 0, "4.5.0", false, false, false, false, -1, none, view, false},
        {"XML to Dorvan, name reservation", D::kCmdFileSendXml2Dorvan, false, 2, "4.5.0", false, false, false, false, -1, none, view, true},
        {"XML to Dorvan, payment", D::kCmdFileSendXml2Dorvan, false, 4, "4.5.0", false, false, false, false, -1, none, view, false},
        {"check", D::kCmdFileTestDocument, false, 0, "4.5.0", false, false, false, false, -1, none, view, true},
        {"check, designer", D::kCmdFileTestDocument, true, 0, "4.5.0", false, false, false, false, -1, none, view, false},
        {"check, deed", D::kCmdFileTestDocument, false, 8, "4.5.0", false, false, false, false, -1, none, view, false},
        {"check, payment 4.2.9", D::kCmdFileTestDocument, false, 4, "4.2.9", false, false, false, false, -1, none, view, false},
        {"check, payment 4.3.0", D::kCmdFileTestDocument, false, 4, "4.3.0", false, false, false, false, -1, none, view, true},
        {"read XML, enforcement 2.3.0", D::kCmdFileReadXmlDocument, false, 5, "2.3.0", false, false, false, false, -1, none, view, false},
        {"read XML, legality 2.9.0", D::kCmdFileReadXmlDocument, false, 7, "2.9.0", false, false, false, false, -1, none, view, true},
        {"read XML, legacy", D::kCmdFileReadXmlDocument, false, 0, "4.5.0", true, false, false, false, -1, none, view, false},
        {"reset, fresh unmodified", D::kCmdEditResetDocument, false, 9, "4.5.0", false, false, true, false, -1, none, view, false},
        {"reset, fresh modified", D::kCmdEditResetDocument, false, 9, "4.5.0", false, false, true, true, -1, none, view, true},
        {"reset, saved document", D::kCmdEditResetDocument, false, 9, "4.5.0", false, false, false, false, -1, none, view, true},
        {"reset, print preview", D::kCmdEditResetDocument, false, 9, "4.5.0", false, false, false, true, -1, none, preview, false},
        {"reset, read-only", D::kCmdEditResetDocument, false, 9, "4.5.0", false, true, false, false, -1, none, view, false},
        {"another command", 12345, false, 9, "", true, true, true, false, -1, none, noView, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKvrEditorDoc doc;
        g_bDesignerMode = c.designer;
        doc.m_eFormDocType = c.type;
        doc.m_strVersion = QString::fromLatin1(c.version);
        doc.m_bLegacy = c.legacy;
        doc.m_bFreshTemplate = c.fresh;
        // The modified flag is set before the read-only one. While a form is filled in, a
        // read-only document does not take the flag, so the reverse order would lose it in a row
        // that sets both.
        doc.SetModifiedFlag(c.modified);
        doc.m_bReadOnly = c.readOnly;
        doc.SetOrigin(c.origin);
        doc.SetPathName(c.path);
        EXPECT_EQ(doc.IsCommandEnabled(c.command, c.env), c.enabled);
    }
    // The commands on the page shown need one: on while the current index names a template page.
    {
        g_bDesignerMode = true;
        CKvrEditorDoc designer;
        auto* page = new CDocPageSettings(0, &designer, nullptr);
        designer.AddDesignerPage(page, std::make_unique<PageBackgrounds>());
        // The document has one template page, so index 0 names a page, 1 is just past the end and
        // -1 stands for no page. Deleting and changing the selected page follow the index;
        // changing the background stays enabled for all three.
        for (const int current : {0, 1, -1}) {
            designer.m_nCurrentPage = current;
            EXPECT_EQ(designer.IsCommandEnabled(D::kCmdEditDeletePage, noView), current == 0) << current;
            EXPECT_EQ(designer.IsCommandEnabled(D::kCmdEditChangeSelectedPage, noView), current == 0) << current;
            EXPECT_TRUE(designer.IsCommandEnabled(D::kCmdEditChangeBkgnd, noView)) << current;
        }
    }
    g_bDesignerMode = false;

    // A fresh copy with its identifier counts as saved; a read-only file is not saved over.
    CKvrEditorDoc doc;
    // The same state as the "save, fresh copy" row, which is refused, except for the document
    // identifier. With that present, a modified fresh copy over an existing file may be saved.
    doc.m_bFreshTemplate = true;
    doc.m_strDocId = QStringLiteral("0f1e2d3c-0000-0000-0000-000000000000");
    doc.SetModifiedFlag(true);
    doc.SetPathName(existing);
    EXPECT_TRUE(doc.IsCommandEnabled(D::kCmdFileSave, view));
    if (!rootIgnoresModes) {
        doc.SetPathName(readOnly);
        EXPECT_FALSE(doc.IsCommandEnabled(D::kCmdFileSave, view));
    }

    // The path a filing-XML read proposes: offered as the close question offers it, for a fresh
    // copy too and where no file is yet (the save asks before replacing one).
    CKvrEditorDoc read;
    // Without m_bProposedPath, both the fresh copy and the missing file would switch the save
    // command off, as the table shows. The flag lifts these two conditions, but not the need for a
    // change: the last check turns the command off again once the document is unmodified.
    read.m_bFreshTemplate = true;
    read.m_bProposedPath = true;
    read.SetModifiedFlag(true);
    for (const QString& path : {none, existing}) {
        read.SetPathName(path);
        EXPECT_TRUE(read.IsCommandEnabled(D::kCmdFileSave, view)) << path.toStdString();
    }
    read.SetModifiedFlag(false);
    EXPECT_FALSE(read.IsCommandEnabled(D::kCmdFileSave, view));
}

// ---------------------------------------------------------------------------------------------
// Control ids, copied values, the designer switch

TEST_F(FormDocModesTest, ResetControlIdsRenumbersInPageOrderAndResets)
{
    // The starting ids 1207, 5 and 30 are neither consecutive nor in order, so the result can only
    // come from the position of the controls: 1000 and 1001 on the first page, then 1002 on the
    // second.
    CKvrEditorDoc doc;
    CDocPageSettings* first = AddPage(doc, {{1207, QStringLiteral("Név")}, {5, QString()}});
    CDocPageSettings* second = AddPage(doc, {{30, QStringLiteral("Cím")}});

    // Outside the designer nothing happens.
    doc.ResetControlIds();
    EXPECT_EQ(first->m_Controls[0]->GetId(), 1207);

    g_bDesignerMode = true;
    doc.ResetControlIds();
    EXPECT_EQ(first->m_Controls[0]->GetId(), 1000);
    EXPECT_EQ(first->m_Controls[1]->GetId(), 1001);
    EXPECT_EQ(second->m_Controls[0]->GetId(), 1002);
    // The pages' maps follow the new ids; the old ones are gone.
    EXPECT_EQ(first->FindControlByID(1001), first->m_Controls[1]);
    EXPECT_EQ(first->FindControlByID(5), nullptr);
    EXPECT_EQ(first->FindControlByName(QStringLiteral("Név")), first->m_Controls[0]);
    // The second control was created without a name. After the renumbering it can be found under
    // its type name, an underscore and its new id, here ending in "_1001"; the control that had a
    // name keeps it.
    EXPECT_EQ(first->FindControlByName(QStringLiteral("%1_1001").arg(first->m_Controls[1]->GetTypeName())),
              first->m_Controls[1]);
    // The next free id follows the last one given out: three controls starting from 1000 leave
    // 1003, so a control added afterwards does not collide.
    EXPECT_EQ(doc.GetNextControlID(), 1003);
    // The document was reset from the new template: one document page per designer page.
    ASSERT_EQ(doc.m_DocumentPages.size(), 2u);
    EXPECT_TRUE(doc.m_bFreshTemplate);
    EXPECT_EQ(doc.m_DocumentPages[1]->m_Controls[0]->GetId(), 1002);
}

TEST_F(FormDocModesTest, CopyValueGoesToSameNamedControlsOfTheSameTypeOnce)
{
    // The four pages cover the cases of the rule: page 1 is the source, page 0 has the same name
    // and type and must receive the value, page 2 has the same name on a combo box, and page 3 has
    // an edit with another name. The ids repeat across the pages, so an id alone does not pick the
    // target.
    CKvrEditorDoc doc;
    AddPage(doc, {{1000, QStringLiteral("Név")}});
    AddPage(doc, {{1000, QStringLiteral("Név")}});
    CDocPageSettings* third = AddPage(doc, {});
    auto* combo = new CVyxCtrlCombo(nullptr, third, 1000, -1); // same name, other type
    combo->SetName(QStringLiteral("Név"));
    third->AddControl(combo);
    AddPage(doc, {{1000, QStringLiteral("Más")}});
    // The constructor puts the new document page into the document's own list, so the pointer is
    // not kept here; the count asserted below confirms it. Each page is a copy of the designer
    // page with the same index.
    for (size_t i = 0; i < doc.m_DesignerPages.size(); ++i)
        new CDocPageSettings(std::uint16_t(i + 1), int(i), *doc.m_DesignerPages[i], true);
    ASSERT_EQ(doc.m_DocumentPages.size(), 4u);

    CVyxCtrl* source = doc.m_DocumentPages[1]->m_Controls[0];
    ASSERT_TRUE(source->SetFullValue(QStringLiteral("Kiss Anna")));
    // The flags are cleared after the source got its value, so any mark found later was set by the
    // copying itself. The target page must then be both modified and changed, and the source page
    // neither.
    for (CDocPageSettings* page : doc.m_DocumentPages)
        page->m_bModified = page->m_bChanged = false;
    doc.CopyValueToSameNamedControls(source, 1);

    CVyxCtrl* target = doc.m_DocumentPages[0]->m_Controls[0];
    EXPECT_EQ(target->GetFullValue(), QStringLiteral("Kiss Anna"));
    EXPECT_TRUE(doc.m_DocumentPages[0]->m_bModified);
    EXPECT_TRUE(doc.m_DocumentPages[0]->m_bChanged);
    EXPECT_TRUE(doc.m_DocumentPages[2]->m_Controls[0]->GetValue().isEmpty());
    EXPECT_FALSE(doc.m_DocumentPages[2]->m_bModified);
    EXPECT_FALSE(doc.m_DocumentPages[3]->m_bModified);
    EXPECT_FALSE(doc.m_DocumentPages[1]->m_bModified);

    // A control that is on no page, and a page index outside the list, still end.
    auto* loose = new CVyxCtrlEdit(nullptr, nullptr, 7, -1);
    loose->SetName(QStringLiteral("Név"));
    // The page index is only told to the function and need not be valid: -5 and 99 are both
    // outside the four pages. The copy still reaches the control of the same name and type, which
    // ends up with the value of the loose control.
    doc.CopyValueToSameNamedControls(loose, -5);
    doc.CopyValueToSameNamedControls(loose, 99);
    EXPECT_EQ(target->GetFullValue(), loose->GetFullValue());
    // This control was created without a page and was added to none, so the test deletes it
    // itself.
    delete loose;
}

TEST_F(FormDocModesTest, LeavingTheDesignerRebuildsTheDocumentPages)
{
    struct CountingView : platform::IDocumentView
    {
        int changes = 0;
        void OnDocumentChanged() override { ++changes; }
    } view;
    CKvrEditorDoc doc;
    doc.SetFirstView(&view);
    AddPage(doc, {{1000, QStringLiteral("A")}});
    AddPage(doc, {{1001, QStringLiteral("B")}});
    // The template has two pages but the document starts with one page, whose id is 7 and which
    // gets a value. After the rebuild there must be two pages, none with id 7, and the value must
    // be gone, so old pages cannot have been kept.
    new CDocPageSettings(std::uint16_t(7), 0, *doc.m_DesignerPages[0], true);
    doc.m_DocumentPages[0]->m_Controls[0]->SetFullValue(QStringLiteral("régi"));
    doc.SetModifiedFlag(true);

    g_bDesignerMode = true;
    // ChangeDesignerMode reads the flag as the mode being left: true here means leaving the
    // designer, which rebuilds the pages, and false further down means entering it. The view is
    // told once for either direction.
    doc.ChangeDesignerMode();
    EXPECT_TRUE(g_bDesignerMode); // the caller flips the flag
    ASSERT_EQ(doc.m_DocumentPages.size(), 2u);
    EXPECT_EQ(doc.FindPage(std::uint16_t(7)), nullptr);
    EXPECT_EQ(doc.m_DocumentPages[1]->m_Controls[0]->GetName(), QStringLiteral("B"));
    EXPECT_TRUE(doc.m_DocumentPages[0]->m_Controls[0]->GetValue().isEmpty());
    EXPECT_EQ(doc.m_nNextPageId, 2); // the reset numbers the pages from 0
    EXPECT_EQ(view.changes, 1);

    // Entering the designer leaves the document pages alone.
    g_bDesignerMode = false;
    doc.ChangeDesignerMode();
    EXPECT_EQ(doc.m_DocumentPages.size(), 2u);
    EXPECT_EQ(view.changes, 2);
    doc.SetFirstView(nullptr);

    // The rebuild empties the signature folder below the sign root, and no folder elsewhere.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("sign/DOC"))));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(ModesWrite(Path(QStringLiteral("sign/DOC/Sign1.cer")), "c"));
    ASSERT_TRUE(ModesWrite(Path(QStringLiteral("elsewhere/Sign1.cer")), "c"));
    // The same steps run with the signature folder below the sign root and with one beside it. The
    // counter goes from 4 back to 0 in both, so the next name is Sign1.cer again, but only the
    // folder below the root loses its files. The folder itself stays.
    for (const char* folder : {"sign/DOC/", "elsewhere/"}) {
        CKvrEditorDoc signer;
        AddPage(signer, {{1000, QStringLiteral("A")}});
        signer.m_strSignRoot = Path(QStringLiteral("sign"));
        signer.m_strTempFolder = Path(QString::fromLatin1(folder));
        signer.m_nSignCounter = 4;
        g_bDesignerMode = true;
        signer.ChangeDesignerMode();
        g_bDesignerMode = false;
        EXPECT_EQ(signer.m_nSignCounter, 0);
        EXPECT_EQ(signer.GetNextSignFileName(), QStringLiteral("Sign1.cer"));
        signer.m_strTempFolder.clear(); // the destructor's removal is the first part's test
    }
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("sign/DOC/Sign1.cer"))));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("sign/DOC"))));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("elsewhere/Sign1.cer"))));
}

TEST_F(FormDocModesTest, ClosingHandsTheDocumentBackByItsOrigin)
{
    struct View : platform::IDocumentView {} view;
    // Overrides the hand-back call to record its arguments as one line of text. The last number is
    // not an argument: it tells whether the document still had its first view at the moment of the
    // call, which fixes the order of handing back and closing the views.
    struct Closing : CKvrEditorDoc
    {
        std::vector<QString> calls;
        void HandBack(int origin, const QString& path, const platform::DOCID_TYPE& id, bool saved, bool after) override
        {
            calls.push_back(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                .arg(origin)
                                .arg(QFileInfo(path).fileName())
                                .arg(id.value)
                                .arg(saved)
                                .arg(after)
                                .arg(GetFirstView() != nullptr));
        }
    };
    struct Case { int origin; bool designer; const char* call; };
    // Reading "12006 a.vyx 9 1 0 1": origin, file name, document id, saved, not the later call,
    // view still present. Origin 12008 ends in "1 0" instead, as it is handed back after the view
    // has gone, and in the designer too. Origin 12007 is handed back only while filling. An empty
    // text means that no call is made.
    const Case cases[] = {
        {12006, false, "12006 a.vyx 9 1 0 1"},
        {12007, false, "12007 a.vyx 9 1 0 1"},
        {12008, false, "12008 a.vyx 9 1 1 0"},
        {12008, true, "12008 a.vyx 9 1 1 0"},
        {12007, true, ""},
        {12011, false, ""},
        {-1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        g_bDesignerMode = c.designer;
        Closing doc;
        const platform::DOCID_TYPE id(9);
        doc.SetOrigin(c.origin, &id);
        doc.m_bSaved = true;
        doc.SetPathName(Path(QStringLiteral("a.vyx")));
        doc.SetFirstView(&view);
        doc.OnCloseDocument();
        // The view is detached for every origin in the table, whether or not the document was
        // handed back.
        EXPECT_EQ(doc.GetFirstView(), nullptr);
        EXPECT_EQ(doc.calls, *c.call ? std::vector<QString>{QString::fromLatin1(c.call)} : std::vector<QString>{});
    }
    g_bDesignerMode = false;
}

// ---------------------------------------------------------------------------------------------
// Opening: questions with the update button, the first page's defaults

TEST_F(FormDocModesTest, NewerDocumentsOfferTheUpdateCheck)
{
    const int postCommand = platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND"));
    // Counts the update commands among all messages posted since the test began. ClearMessageBoxes
    // does not reset this number, so the "updates" column of the table below holds a running total
    // and not a count per row.
    auto updatesAsked = [&] {
        int n = 0;
        for (const auto& posted : m_services.Posted())
            n += posted.message == postCommand && posted.wParam == 32914;
        return n;
    };
    const QString newer = QStringLiteral("<Document Version=\"9.0.0\" DocType=\"Egyéb\"><Templates/></Document>");
    {
        // The answer has to be scripted before the document is opened, since the box is answered
        // inside OpenXmlDocument. 1001 picks the extra button: the open still fails, but one
        // update command is posted.
        m_services.ScriptAnswer({1001, false});
        CKvrEditorDoc doc;
        EXPECT_FALSE(doc.OpenXmlDocument(newer, QStringLiteral("t"), true));
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        const auto box = m_services.MessageBoxes().front();
        EXPECT_EQ(box.mainInstruction, QStringLiteral("A sablon beolvasásához a program újabb verziója szükséges!"));
        ASSERT_EQ(box.buttons.size(), 1u);
        EXPECT_EQ(box.buttons[0].text, QStringLiteral("Frissítés keresése"));
        EXPECT_EQ(updatesAsked(), 1);
    }

    // FilledWith newer than the version the settings record: asked; No and the extra button
    // refuse, Yes opens; not newer: no question.
    m_services.Profile().WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Version"),
                                            QStringLiteral("4.5.0.0"));
    struct Case { const char* filledWith; int answer; bool opens; bool asked; int updates; };
    // The first block has already posted one command, so the total starts at 1. Answering No
    // leaves it there, the extra button raises it to 2, and Yes opens the form without posting. An
    // equal version or an empty FilledWith asks nothing; answer 0 marks such rows, for which no
    // answer is scripted.
    const Case cases[] = {
        {"4.6.0.0", platform::IDNO, false, true, 1},
        {"4.6.0.0", 1001, false, true, 2},
        {"4.6.0.0", platform::IDYES, true, true, 2},
        {"4.5.0.0", 0, true, false, 2},
        {"", 0, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filledWith);
        m_services.ClearMessageBoxes();
        if (c.answer)
            m_services.ScriptAnswer({c.answer, false});
        CKvrEditorDoc doc;
        const QString xml = QStringLiteral("<Document Version=\"4.5.0\" DocType=\"Egyéb\" FilledWith=\"%1\"><Templates/></Document>")
                                .arg(QString::fromLatin1(c.filledWith));
        EXPECT_EQ(doc.OpenXmlDocument(xml, QStringLiteral("t"), true), c.opens);
        EXPECT_EQ(!m_services.MessageBoxes().empty(), c.asked);
        EXPECT_EQ(updatesAsked(), c.updates);
        if (c.opens && *c.filledWith) {
            EXPECT_EQ(doc.m_strFilledWith, QString::fromLatin1(c.filledWith));
        }
    }
    // The settings record the program's version with three numbers: a document saved by this
    // program (four numbers) opens without the question.
    m_services.Profile().WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Version"),
                                            QStringLiteral("4.5.0"));
    m_services.ClearMessageBoxes();
    CKvrEditorDoc own;
    EXPECT_TRUE(own.OpenXmlDocument(
        QStringLiteral("<Document Version=\"4.5.0\" DocType=\"Egyéb\" FilledWith=\"%1\"><Templates/></Document>")
            .arg(own.m_strProgramVersion),
        QStringLiteral("t"), true));
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

TEST_F(FormDocModesTest, FirstPageShowsModifiedDateAndCompanyForm)
{
    CKvrEditorDoc designer;
    designer.m_eFormDocType = kFormUnknown;
    CDocPageSettings* page = AddPage(designer, {{1000, QStringLiteral("Modify")}, {1001, QStringLiteral("BusinessType")}});
    // The weight is set to bold (700) so that the change is visible: once the date has been put
    // into the field, the font must be back at the normal 400.
    page->m_Controls[0]->m_lf.lfWeight = 700;
    // The second page repeats the name "Modify". Its default must stay empty after opening, which
    // shows that the search for these fields covers the first page only.
    AddPage(designer, {{1002, QStringLiteral("Modify")}});
    QString xml = DesignerXml(designer);
    // The saved text is edited rather than the document, because the values are read when the form
    // is opened. The date is matched with a pattern, as its saved value is not known beforehand;
    // the company-form code is saved empty and can be replaced as fixed text.
    xml.replace(QRegularExpression(QStringLiteral("Modified=\"[^\"]*\"")), QStringLiteral("Modified=\"2024-02-01\""));
    xml.replace(QStringLiteral("BusinessType=\"\""), QStringLiteral("BusinessType=\"09\""));
    // Filled: both pages with data.
    xml.replace(QStringLiteral("</Document>"),
                QStringLiteral("<Datas><PageData PageNum=\"1\" PageId=\"1\"/><PageData PageNum=\"2\" PageId=\"2\"/></Datas></Document>"));

    CKvrEditorDoc doc;
    ASSERT_TRUE(doc.OpenXmlDocument(xml, QStringLiteral("t"), false)) << doc.m_strLastError.toStdString();
    CVyxCtrl* modify = doc.m_DesignerPages[0]->m_Controls[0];
    EXPECT_EQ(modify->GetDefault(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(modify->m_lf.lfWeight, 400);
    EXPECT_EQ(doc.m_DesignerPages[0]->m_Controls[1]->GetDefault(), QStringLiteral("Korlátolt felelősségű társaság"));
    EXPECT_TRUE(doc.m_DesignerPages[1]->m_Controls[0]->GetDefault().isEmpty()); // first page only
    ASSERT_EQ(doc.m_DocumentPages.size(), 2u);
    // The defaults are also expected on the document pages, so they must be in the template page
    // before the document page is made from it. Code 09 appears as the name of the company form,
    // not as the number.
    EXPECT_EQ(doc.m_DocumentPages[0]->m_Controls[0]->GetDefault(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(doc.m_DocumentPages[0]->m_Controls[1]->GetDefault(), QStringLiteral("Korlátolt felelősségű társaság"));
}

TEST_F(FormDocModesTest, ChangeRegistrationGetsTheCompanyFormPartOfTheNumber)
{
    CKvrEditorDoc designer;
    designer.m_eFormDocType = kFormChangeRegistration;
    CDocPageSettings* page = AddPage(designer, {{1000, QStringLiteral("Bíróság")}, {1001, QStringLiteral("Forma")}});
    page->m_strGroupType = QStringLiteral("vk:Adatlap");
    auto* court = static_cast<CVyxCtrlEdit*>(page->m_Controls[0]);
    auto* form = static_cast<CVyxCtrlEdit*>(page->m_Controls[1]);
    court->m_strXmlName = QStringLiteral("cgjsz:Cégjegyzékszám");
    court->m_eXmlTagType = kTagHead;
    // The two fields are linked both ways: the head field names 1001 as its next one, and the
    // second field names 1000 as its previous one. Together with the length of 2 set below, this
    // marks the second field as the part that takes the company-form code.
    court->m_idConnectedNext = CKvrNode::ControlId(1001, 0);
    form->m_idConnectedPrev = CKvrNode::ControlId(1000, 0);
    form->m_nTextLength = 2;
    QString xml = DesignerXml(designer);
    // The code in the document is longer than the field. From "10/Ny" the linked field must
    // receive just "10", both as its default and as its value.
    xml.replace(QStringLiteral("BusinessType=\"\""), QStringLiteral("BusinessType=\"10/Ny\""));

    CKvrEditorDoc doc;
    ASSERT_TRUE(doc.OpenXmlDocument(xml, QStringLiteral("t"), false)) << doc.m_strLastError.toStdString();
    CVyxCtrl* part = doc.m_DesignerPages[0]->FindControlByID(1001);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetDefault(), QStringLiteral("10"));
    EXPECT_EQ(part->GetValue(), QStringLiteral("10"));
}

TEST_F(FormDocModesTest, CompanyRegistrationTicksTheCompanyFormAlongTheChain)
{
    CKvrEditorDoc doc;
    CDocPageSettings* page = AddPage(doc, {{1000, QStringLiteral("Cégforma mező")}});
    page->m_Controls[0]->m_strXmlName = QStringLiteral("r1:Cégforma");
    // The codes are chosen so that two boxes carry 09, one inside the chain and one outside it.
    // Only the first box bears the XML name of the company form; the others have names of their
    // own and are reached through their links.
    const char* values[] = {"01", "09", "10", "09"};
    std::vector<CVyxCtrlCheck*> boxes;
    for (std::uint16_t i = 0; i < 4; ++i) {
        auto* box = new CVyxCtrlCheck(nullptr, page, std::uint16_t(1001 + i), -1);
        box->m_strXmlName = i == 0 ? QStringLiteral("r1:CégformaMegnevezés") : QStringLiteral("r1:Más%1").arg(i);
        box->m_strXmlTagValue = QString::fromLatin1(values[i]) + QStringLiteral("  Forma");
        // Each box starts in the state opposite to the one expected on the chain: the 09 box is
        // unticked, 01 and 10 are ticked. The call therefore has to both set and clear ticks. The
        // text after the code, as in "09  Forma", must not disturb the match.
        box->m_bChecked = i != 1;
        page->AddControl(box);
        boxes.push_back(box);
    }
    // A ring of the first three; the fourth box is on no chain and stays as it was.
    for (std::uint16_t i = 0; i < 3; ++i)
        boxes[i]->m_idConnected = CKvrNode::ControlId(std::uint16_t(1001 + (i + 1) % 3), 0);
    CKvrEditorDoc::TickCompanyForm(page, QStringLiteral("09"));
    std::vector<bool> ticks;
    for (CVyxCtrlCheck* box : boxes)
        ticks.push_back(box->m_bChecked);
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, true}));

    // Opening a company-registration template ticks its first box by the document's code.
    CKvrEditorDoc designer;
    designer.m_eFormDocType = kFormCompanyRegistration;
    CDocPageSettings* form = AddPage(designer, {{1000, QStringLiteral("Cégforma mező")}});
    form->m_Controls[0]->m_strXmlName = QStringLiteral("Cégforma");
    form->m_Controls[0]->m_eXmlTagType = kTagHead;
    // Here the box is alone, has no link and holds the bare code. The tick has to come from
    // opening the document, since TickCompanyForm is not called directly in this part.
    auto* box = new CVyxCtrlCheck(nullptr, form, 1001, -1);
    box->m_strXmlName = QStringLiteral("r1:CégformaMegnevezés");
    box->m_strXmlTagValue = QStringLiteral("09");
    form->AddControl(box);
    QString xml = DesignerXml(designer);
    xml.replace(QStringLiteral("BusinessType=\"\""), QStringLiteral("BusinessType=\"09\""));
    CKvrEditorDoc opened;
    ASSERT_TRUE(opened.OpenXmlDocument(xml, QStringLiteral("t"), false)) << opened.m_strLastError.toStdString();
    auto* read = dynamic_cast<CVyxCtrlCheck*>(opened.m_DesignerPages[0]->FindControlByID(1001));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->m_bChecked);
}

// ---------------------------------------------------------------------------------------------
// Schema files

namespace {

// A downloader that serves one body per address and records the calls.
struct FakeSchemaSite
{
    // The key is the full address. An address without an entry makes the download fail, so a test
    // takes the site offline by clearing the map and simulates a wrong answer by storing other
    // bytes.
    std::map<QString, QByteArray> bodies;
    std::vector<QString> asked;
    int calls = 0;

    // The returned callable keeps a pointer to this object, so the site must live as long as the
    // callable may be used. It returns 0 for success and 2 for failure, and the test reads the
    // recorded calls from the same object afterwards.
    SchemaDownloader Downloader()
    {
        return [this](const QString& url, QString& localPath, const QString& folder, int timeout, bool) {
            // Counted before the lookup, so a failed download is a call too. A count of 0
            // therefore means that the downloader was not reached at all.
            ++calls;
            asked.push_back(QStringLiteral("%1 %2").arg(url).arg(timeout));
            // The local name is the part after the last slash, so an address ending in
            // "/cgturlap5.xsd" gives "cgturlap5.xsd" in the folder passed in. The path is set even
            // when the download fails, so only the return value tells whether the file is there.
            localPath = QDir(folder).filePath(url.mid(url.lastIndexOf(u'/') + 1));
            const auto it = bodies.find(url);
            if (it == bodies.end())
                return 2;
            QFile out(localPath);
            if (!out.open(QIODevice::WriteOnly) || out.write(it->second) != it->second.size())
                return 2;
            return 0;
        };
    }
};

} // namespace

TEST_F(FormDocModesTest, SchemaFileNamesAndAddressesByFormAndVersion)
{
    m_services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                            QStringLiteral("https://schema.test/schema/"));
    m_services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("OldBaseAddress"),
                                            QStringLiteral("https://old.test/schema/"));
    struct Case { int type; const char* version; const char* xmlVersion; const char* url; const char* file; };
    // The expected text is the address and the timeout passed to the downloader: 4 for type 7 and
    // 10 for the others. Type 0 at 2.3.4 still uses the old base address, while type 1 at 3.9.0
    // uses the current one. For type 8 the file name changes between 4.3.0 and 4.4.0. Type 4
    // fetches nothing and gets no path.
    const Case cases[] = {
        {0, "2.3.4", "v3", "https://old.test/schema/cegnyomtatvanyv3.xsd 10", "cegnyomtatvanyv3.xsd"},
        {1, "3.9.0", "v3", "https://schema.test/schema/cegnyomtatvanyv3.xsd 10", "cegnyomtatvanyv3.xsd"},
        {2, "4.5.0", "20240101", "https://schema.test/schema/cegnyomtatvany/cegnyomtatvany-20240101.xsd 10",
         "cegnyomtatvany-20240101.xsd"},
        {7, "4.5.0", "5", "https://schema.test/schema/cgturlap5.xsd 4", "cgturlap5.xsd"},
        {8, "4.3.0", "7", "https://schema.test/schema/letesitookirat-7.xsd 10", "letesitookirat-7.xsd"},
        {8, "4.4.0", "20250301", "https://schema.test/schema/szerzodes_minta/szerzodes_minta-20250301.xsd 10",
         "szerzodes_minta-20250301.xsd"},
        {4, "4.5.0", "v6", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Each row gets an empty folder. With a shared one, a file fetched by an earlier row would
        // count as written today and be reused, and the row would not ask the site.
        QTemporaryDir folder;
        FakeSchemaSite site;
        // The site serves the addresses of all rows at once, so a row that asks for the wrong one
        // is not stopped by a failed download; the comparison of the recorded address shows it.
        for (const char* url : {"https://old.test/schema/cegnyomtatvanyv3.xsd", "https://schema.test/schema/cegnyomtatvanyv3.xsd",
                                "https://schema.test/schema/cegnyomtatvany/cegnyomtatvany-20240101.xsd",
                                "https://schema.test/schema/cgturlap5.xsd", "https://schema.test/schema/letesitookirat-7.xsd",
                                "https://schema.test/schema/szerzodes_minta/szerzodes_minta-20250301.xsd",
                                "https://schema.test/schema/cegnyomtatvany/cegnyomtatvany-5.xsd"})
            site.bodies[QString::fromLatin1(url)] = kModesSchema;
        SetSchemaDownloader(site.Downloader());
        CKvrEditorDoc doc;
        doc.m_strSchemaFolder = folder.path();
        doc.m_eFormDocType = c.type;
        doc.m_strVersion = QString::fromLatin1(c.version);
        doc.m_strXmlVersion = QString::fromLatin1(c.xmlVersion);
        doc.SettleSchemaFiles(false);
        // Fatal on purpose: the next check takes the last element of the list, which must not be
        // empty when an address is expected. Only the last request is compared, so a row may have
        // asked for another schema before it.
        ASSERT_FALSE(site.asked.empty() && *c.url);
        if (*c.url)
            EXPECT_EQ(site.asked.back(), QString::fromLatin1(c.url));
        else
            EXPECT_TRUE(site.asked.empty());
        EXPECT_EQ(doc.m_strSchemaPath, *c.file ? QDir(folder.path()).filePath(QString::fromLatin1(c.file)) : QString());
    }
}

TEST_F(FormDocModesTest, PaymentOrdersUseTheSchemaOfTheFolder)
{
    ASSERT_TRUE(ModesWrite(Path(QStringLiteral("kerelem.xsd")), kModesSchema));
    struct Case { const char* docType; const char* schema; };
    // The schema file is in the folder for all three rows, yet only the payment order takes it.
    // The other two must end with an empty path, so the mere presence of the file is not enough.
    const Case cases[] = {{"FizetésiMeghagyásXml", "kerelem.xsd"}, {"VégrehajtásXml", ""}, {"Egyéb", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docType);
        CKvrEditorDoc doc;
        doc.m_strSchemaFolder = m_dir.path();
        const QString xml = QStringLiteral("<Document Version=\"4.5.0\" DocType=\"%1\"><Templates/></Document>")
                                .arg(QString::fromUtf8(c.docType));
        ASSERT_TRUE(doc.OpenXmlDocument(xml, QStringLiteral("t"), false));
        EXPECT_EQ(doc.m_strSchemaPath, *c.schema ? Path(QString::fromLatin1(c.schema)) : QString());
    }
}

TEST_F(FormDocModesTest, SchemaFileReuseBackupAndRepair)
{
    m_services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                            QStringLiteral("https://schema.test/schema/"));
    const QString url = QStringLiteral("https://schema.test/schema/letesitookirat-7.xsd");
    const QString file = Path(QStringLiteral("xsd/letesitookirat-7.xsd"));
    const QString bak = file + QStringLiteral(".bak");
    const QByteArray old = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><!-- old --></xs:schema>";
    FakeSchemaSite site;
    SetSchemaDownloader(site.Downloader());
    // Builds a new document for each call, so nothing is carried over in memory: what the next
    // call finds is only what the previous one left in the folder. The result is the schema path
    // the document settled on, empty when it has none.
    auto settle = [&](bool interactive) {
        CKvrEditorDoc doc;
        doc.m_strSchemaFolder = Path(QStringLiteral("xsd"));
        doc.m_eFormDocType = kFormFoundingDeed;
        doc.m_strVersion = QStringLiteral("4.3.0");
        doc.m_strXmlVersion = QStringLiteral("7");
        doc.SettleSchemaFiles(interactive);
        return doc.m_strSchemaPath;
    };
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("xsd"))));

    // Written today: reused, nothing fetched.
    ASSERT_TRUE(ModesWrite(file, old));
    EXPECT_EQ(settle(true), file);
    EXPECT_EQ(site.calls, 0);

    // Older and the download fails: the old file is put back (no ".bak" left), the message shown.
    ModesSetAge(file, 2);
    // A backup left from earlier stands in the way of moving the file aside. It must be replaced
    // by the current file, and the restored content checked below must be the "old" schema and not
    // this leftover.
    ASSERT_TRUE(ModesWrite(bak, "stale backup"));
    EXPECT_EQ(settle(true), file);
    EXPECT_EQ(site.calls, 1);
    EXPECT_EQ(ModesRead(file), old);
    EXPECT_FALSE(QFileInfo::exists(bak));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].content,
              QStringLiteral("Nem sikerült a séma letöltése, a kitöltésnél ez hibát okozhat!"));

    // A page that is no schema (an error page of the site) counts as a failed download.
    site.bodies[url] = "<html><body>404</body></html>";
    EXPECT_EQ(settle(false), file);
    EXPECT_EQ(ModesRead(file), old);
    EXPECT_EQ(m_services.MessageBoxes().size(), 1u); // not interactive: nothing shown

    // A good download replaces it; the old copy waits as ".bak".
    site.bodies[url] = kModesSchema;
    EXPECT_EQ(settle(false), file);
    EXPECT_EQ(ModesRead(file), kModesSchema);
    EXPECT_EQ(ModesRead(bak), old);

    // No file and no download: no schema path.
    QFile::remove(file);
    site.bodies.clear();
    EXPECT_EQ(settle(false), QString());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(FormDocModesTest, SchemaAddressesAndContentAreChecked)
{
    struct Case { const char* url; bool allowed; };
    // The refused rows each break one rule: plain HTTP, FTP, a user name in the address, a query,
    // a fragment, a way up out of the folder, the same with encoded slashes, another file ending,
    // and no host. The first row shows that subfolders and a dated name are allowed.
    const Case cases[] = {
        {"https://schema.test/schema/cegnyomtatvany/cegnyomtatvany-20240101.xsd", true},
        {"http://schema.test/schema/a.xsd", false},
        {"ftp://schema.test/schema/a.xsd", false},
        {"https://user:pw@schema.test/schema/a.xsd", false},
        {"https://schema.test/schema/a.xsd?x=1", false},
        {"https://schema.test/schema/a.xsd#f", false},
        {"https://schema.test/schema/../../etc/a.xsd", false},
        {"https://schema.test/schema/a%2F..%2Fb.xsd", false},
        {"https://schema.test/schema/a.html", false},
        {"https:///schema/a.xsd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsAllowedSchemaAddress(QString::fromLatin1(c.url)), c.allowed);
    }

    // A plain-HTTP base address in the settings fetches nothing; the old file stays.
    m_services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                            QStringLiteral("http://schema.test/schema/"));
    // The site would serve this file, so the empty path cannot be blamed on a failed download. The
    // call count of 0 shows that the address is refused before the downloader is asked.
    FakeSchemaSite site;
    site.bodies[QStringLiteral("http://schema.test/schema/cgturlap5.xsd")] = kModesSchema;
    SetSchemaDownloader(site.Downloader());
    CKvrEditorDoc doc;
    doc.m_strSchemaFolder = m_dir.path();
    doc.m_eFormDocType = kFormCompanyLegality;
    doc.m_strVersion = QStringLiteral("4.5.0");
    doc.m_strXmlVersion = QStringLiteral("5");
    doc.SettleSchemaFiles(false);
    EXPECT_EQ(site.calls, 0);
    EXPECT_TRUE(doc.m_strSchemaPath.isEmpty());

    // One file is rewritten for the three cases: well-formed XML with another root, a schema root
    // that is not even closed, and plain text. The second passes, so the check does not demand a
    // complete document.
    const QString notSchema = Path(QStringLiteral("n.xsd"));
    ASSERT_TRUE(ModesWrite(notSchema, "<root/>"));
    EXPECT_FALSE(IsSchemaFileContent(notSchema));
    ASSERT_TRUE(ModesWrite(notSchema, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"));
    EXPECT_TRUE(IsSchemaFileContent(notSchema)); // the root is enough
    ASSERT_TRUE(ModesWrite(notSchema, "garbage"));
    EXPECT_FALSE(IsSchemaFileContent(notSchema));
}

// ---------------------------------------------------------------------------------------------
// The document server ("-d") and the reader

namespace {

// The Document XML of a one-page designer document of the form type whose page holds Edit
// controls (a head when head is set), with the root attributes replaced as given.
QString ModesFormXml(int type, bool head, const std::vector<std::pair<QString, QString>>& attributes)
{
    CKvrEditorDoc designer;
    designer.m_eFormDocType = type;
    auto* page = new CDocPageSettings(0, &designer, designer.NewBackgrounds());
    designer.m_DesignerPages.push_back(page);
    auto* edit = new CVyxCtrlEdit(nullptr, page, 1000, -1);
    edit->SetName(QStringLiteral("Név"));
    // Whether a head exists decides how the reader sees the form: in the cases below, the
    // company-registration forms built without one are taken as legacy by the plain program, and
    // the one built with it is not.
    if (head) {
        edit->m_strXmlName = QStringLiteral("Fej");
        edit->m_eXmlTagType = kTagHead;
    }
    page->AddControl(edit);
    // The earlier flag is restored, not simply set to false, so the function can be called in
    // either mode.
    const bool designerMode = g_bDesignerMode;
    g_bDesignerMode = true;
    QString xml = designer.BuildDocumentXml();
    g_bDesignerMode = designerMode;
    // The pattern starts with a space, so replacing "Version" leaves "OrigVersion" alone, where
    // the name follows other letters. An attribute that is not in the text is not added: only
    // existing ones get the new value.
    for (const auto& [name, value] : attributes)
        xml.replace(QRegularExpression(QStringLiteral(" %1=\"[^\"]*\"").arg(name)),
                    QStringLiteral(" %1=\"%2\"").arg(name, value));
    return xml;
}

// A change-registration template whose registration number continues in a two-character field.
QString ModesChangeRegistrationXml()
{
    CKvrEditorDoc designer;
    designer.m_eFormDocType = kFormChangeRegistration;
    auto* page = new CDocPageSettings(0, &designer, designer.NewBackgrounds());
    designer.m_DesignerPages.push_back(page);
    page->m_strGroupType = QStringLiteral("vk:Adatlap");
    auto* court = new CVyxCtrlEdit(nullptr, page, 1000, -1);
    auto* form = new CVyxCtrlEdit(nullptr, page, 1001, -1);
    page->AddControl(court);
    page->AddControl(form);
    court->m_strXmlName = QStringLiteral("cgjsz:Cégjegyzékszám");
    court->m_eXmlTagType = kTagHead;
    court->m_idConnectedNext = CKvrNode::ControlId(1001, 0);
    form->m_idConnectedPrev = CKvrNode::ControlId(1000, 0);
    form->m_nTextLength = 2;
    g_bDesignerMode = true;
    QString xml = designer.BuildDocumentXml();
    g_bDesignerMode = false;
    return xml.replace(QStringLiteral("BusinessType=\"\""), QStringLiteral("BusinessType=\"10/Ny\""));
}

} // namespace

// The reader with and without the document server, opened with a view: the question or message
// shown, whether the form opens and how (read-only, legacy, form type, editable data, the
// company-form part of a change registration's number) and whether a schema was fetched or an
// older copy moved aside.
TEST_F(FormDocModesTest, DocumentServerReaderClauses)
{
    m_services.Profile().WriteProfileString(QStringLiteral("Schema"), QStringLiteral("BaseAddress"),
                                            QStringLiteral("https://schema.test/schema/"));
    const bool oldServer = theConfig.m_bDocumentServerMode;
    // Restores the server mode when the test ends in any way, including the early return of a
    // failed ASSERT. The fixture's TearDown does not reset this setting.
    struct ServerReset
    {
        bool value;
        ~ServerReset() { theConfig.m_bDocumentServerMode = value; }
    } reset{oldServer};

    // The text carries its own closing Document tag because it replaces that tag in the template.
    // The field is saved with EnEdit="1", so a field that ends up closed to input was closed by
    // the reader and not by the data.
    const QString legacyData = QStringLiteral("<Datas><PageData PageNum=\"1\" PageId=\"1\"><ControlData Type=\"Edit\" ID=\"1000\" EnEdit=\"1\"/></PageData></Datas></Document>");
    const QString legacy = ModesFormXml(kFormCompanyRegistration, false, {}).replace(QStringLiteral("</Document>"), legacyData);
    const QString legacyTemplate = ModesFormXml(kFormCompanyRegistration, false, {});
    const QString newer = ModesFormXml(kFormUnknown, false, {{QStringLiteral("Version"), QStringLiteral("9.9.9")}});
    const QString oldGeneration = ModesFormXml(10, false, {{QStringLiteral("Version"), QStringLiteral("4.4.0")}});
    const QString beforeProcedure = ModesFormXml(kFormCompanyRegistration, true,
                                                 {{QStringLiteral("Version"), QStringLiteral("4.4.0")},
                                                  {QStringLiteral("OrigVersion"), QStringLiteral("1.1.4")}});
    const QString changeRegistration = ModesChangeRegistrationXml();

    const QString legacyQuestion = QStringLiteral("Az adatfájl régi verziójú vagy hibás, ezért azt csak megnézni és nyomtatni lehet, szerkeszteni nem!");
    const QString legacyNotice = QStringLiteral("Régi verziójú vagy hibás sablonfájl");
    const QString newerNotice = QStringLiteral("Újabb verziójú sablonfájl");
    const QString newerRefusal = QStringLiteral("A sablon beolvasásához a program újabb verziója szükséges!");
    const QString outdated = QStringLiteral("Az Ön által megnyitni kívánt nyomtatvány már NEM hatályos");
    const QString procedure = QStringLiteral("A dokumentum a hatályos jogszabályok alapján az elektronikus eljárásban nem használható fel!");

    // The xml member is a reference to one of the strings built above, which live until the end of
    // the test, so several rows share one text.
    struct Case
    {
        const char* what;
        const QString& xml;
        bool designer;
        bool server;
        QString shown;  // the main instruction's start; empty: no message at all
        bool opens;
        bool readOnly;
        bool legacy;
        int type;
        int editable;   // the read data's field takes input: 1 or 0; -1 when no data is read
        const char* stamped; // the company-form part's default; null when the form has none
        bool fetched;
    };
    // Most forms come in pairs, without and with the server mode. The newer form is refused by the
    // plain program but opens read-only on the server, and type 10 turns into 9 only without it.
    // The legacy form becomes an editable, ordinary one on the server, except in the designer,
    // where the question and the legacy mark remain. No server row fetches a schema.
    const Case cases[] = {
        {"legacy form", legacy, false, false, legacyQuestion, true, true, true, 0, 0, nullptr, true},
        {"legacy form, -d", legacy, false, true, legacyNotice, true, false, false, 0, 1, nullptr, false},
        {"legacy template, designer, -d", legacyTemplate, true, true, legacyQuestion, true, false, true, 0, -1, nullptr, false},
        {"newer form", newer, false, false, newerRefusal, false, false, false, 9, -1, nullptr, false},
        {"newer form, -d", newer, false, true, newerNotice, true, true, false, 9, -1, nullptr, false},
        {"newer form, designer, -d", newer, true, true, newerNotice, true, true, false, 9, -1, nullptr, false},
        {"old type 10", oldGeneration, false, false, outdated, true, true, false, 9, -1, nullptr, false},
        {"old type 10, -d", oldGeneration, false, true, {}, true, false, false, 10, -1, nullptr, false},
        {"before the electronic procedure", beforeProcedure, false, false, procedure, true, true, false, 0, -1, nullptr, true},
        {"before the electronic procedure, -d", beforeProcedure, false, true, {}, true, false, false, 0, -1, nullptr, false},
        {"change registration, designer", changeRegistration, true, false, {}, true, false, false, 1, -1, "10", true},
        {"change registration, designer, -d", changeRegistration, true, true, {}, true, false, false, 1, -1, "", false},
    };
    // Both files are put into the folder, two days old, and both can be downloaded. A schema step
    // that runs must therefore fetch one and leave a ".bak" beside it; one that does not run
    // leaves both files byte for byte as they were.
    const QStringList staleNames = {QStringLiteral("cegnyomtatvany-20240101.xsd"), QStringLiteral("cegnyomtatvany-20081230.xsd")};
    const QByteArray stale = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><!-- old --></xs:schema>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theConfig.m_bDocumentServerMode = c.server;
        g_bDesignerMode = c.designer;
        m_services.ClearMessageBoxes();
        QTemporaryDir folder;
        FakeSchemaSite site;
        for (const QString& name : staleNames) {
            site.bodies[QStringLiteral("https://schema.test/schema/cegnyomtatvany/") + name] = kModesSchema;
            ASSERT_TRUE(ModesWrite(QDir(folder.path()).filePath(name), stale));
            ModesSetAge(QDir(folder.path()).filePath(name), 2);
        }
        SetSchemaDownloader(site.Downloader());

        CKvrEditorDoc doc;
        doc.m_strSchemaFolder = folder.path();
        EXPECT_EQ(doc.OpenXmlDocument(c.xml, QStringLiteral("t"), true), c.opens) << doc.m_strLastError.toStdString();
        const std::vector<platform::TaskDialogParams> boxes = m_services.MessageBoxes();
        QStringList shown;
        for (const auto& box : boxes)
            shown << box.mainInstruction;
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        } else {
            // Fatal because the lines below read the first box. Exactly one message is allowed: a
            // form that meets two conditions at once must not ask twice.
            ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
            EXPECT_TRUE(shown.front().startsWith(c.shown)) << shown.front().toStdString();
            const platform::TaskDialogParams& box = boxes.front();
            // The error icon goes with the refusal of a newer form and with the outdated form; the
            // legacy question, the two server notices and the electronic-procedure message use the
            // warning icon.
            EXPECT_EQ(box.icon, c.shown == newerRefusal || c.shown == outdated ? platform::TD_ERROR_ICON
                                                                                : platform::TD_WARNING_ICON);
            if (c.shown == legacyNotice || c.shown == newerNotice)
                EXPECT_EQ(box.commonButtons, platform::TDCBF_OK_BUTTON);
            if (c.shown == newerNotice)
                EXPECT_TRUE(box.content.contains(QStringLiteral("csak megnézni és nyomtatni"))) << box.content.toStdString();
        }
        EXPECT_EQ(site.calls > 0, c.fetched);
        for (const QString& name : staleNames) {
            const QString path = QDir(folder.path()).filePath(name);
            // c.fetched is tested first, so the list of requests is not read in rows where it is
            // expected to be empty. In the other rows only the file asked for last may have a
            // backup, and the second one must not.
            EXPECT_EQ(QFileInfo::exists(path + QStringLiteral(".bak")), c.fetched && site.asked.back().contains(name));
            if (!c.fetched) {
                EXPECT_EQ(ModesRead(path), stale);
            }
        }
        // The path stays empty on the server although usable schema files are lying in the folder:
        // the mode skips the schema altogether and not just the download.
        if (c.server) {
            EXPECT_TRUE(doc.m_strSchemaPath.isEmpty());
        }
        // A refused form is not examined further; the type and flags given in its row are not
        // compared.
        if (!c.opens)
            continue;
        EXPECT_EQ(doc.m_bReadOnly, c.readOnly);
        EXPECT_EQ(doc.m_bLegacy, c.legacy);
        EXPECT_EQ(doc.m_eFormDocType, c.type);
        if (c.editable >= 0) {
            ASSERT_FALSE(doc.m_DocumentPages.empty());
            CVyxCtrl* field = doc.m_DocumentPages.front()->FindControlByID(1000);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->m_bEnEdit, c.editable == 1);
        }
        // Null and empty mean different things here: null skips the check because the form has no
        // such field, while "" demands that the field exists and was left without a code, as on
        // the server.
        if (c.stamped) {
            CVyxCtrl* part = doc.m_DesignerPages.front()->FindControlByID(1001);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->GetDefault(), QString::fromLatin1(c.stamped));
            EXPECT_EQ(part->GetValue(), QString::fromLatin1(c.stamped));
        }
    }
    g_bDesignerMode = false;
}

// A form newer than the program, opened on the document server, is never written over: while it
// is filled in no change makes it modified (in the designer an edit is marked, so that closing
// asks), and Mentés is off in both modes and writes nothing.
TEST_F(FormDocModesTest, DocumentServerKeepsNewerFormsAsTheyAre)
{
    const bool oldServer = theConfig.m_bDocumentServerMode;
    theConfig.m_bDocumentServerMode = true;
    const QString path = Path(QStringLiteral("Újabb.vyx"));
    // These bytes are not a form at all, so any save, even of an unchanged document, would alter
    // them and be noticed.
    const QByteArray bytes = "unchanged";
    ASSERT_TRUE(ModesWrite(path, bytes));
    const QString xml = ModesFormXml(kFormUnknown, false, {{QStringLiteral("Version"), QStringLiteral("9.9.9")}});
    for (bool designer : {false, true}) {
        SCOPED_TRACE(designer);
        g_bDesignerMode = designer;
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenXmlDocument(xml, QStringLiteral("t"), true));
        doc.SetPathName(path, false);
        doc.SetModifiedFlag(true);
        // The same call has a different effect in the two modes: the flag is refused while filling
        // and taken in the designer. The save command stays off in both, so in the designer a
        // modified document alone does not enable it.
        EXPECT_EQ(doc.IsModified(), designer);
        EXPECT_FALSE(doc.IsCommandEnabled(CKvrEditorDoc::kCmdFileSave, {true, false}));
        // The save is called directly, past the disabled command, so the handler itself has to
        // refuse. The version checked afterwards must still be 9.9.9, not replaced by the
        // program's own.
        doc.OnFileSave();
        EXPECT_EQ(ModesRead(path), bytes);
        EXPECT_EQ(doc.m_strVersion, QStringLiteral("9.9.9"));
    }
    g_bDesignerMode = false;
    theConfig.m_bDocumentServerMode = oldServer;
}

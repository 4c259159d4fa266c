// Form documents as a whole: the node root and its sections, supplement pages ticked in and out,
// the reset from the template pages, the page bar, and the save commands with their folder rules.

#include "companydata/FilingSectionCodes.h"
#include "core/Folders.h"
#include "document/DocNodeRoot.h"
#include "document/DocSaving.h"
#include "document/FormDocShell.h"
#include "document/FormDocTypes.h"
#include "document/PageBar.h"
#include "tests/pages/PageTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <deque>

namespace {

using pagetest::CDocFixture;

// A shell whose save dialog answers from a script and which records captions and bar pages.
class CScriptedShell : public IFormDocShell
{
public:
    // Each request is recorded before the script is looked at, so dialogs also grows when the
    // answer is a cancel. An empty script gives an empty string, which DoSave takes as a cancelled
    // dialog.
    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposed,
                            const QString& filter) override
    {
        dialogs.push_back({title, folder, proposed, filter});
        if (answers.empty())
            return {};
        // One answer is used up per dialog, from the front. A save that shows the dialog twice
        // needs two entries, or its second dialog counts as cancelled.
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool IsOwnDocumentsMode() const override { return ownMode; }
    QString DocumentFolderRoot(int origin) const override
    {
        // The shell knows two roots. For other origins, such as DOCORIGIN_SYSTEM, the result is an
        // empty string, meaning no folder belongs to that origin.
        return origin == DOCORIGIN_COMMON ? common : origin == DOCORIGIN_PRIVATE ? own : QString();
    }
    void SetMainCaption(const QString& text) override { captions.push_back(text); }
    // A fixed value, so that a test can tell a newly assigned document identifier from the one it
    // set before.
    QString CreateGuidString() const override { return QStringLiteral("0000-guid"); }
    QString ProfileFolder() const override { return profile; }

    // The arguments of one GetSaveFileName call. The fields stand in parameter order because
    // push_back fills them by position.
    struct Dialog
    {
        QString title, folder, proposed, filter;
    };
    std::deque<QString> answers;
    std::vector<Dialog> dialogs;
    QStringList captions;
    // Changes the folder question of OnFileSaveAs: three buttons while true, two while false, with
    // another name for the own folder.
    bool ownMode = true;
    QString common, own, profile;
};

// Binds the document of CDocFixture to a scripted shell and a temporary folder. The tests build
// template pages, reset the document so that its live pages are made from them, and then look at
// pages, bar, message boxes and files.
class FormDocsTest : public CDocFixture
{
protected:
    // The base runs first because it provides m_doc, which is used below. The profile folder gets
    // a path but is not created, so a test that needs something inside it has to make it.
    void SetUp() override
    {
        CDocFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_shell.common = m_dir.filePath(QStringLiteral("kozos"));
        m_shell.own = m_dir.filePath(QStringLiteral("sajat"));
        m_shell.profile = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(m_shell.common);
        QDir().mkpath(m_shell.own);
        m_previousShell = SetFormDocShell(&m_shell);
        // The provider is a process-wide hook that captures this fixture, so TearDown has to take
        // it out before the fixture goes away.
        SetOpenFileRootProvider([this](int kind) { return m_shell.DocumentFolderRoot(kind); });
        // A starting value. Tests that depend on the version overwrite it, for example with
        // "1.1.2" for the older page bar.
        m_doc->m_strVersion = QStringLiteral("4.5.0");
    }
    // The base is torn down while the shell and the folder provider are still installed. After
    // that both hooks are put back, so that no later test reaches into this fixture's members.
    void TearDown() override
    {
        CDocFixture::TearDown();
        SetOpenFileRootProvider(nullptr);
        SetFormDocShell(m_previousShell);
    }

    // Adds a check box to a template page. The next parameter lists page names separated by '|'.
    // An empty headName suits forms without filing XML; on forms with filing XML such a box is
    // passed over.
    CVyxCtrlCheck* Box(CDocPageSettings* page, std::uint16_t id, int headType, const QString& next,
                       const QString& headName = {})
    {
        auto* box = Make<CVyxCtrlCheck>(page, id);
        box->m_eHeadType = headType;
        box->m_strNextPageIds = next;
        box->m_strXmlHeadName = headName;
        return box;
    }
    // Reads the live pages of the document, not the templates made with TemplatePage, so the
    // result shows what a reset, an insertion or a removal left behind.
    std::vector<QString> DocumentPageNames() const
    {
        std::vector<QString> names;
        for (const CDocPageSettings* page : m_doc->m_DocumentPages)
            names.push_back(page->m_strPageName);
        return names;
    }
    // The page index must be in range and the id must belong to a check box, since neither the
    // lookup nor the cast is checked. Indexes shift when pages are inserted or removed, so a box
    // on an inserted page is looked up again after each change.
    CVyxCtrlCheck* DocBox(int pageIndex, std::uint16_t id) const
    {
        return static_cast<CVyxCtrlCheck*>(m_doc->m_DocumentPages[size_t(pageIndex)]->FindControlByID(id));
    }
    // A document without a bar gives an empty list: the loop condition tests the bar before it
    // asks for the button count.
    std::vector<QString> BarLabels() const
    {
        std::vector<QString> labels;
        for (int i = 0; m_doc->PageBar() && i < m_doc->PageBar()->GetButtonCount(); ++i)
            labels.push_back(m_doc->PageBar()->GetButton(i)->label);
        return labels;
    }

    // Deleted from the disk with its whole content when the fixture is destroyed, so files saved
    // by a test need no clean-up of their own.
    QTemporaryDir m_dir;
    CScriptedShell m_shell;
    IFormDocShell* m_previousShell = nullptr;
};

// Joins a list with commas so that order and count are compared in one string, such as
// "Főlap,Zárólap". Names that contain a comma themselves could not be told apart.
QString Names(const std::vector<QString>& names)
{
    QStringList list(names.begin(), names.end());
    return list.join(u',');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Node root

TEST_F(FormDocsTest, RootNameAndNamespacesByFormTypeAndVersion)
{
    // Two short, different bases make it visible which one a row uses: type 1 at version 2.3.5
    // takes "B/", type 2 at 2.3.4 takes "O/". The bases are global, so the end of the test sets
    // them again.
    SetFilingSchemaBases(QStringLiteral("B/"), QStringLiteral("O/"));
    // One form type and version with the expected root. A null nsName skips the namespace checks,
    // and a null firstChild skips the child check.
    struct Case
    {
        int type;
        const char* version;
        const char* xmlVersion;
        const char* root;
        const char* order;          // attribute names in the order set
        const char* nsName;
        const char* nsValue;
        const char* location;
        const char* firstChild;
    };
    // The two rows of type 8 differ in how the date is used. At 4.3.0 the namespace keeps 20240101
    // while the .xsd name follows the XML version 20250301; at 4.4.0 both follow the XML version.
    const Case cases[] = {
        {0, "4.5.0", "20240101", "ny:Nyomtatvány", "xmlns:ny,xmlns:xsi,xsi:schemaLocation,xmlns:afa,xmlns:lo", "xmlns:ny",
         "B/cegnyomtatvany/cegnyomtatvany-20240101#",
         "B/cegnyomtatvany/cegnyomtatvany-20240101# B/cegnyomtatvany/cegnyomtatvany-20240101.xsd",
         "ck:CégbejegyzésiKérelem"},
        {1, "2.3.5", "v3", "Nyomtatvány", "xmlns,xmlns:xsi,xsi:schemaLocation", "xmlns", "B/cegnyomtatvanyv3#",
         "B/cegnyomtatvanyv3# B/cegnyomtatvanyv3.xsd", nullptr},
        {2, "2.3.4", "v2", "Nyomtatvány", "xmlns,xmlns:xsi,xsi:schemaLocation", "xmlns", "O/cegnyomtatvanyv2#",
         "O/cegnyomtatvanyv2# O/cegnyomtatvanyv2.xsd", nullptr},
        {8, "4.3.0", "20250301", "lo:LétesítőOkirat", "xmlns:xsi,xmlns:lo,xmlns:ny,xmlns:afa,xsi:schemaLocation", "xmlns:lo",
         "B/letesitookirat-20240101#", "B/letesitookirat-20240101# B/letesitookirat-20250301.xsd",
         "NyomtatványkitöltőAdatok"},
        {8, "4.4.0", "20250301", "lo:LétesítőOkirat", "xmlns:xsi,xmlns:lo,xmlns:ny,xmlns:afa,xsi:schemaLocation", "xmlns:lo",
         "B/szerzodes_minta/szerzodes_minta-20250301#",
         "B/szerzodes_minta/szerzodes_minta-20250301# B/szerzodes_minta/szerzodes_minta-20250301.xsd", nullptr},
        {7, "3.0.0", "1", "cgt:Nyomtatvány", "xmlns:cgt,xmlns:cg,xmlns:xsi,xsi:schemaLocation", "xmlns:cg",
         "B/cegnyomtatvany1#", "B/cgturlap1# B/cgturlap1.xsd", "cgt:Kérelem"},
        {4, "4.3.0", "1", "root", "", nullptr, nullptr, nullptr, nullptr},
        {9, "4.3.0", "1", "régi", "", nullptr, nullptr, nullptr, nullptr},
    };
    // All rows run on the same document, so LoadNodeStruct has to replace the attributes of the
    // row before. The row of type 4 expects an empty order straight after a row that set four
    // names.
    for (const Case& c : cases) {
        // Root names repeat between rows, so the version is added to tell them apart in a failure
        // message.
        SCOPED_TRACE(std::string(c.root) + " " + c.version);
        m_doc->m_eFormDocType = c.type;
        m_doc->m_strVersion = QString::fromLatin1(c.version);
        m_doc->m_strXmlVersion = QString::fromLatin1(c.xmlVersion);
        m_doc->m_strBusinessType = QStringLiteral("1");
        // A known old name. The row of type 9 expects it back, which shows that LoadNodeStruct
        // leaves the root name alone for that type.
        m_doc->m_strXmlName = QStringLiteral("régi");
        // An import that would overwrite the root's own declaration is dropped; others follow.
        m_doc->m_SchemaImports = {{QStringLiteral("urn:x"), QStringLiteral("ny")},
                                  {QStringLiteral("urn:afa"), QStringLiteral("afa")},
                                  {QStringLiteral("urn:y"), QStringLiteral("lo")}};
        // In the first row the import for "ny" meets the root's own declaration and drops out, so
        // "afa" and "lo" end the order. In the type 8 rows "lo" is the root's own, so there "ny"
        // and "afa" are added. The unprefixed roots take none of the three.
        m_doc->LoadNodeStruct();
        EXPECT_EQ(m_doc->m_strXmlName, QString::fromUtf8(c.root));
        EXPECT_EQ(Names(m_doc->m_RootAttributeOrder), QString::fromLatin1(c.order));
        if (c.nsName) {
            // The index operator creates a missing entry with an empty value, so an absent
            // attribute shows up here as a failed comparison and not as an exception.
            EXPECT_EQ(m_doc->m_Attributes[QString::fromLatin1(c.nsName)], QString::fromLatin1(c.nsValue));
            EXPECT_EQ(m_doc->m_Attributes[QStringLiteral("xsi:schemaLocation")], QString::fromLatin1(c.location));
            EXPECT_EQ(m_doc->m_Attributes[QStringLiteral("xmlns:xsi")],
                      QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        }
        if (c.firstChild) {
            ASSERT_FALSE(m_doc->m_Children.empty());
            EXPECT_EQ(m_doc->m_Children[0]->m_strXmlName, QString::fromUtf8(c.firstChild));
        }
    }
    // The company request carries the company form and its three sections.
    m_doc->m_eFormDocType = 0;
    // The loop left the values of its last row behind, so type, version and business type are set
    // again before the call.
    m_doc->m_strVersion = QStringLiteral("4.5.0");
    m_doc->m_strBusinessType = QStringLiteral("09");
    m_doc->LoadNodeStruct();
    ASSERT_EQ(m_doc->m_Children.size(), 1u);
    const CKvrNode* request = m_doc->m_Children[0];
    // The business type arrives in the attribute as it was set, with its leading zero. The at call
    // throws if the attribute is missing, because the node is const here.
    EXPECT_EQ(request->m_Attributes.at(QStringLiteral("Cégforma")), QStringLiteral("09"));
    ASSERT_EQ(request->m_Children.size(), 3u);
    EXPECT_EQ(request->m_Children[2]->m_strXmlName, QStringLiteral("ck:CégformátólFüggőAdatok"));
    // The bases hold for the whole process. Without this call, tests that run later would get "B/"
    // and "O/" in their namespaces.
    SetFilingSchemaBases(QStringLiteral("https://schema.e-cegjegyzek.hu/schema/"),
                         QStringLiteral("http://www.e-cegjegyzek.hu/schema/"));
}

TEST_F(FormDocsTest, DeedSectionsFollowTheBusinessType)
{
    // The section codes run from 0 to 33. The first code past the end gives an empty name, not an
    // error.
    EXPECT_EQ(GetLoGroupName(0), QStringLiteral("ÁltalánosAdatok"));
    EXPECT_EQ(GetLoGroupName(33), QStringLiteral("Ellenjegyzés"));
    EXPECT_EQ(GetLoGroupName(34), QString());
    EXPECT_EQ(GetNkGroupName(1), QStringLiteral("nk:Névfoglalások"));

    m_doc->m_eFormDocType = kFormFoundingDeed;
    // The codes list the sections expected below the body, in document order. GetLoGroupName turns
    // each one into the node name to compare.
    struct Case
    {
        const char* businessType;
        const char* body;
        std::vector<int> codes;
    };
    // The business type picks the body node as well as its sections: "9" gives 12 of them, "5"
    // gives 15. Codes such as 0, 22 and 33 are in both lists, while 7 and 8 belong to "5" here.
    const Case cases[] = {
        {"9", "EszVégrehajtóiIrodaAlapítóOkirat", {0, 3, 9, 13, 22, 25, 27, 29, 30, 31, 32, 33}},
        {"5", "EszZrtAlapszabály", {0, 7, 8, 10, 14, 16, 22, 25, 27, 28, 29, 30, 31, 32, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.businessType);
        m_doc->m_strBusinessType = QString::fromLatin1(c.businessType);
        m_doc->LoadNodeStruct();
        // The first child is the header and the second the body. The assertion also guards the
        // index 1 used below.
        ASSERT_EQ(m_doc->m_Children.size(), 2u);
        EXPECT_EQ(m_doc->m_Children[0]->m_Children.size(), 4u); // the header's four children
        const CKvrNode* body = m_doc->m_Children[1];
        EXPECT_EQ(body->m_strXmlName, QString::fromUtf8(c.body));
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(body->m_Children.size(), c.codes.size());
        for (size_t i = 0; i < c.codes.size(); ++i) {
            QString name = GetLoGroupName(c.codes[i]);
            name.remove(u'#'); // "#Részvény" and "#EgyüttesKépviselet" give nodes without "#"
            EXPECT_EQ(body->m_Children[i]->m_strXmlName, name);
        }
        EXPECT_TRUE(m_doc->FilingXmlRefusal().isEmpty());
    }
    EXPECT_EQ(FoundingDeedTypeLabel(QStringLiteral("1")), QStringLiteral("Korlátolt felelősségű társaság"));

    // An unknown business type: no body, no page attached, and the filing XML is refused.
    auto* page = NewPage(1);
    // This group is section code 0, which both business types above carry. The page would find a
    // place if a body were built, so its null parent below comes from the unknown type alone.
    page->m_strGroupType = QStringLiteral("ÁltalánosAdatok");
    // The values cover an unset type, the numbers just below and just above the known range, and
    // text that is no number.
    for (const char* unknown : {"", "0", "10", "x"}) {
        m_doc->m_strBusinessType = QString::fromLatin1(unknown);
        m_doc->LoadNodeStruct();
        ASSERT_EQ(m_doc->m_Children.size(), 1u) << unknown;
        EXPECT_EQ(page->m_pParent, nullptr);
        // The refusal text is the signal: empty means the filing XML may be made, as for the known
        // types above, and any text means it is refused.
        EXPECT_FALSE(m_doc->FilingXmlRefusal().isEmpty());
    }
}

TEST_F(FormDocsTest, PagesHangBelowTheirSectionsInOnePass)
{
    m_doc->m_eFormDocType = kFormCompanyRegistration;
    // An empty group keeps a page in the section the cursor stands on. Pages 0 to 2 therefore fall
    // into "ck:Adatlap", and page 3 moves the cursor past the general section, which stays empty.
    // Page 5 has an empty group too, but comes after the cursor has stopped.
    const char* groups[] = {"", "ck:Adatlap", "", "ck:CégformátólFüggőAdatok", "ismeretlen", ""};
    std::vector<CDocPageSettings*> pages;
    for (std::uint16_t i = 0; i < 6; ++i) {
        pages.push_back(NewPage(i));
        pages.back()->m_strGroupType = QString::fromUtf8(groups[i]);
    }
    // The second round checks that a repeated LoadNodeStruct starts afresh. If the pages were
    // added to what the first round left, the children lists would hold them twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_doc->LoadNodeStruct();
        // The section nodes are fetched again in each round, because LoadNodeStruct sets up the
        // tree below the root anew.
        const CKvrNode* request = m_doc->m_Children[0];
        const CKvrNode* adatlap = request->m_Children[0];
        const CKvrNode* altalanos = request->m_Children[1];
        const CKvrNode* cegforma = request->m_Children[2];
        EXPECT_EQ(adatlap->m_Children, (std::vector<CKvrNode*>{pages[0], pages[1], pages[2]}));
        EXPECT_TRUE(altalanos->m_Children.empty());
        EXPECT_EQ(cegforma->m_Children, (std::vector<CKvrNode*>{pages[3]}));
        // A group naming no section stops the cursor: it and the pages after it hang nowhere.
        EXPECT_EQ(pages[4]->m_pParent, nullptr);
        EXPECT_EQ(pages[5]->m_pParent, nullptr);
    }

    // Name reservation passes over its supplement pages (kinds 2–4).
    m_doc->m_eFormDocType = kFormNameReservation;
    // Without groups all pages stay with the first section, so its child count depends on the
    // supplement kind alone.
    for (CDocPageSettings* page : pages)
        page->m_strGroupType.clear();
    // Of the six pages one now has kind 3, so the first section is expected to hold 6 - 1 = 5
    // pages, and the skipped one has no parent.
    pages[1]->m_nSupplementType = 3;
    m_doc->LoadNodeStruct();
    const CKvrNode* first = m_doc->m_Children[0]->m_Children[0];
    EXPECT_EQ(first->m_strXmlName, QStringLiteral("nk:Adatlap"));
    EXPECT_EQ(first->m_Children.size(), 5u);
    EXPECT_EQ(pages[1]->m_pParent, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Supplement pages

TEST_F(FormDocsTest, TickingInsertsAndUntickingRemovesWithoutFilingXml)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld; // no filing XML
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    // One box brings two pages, and the second of them carries a box of its own. "Zárólap" comes
    // last among the templates, so an insertion at the end of the document instead of after the
    // box's page would show.
    Box(main, 1, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Pótlap A|Pótlap B"));
    TemplatePage(QStringLiteral("Pótlap A"), 1);
    auto* second = TemplatePage(QStringLiteral("Pótlap B"), 1);
    Box(second, 2, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Belső"));
    TemplatePage(QStringLiteral("Belső"), 1);
    TemplatePage(QStringLiteral("Zárólap"));
    // Of the five templates the three with kind 1 wait for a box, so the document starts with two
    // pages.
    m_doc->ResetToDefault(nullptr);
    ASSERT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Zárólap"));
    EXPECT_EQ(Names(BarLabels()), QStringLiteral("Főlap,Zárólap"));

    // Page 0 stays in place through all the steps below, so this pointer can be kept. The nested
    // box is looked up only once its page exists.
    CVyxCtrlCheck* box = DocBox(0, 1);
    box->SetState(true, true);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap A,Pótlap B,Zárólap"));
    ASSERT_EQ(box->m_ControlRefs.size(), 2u); // each inserted page once
    const CDocPageSettings* inserted = m_doc->m_DocumentPages[1];
    EXPECT_TRUE(inserted->m_bSupplement);
    // The link is held on both sides: the box refers to the page it brought, and the page refers
    // to the box. Removal has to clear the box's side, which is checked after the unticking.
    EXPECT_EQ(box->m_ControlRefs[0].PageId(), inserted->m_nPageId);
    EXPECT_EQ(inserted->m_ControlRefs, (std::vector<CKvrNode::ControlId>{box->m_ControlId}));
    // The button is found by 0x4000 plus the page id, so its position in the bar does not matter.
    // Picture 190 stands for an unchanged supplement page that is the current one.
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + inserted->m_nPageId)->image, 190);
    // The next page already carries the first name: nothing more is inserted, that page comes back.
    int first = -1;
    EXPECT_EQ(m_doc->InsertPage(box, first), inserted);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m_doc->m_DocumentPages.size(), 4u);

    // A nested box on an inserted page, ticked; unticking the outer box removes its pages first.
    DocBox(2, 2)->SetState(true, true);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap A,Pótlap B,Belső,Zárólap"));
    // Three pages have to go, though the outer box brought only two: "Belső" hangs on the nested
    // box and must leave with it.
    box->SetState(false, true);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Zárólap"));
    EXPECT_TRUE(box->m_ControlRefs.empty());
    // Without filing XML the remaining buttons are numbered again.
    EXPECT_EQ(Names(BarLabels()), QStringLiteral("1. oldal,2. oldal"));
    // The lookup by page id shrinks together with the page list. A leftover entry would point to a
    // removed page.
    EXPECT_EQ(m_doc->m_PageById.size(), 2);
}

TEST_F(FormDocsTest, MissingPageNameIsReportedAndTheBoxUnticked)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    m_doc->m_strBusinessType = QStringLiteral("09");
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    // On a form with filing XML the box has to belong to a head, so the group carries the same
    // name that the box gives as its head name.
    auto* head = Group(main, 1, QStringLiteral("r13:KépviseletreJogosultak"), kTagHead);
    Q_UNUSED(head);
    Box(main, 2, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Nincs ilyen"), QStringLiteral("r13:KépviseletreJogosultak"));
    // The structure names a control by its type and its id in four digits, so "Check_0002" is the
    // box with id 2. Its place inside "Group_0001" puts it below the head.
    main->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0001\"><Child Name=\"Check_0002\"/>"
                                              "</Child></Structure>"));
    m_doc->ResetToDefault(nullptr);
    // Messages from the reset are dropped, so that the count below covers the handler alone.
    m_services.ClearMessageBoxes();

    CVyxCtrlCheck* box = DocBox(0, 2);
    // The state is set directly and the handler called by hand, which makes its return value
    // readable. The result -1 means that no page was inserted.
    box->m_bChecked = true;
    EXPECT_EQ(m_doc->OnHeadCheckChanged(box), -1);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams shown = m_services.MessageBoxes()[0];
    // The type name in the literal is replaced by what GetFormDocTypeName returns, so this check
    // covers the layout of the message and not the wording of that name. The box id is printed
    // without padding.
    EXPECT_EQ(shown.content,
              QStringLiteral("Page not found!\n\nDocType=VáltozásBejegyzésiKérelem\nBussinesType=09\nCheckId=2\n"
                             "PageName=Nincs ilyen\nHeadName=r13:KépviseletreJogosultak")
                  .replace(QStringLiteral("VáltozásBejegyzésiKérelem"), GetFormDocTypeName(1)));
    EXPECT_EQ(shown.icon, platform::TD_ERROR_ICON);
    EXPECT_EQ(shown.commonButtons, platform::TDCBF_CLOSE_BUTTON);
    // The handler takes the tick back, so the box does not claim a page that was not inserted.
    EXPECT_FALSE(box->m_bChecked);
    EXPECT_EQ(m_doc->m_DocumentPages.size(), 1u);

    // A box without a head name is passed over on a form with filing XML.
    box->m_strXmlHeadName.clear();
    box->m_bChecked = true;
    EXPECT_EQ(m_doc->OnHeadCheckChanged(box), -1);
    // The count stays at the one message from before, so skipping the box makes no report.
    EXPECT_EQ(m_services.MessageBoxes().size(), 1u);
}

namespace {

// A head "r13:KépviseletreJogosultak" with its "rovat" attribute, a sub-head with its "sorszám",
// a NewSubHead or Continue box below the head; ids from base.
QString SubheadStructure(int base, bool withBox)
{
    // Builds a control name from type, base and offset, padded to four digits: with base 20,
    // "Edit" and offset 1 give "Edit_0021".
    auto name = [base](const char* type, int offset) {
        return QStringLiteral("%1_%2").arg(QString::fromLatin1(type)).arg(base + offset, 4, 10, QLatin1Char('0'));
    };
    // The first edit is an attribute of the head and the second one an attribute of the sub-head.
    // The nesting matters: the head's number and the running number are looked up at different
    // levels.
    QString text = QStringLiteral("<Child Name=\"%1\"><Attribute Name=\"%2\"/><Child Name=\"%3\">"
                                  "<Attribute Name=\"%4\"/></Child>")
                       .arg(name("Group", 0), name("Edit", 1), name("Group", 2), name("Edit", 3));
    // The box comes after the sub-head but still inside the head. With base 10 it is "Check_0014",
    // so callers must create their box with the id base + 4.
    if (withBox)
        text += QStringLiteral("<Child Name=\"%1\"/>").arg(name("Check", 4));
    return text + QStringLiteral("</Child>");
}

} // namespace

TEST_F(FormDocsTest, NewSubHeadNumbersTheInsertedHeadsThroughContinueBoxes)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    const QString headName = QStringLiteral("r13:KépviseletreJogosultak");
    // Creates the controls that SubheadStructure refers to, so the ids from base to base + 3 must
    // follow the same layout in both.
    auto addHead = [&](CDocPageSettings* page, int base, const QString& rovat, const QString& sorszam) {
        Group(page, std::uint16_t(base), headName, kTagHead);
        Edit(page, std::uint16_t(base + 1), QStringLiteral("rovat"))->m_strDefault = rovat;
        Group(page, std::uint16_t(base + 2), QStringLiteral("Alrovat"));
        Edit(page, std::uint16_t(base + 3), QStringLiteral("sorszám"), sorszam);
    };
    auto* main = TemplatePage(QStringLiteral("Főlap"), 0, QStringLiteral("vk:ÁltalánosAdatok"));
    addHead(main, 10, QStringLiteral("13"), QStringLiteral("2"));
    // The box takes the first name itself. The rest, here "Folytatás", goes to the Continue box of
    // the page just inserted.
    Box(main, 14, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Pótlap|Folytatás"), headName);
    main->m_pStructure = Parse(QStringLiteral("<Structure>") + SubheadStructure(10, true) + QStringLiteral("</Structure>"));
    auto* supplement = TemplatePage(QStringLiteral("Pótlap"), 1);
    // Both numbers are left empty on the supplement, so the values found there after the insertion
    // must have come from the head on the main page.
    addHead(supplement, 20, {}, {});
    Box(supplement, 24, CVyxCtrlCheck::kHeadContinue, {}, headName);
    supplement->m_pStructure =
        Parse(QStringLiteral("<Structure>") + SubheadStructure(20, true) + QStringLiteral("</Structure>"));
    // The continuation page (kind 2) directly after a kind-1 page is not made by the reset.
    auto* continuation = TemplatePage(QStringLiteral("Folytatás"), 2);
    // The ids are the same as on "Pótlap". They need to be unique within a page only, and the loop
    // below uses this to look up both pages with id 20.
    addHead(continuation, 20, {}, {});
    Box(continuation, 24, CVyxCtrlCheck::kHeadContinue, {}, headName);
    continuation->m_pStructure =
        Parse(QStringLiteral("<Structure>") + SubheadStructure(20, true) + QStringLiteral("</Structure>"));
    m_doc->ResetToDefault(nullptr);
    ASSERT_EQ(m_doc->m_DocumentPages.size(), 1u);

    // The main page's box starts the whole chain: one tick brings the supplement and, through its
    // Continue box, the continuation page.
    CVyxCtrlCheck* box = DocBox(0, 14);
    box->SetState(true, true);
    ASSERT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap,Folytatás"));
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        CDocPageSettings* page = m_doc->m_DocumentPages[size_t(i)];
        CVyxCtrl* head = page->FindControlByID(20);
        EXPECT_EQ(head->GetRovatNumber(), QStringLiteral("13"));
        // The number grows by the step, but not on the continuation page.
        EXPECT_EQ(head->GetSorszam(), QStringLiteral("3"));
        // Exactly one link is allowed for a head, and the assertion guards the index 0 used below.
        ASSERT_EQ(head->m_ControlRefs.size(), 1u);
        EXPECT_TRUE(page->FindControlByID(23)->m_bEnEdit); // editing on again in the head
        // The first inserted page is linked to the box, the second to the first page's Continue box.
        const CVyxCtrlCheck* linker = i == 1 ? box : DocBox(1, 24);
        EXPECT_EQ(head->m_ControlRefs[0], linker->m_ControlId);
        // The page hangs in the section of the box's head page; the continuation page below
        // the Continue box that brought it.
        EXPECT_EQ(page->m_pParent, i == 1 ? m_doc->m_DocumentPages[0]->m_pParent : DocBox(1, 24));
    }
    // Unticking releases the heads and removes the page with its continuation page.
    box->SetState(false, true);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap"));
    EXPECT_TRUE(box->m_ControlRefs.empty());
}

TEST_F(FormDocsTest, ContinueBoxNamingItsOwnPageEnds)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    const QString headName = QStringLiteral("Rovat");
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    Group(main, 10, headName, kTagHead);
    // The number of names limits the chain. Each page uses up one, so four names give four pages
    // even though they are all the same.
    Box(main, 14, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Ismét|Ismét|Ismét|Ismét"), headName);
    main->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0010\"><Child Name=\"Check_0014\"/>"
                                              "</Child></Structure>"));
    // The supplement's Continue box names the supplement itself.
    auto* again = TemplatePage(QStringLiteral("Ismét"), 1);
    Group(again, 20, headName, kTagHead);
    Box(again, 24, CVyxCtrlCheck::kHeadContinue, QStringLiteral("Ismét"), headName);
    again->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0020\"><Child Name=\"Check_0024\"/>"
                                               "</Child></Structure>"));
    m_doc->ResetToDefault(nullptr);
    DocBox(0, 14)->SetState(true, true);
    // Four names: four pages, the chain followed without nesting; each box got the rest.
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Ismét,Ismét,Ismét,Ismét"));
    // Page 1 used the first of the four names and keeps three for its followers; page 3 keeps one.
    // The list handed on replaces the single name from the template.
    EXPECT_EQ(DocBox(1, 24)->m_strNextPageIds, QStringLiteral("Ismét|Ismét|Ismét"));
    EXPECT_EQ(DocBox(3, 24)->m_strNextPageIds, QStringLiteral("Ismét"));
    DocBox(0, 14)->SetState(false, true);
    // Asks that the unticking takes out at least one page, without fixing how many of the five
    // remain.
    EXPECT_LT(m_doc->m_DocumentPages.size(), 5u);
}

TEST_F(FormDocsTest, PaymentOrderRowsAreNumberedFromTheDefault)
{
    m_doc->m_eFormDocType = kFormPaymentOrder;
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    Group(main, 10, QStringLiteral("persons"), kTagHead);
    Group(main, 11, QStringLiteral("row"));
    // The person code starts from this default. Its letters are the prefix and its trailing digits
    // the number to count on from.
    Edit(main, 12, QStringLiteral("person"))->m_strDefault = QStringLiteral("ABCD005");
    // The same page is named twice, so a single tick inserts two person pages and the numbering
    // has to run on from one to the next.
    Box(main, 14, CVyxCtrlCheck::kHeadInsertInHead, QStringLiteral("Személy|Személy"), QStringLiteral("persons"));
    main->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0010\"><Child Name=\"Group_0011\">"
                                              "<Child Name=\"Edit_0012\"/></Child><Child Name=\"Check_0014\"/></Child>"
                                              "</Structure>"));
    auto* person = TemplatePage(QStringLiteral("Személy"), 3);
    Group(person, 20, QStringLiteral("persons"), kTagHead);
    Group(person, 21, QStringLiteral("row"));
    Edit(person, 22, QStringLiteral("person"));
    Box(person, 24, CVyxCtrlCheck::kHeadContinue, {}, QStringLiteral("persons"));
    person->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0020\"><Child Name=\"Group_0021\">"
                                                "<Child Name=\"Edit_0022\"/></Child><Child Name=\"Check_0024\"/>"
                                                "</Child></Structure>"));
    m_doc->ResetToDefault(nullptr);
    DocBox(0, 14)->SetState(true, true);
    ASSERT_EQ(m_doc->m_DocumentPages.size(), 3u);
    // Reads the person field of an inserted page, where it has id 22; on the main page the
    // matching field has id 12.
    auto value = [this](int index) {
        return static_cast<CVyxCtrlEdit*>(m_doc->m_DocumentPages[size_t(index)]->FindControlByID(22))->GetValue();
    };
    // From "ABCD005" the prefix stays and 005 is read as 5. The next pages get 6 and 7, written
    // without the leading zeros.
    EXPECT_EQ(value(1), QStringLiteral("ABCD6"));
    EXPECT_EQ(value(2), QStringLiteral("ABCD7"));
}

// ---------------------------------------------------------------------------------------------
// Reset and designer page commands

TEST_F(FormDocsTest, ResetMakesThePagesTheKindsPrescribe)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    //                 kinds:   0    1    2    2    3    4    2    0
    const int kinds[] = {0, 1, 2, 2, 3, 4, 2, 0};
    // Each name carries the template's index, so the surviving names tell which kinds were kept.
    for (int i = 0; i < 8; ++i)
        TemplatePage(QStringLiteral("P%1").arg(i), kinds[i]);
    m_doc->m_strSignRoot = m_dir.filePath(QStringLiteral("sign"));
    const QString signFolder = m_dir.filePath(QStringLiteral("sign/doc1"));
    QDir().mkpath(signFolder);
    // A leftover file in the temporary folder. The reset has to delete it but keep the folder
    // itself, and both are checked below.
    QFile(signFolder + QStringLiteral("/Sign1.cer")).open(QIODevice::WriteOnly);
    m_doc->m_strTempFolder = signFolder;
    // Counter and modified flag are given values that differ from a fresh document, so the zero
    // and the false below must come from the reset.
    m_doc->m_nSignCounter = 3;
    m_doc->SetModifiedFlag(true);

    m_doc->ResetToDefault();
    // Kind 1, 3, 4 are left out; a kind-2 page only right after a kind-1 page.
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("P0,P3,P6,P7"));
    EXPECT_EQ(m_doc->m_DocumentPages[0]->m_nPageId, 0);
    // The four pages made take the ids 0 to 3, which leaves 4 for the next insertion. The ids
    // count the pages made, not the templates.
    EXPECT_EQ(m_doc->m_nNextPageId, 4);
    EXPECT_EQ(m_doc->m_nSignCounter, 0);
    EXPECT_TRUE(QDir(signFolder).isEmpty());
    EXPECT_TRUE(QFileInfo(signFolder).isDir());
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_TRUE(m_doc->m_bFreshTemplate);
    EXPECT_EQ(m_doc->PageBar()->GetButtonCount(), 4);

    // Designer mode: every template page.
    g_bDesignerMode = true;
    // The supplement kinds play no part now, so all eight templates become document pages,
    // including those that wait for a box otherwise.
    m_doc->ResetToDefault();
    EXPECT_EQ(m_doc->m_DocumentPages.size(), 8u);
}

TEST_F(FormDocsTest, DesignerPageCommandsRenumberAndReset)
{
    g_bDesignerMode = true;
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    auto* first = TemplatePage(QStringLiteral("A"));
    // An unusual height that can be recognised on page 0 after the insertion.
    first->m_fPaperHeight = 12345;
    TemplatePage(QStringLiteral("B"));
    m_doc->m_nCurrentPage = 0;
    // The command works relative to m_nCurrentPage, which is why that is set first. Page numbers,
    // backgrounds and document pages all have to follow the new count of three.
    m_doc->OnEditInsertEmptyPage();
    ASSERT_EQ(m_doc->m_DesignerPages.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_doc->m_DesignerPages[size_t(i)]->m_nPageNum, i);
    EXPECT_EQ(m_doc->m_DesignerPages[0]->m_fPaperHeight, 12345);
    EXPECT_EQ(m_doc->m_PageBackgrounds.size(), 3u);
    EXPECT_EQ(m_doc->m_DocumentPages.size(), 3u);
    EXPECT_TRUE(m_doc->IsModified());
    // Designer bar: index commands, current picture on the current index.
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 2)->label, QStringLiteral("B"));

    // The last of three pages is deleted. The current index 2 would then point past the end, so it
    // drops to 1, the last page left.
    m_doc->m_nCurrentPage = 2;
    m_doc->OnEditDeletePage();
    EXPECT_EQ(m_doc->m_DesignerPages.size(), 2u);
    EXPECT_EQ(m_doc->m_nCurrentPage, 1);
    // With two pages the valid indexes are 0 and 1. An index outside them throws instead of
    // deleting some other page.
    m_doc->m_nCurrentPage = 5;
    EXPECT_THROW(m_doc->OnEditDeletePage(), std::invalid_argument);
}

TEST_F(FormDocsTest, ResetCommandAsksFirstAndACancelChangesNothing)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    TemplatePage(QStringLiteral("A"));
    m_doc->ResetToDefault();
    // The address is kept to compare after the cancel: the same pointer means that the page was
    // not built anew.
    CDocPageSettings* page = m_doc->m_DocumentPages[0];
    m_doc->SetModifiedFlag(true);
    // Answers are scripted before the command that asks for them. The number is the id of the
    // button to press.
    m_services.ScriptAnswer({1004, false}); // "A &szerkesztés folytatása"
    m_doc->OnEditResetdocument();
    EXPECT_EQ(m_doc->m_DocumentPages[0], page);
    EXPECT_TRUE(m_doc->IsModified());
    // Declining to save lets the reset go ahead, and the reset clears the modified flag without
    // writing the document.
    m_services.ScriptAnswer({1002, false}); // "&Nem kell menteni"
    m_doc->OnEditResetdocument();
    EXPECT_FALSE(m_doc->IsModified());
}

// ---------------------------------------------------------------------------------------------
// Page bar

TEST_F(FormDocsTest, PageButtonLabelsAndPictures)
{
    // The page id 7 differs from the index 2 passed below. The expected "3. oldal" is therefore
    // index + 1 and has nothing to do with the id.
    auto* page = NewPage(7);
    struct Label
    {
        const char* name;
        bool older;
        bool designer;
        const char* label;
    };
    // Outside designer mode leading "$" signs are dropped, ", " and "/" become line breaks, and
    // percent codes are decoded as UTF-8. Designer mode shows the name as it stands. An empty name
    // or an older document gives the numbered label.
    const Label labels[] = {
        {"$$Tagok, vezetők/ügyvezetők", false, false, "Tagok\r\nvezetők\r\nügyvezetők"},
        {"$Rejtett", false, true, "$Rejtett"},
        {"Cs%C3%A9g%201", false, false, "Cség 1"},
        {"", false, false, "3. oldal"},
        {"Bármi", true, false, "3. oldal"},
    };
    for (const Label& l : labels) {
        page->m_strPageName = QString::fromUtf8(l.name);
        EXPECT_EQ(PageButtonLabel(page, 2, l.older, l.designer), QString::fromUtf8(l.label)) << l.name;
    }
    struct Picture
    {
        bool supplement, changed, older, current;
        int bitmap;
    };
    // Supplement, changed and current together choose the picture. The last row sets the older
    // flag, where the supplement state is ignored: it gets 182, like an ordinary changed page that
    // is not current.
    const Picture pictures[] = {
        {false, false, false, true, 176}, {false, false, false, false, 153}, {false, true, false, true, 183},
        {false, true, false, false, 182}, {true, false, false, true, 190},   {true, false, false, false, 189},
        {true, true, false, true, 192},   {true, true, false, false, 191},   {true, true, true, false, 182},
    };
    for (const Picture& p : pictures) {
        page->m_bSupplement = p.supplement;
        page->m_bChanged = p.changed;
        EXPECT_EQ(PageButtonBitmap(page, p.older, p.current), p.bitmap);
        // Each number that PageButtonBitmap can give here must also have a picture in the bar, or
        // the button would stay blank.
        EXPECT_FALSE(PageBarIcon(p.bitmap).isNull());
    }
    SetPageButtonImage(nullptr, page, false, false); // nothing without a button
}

TEST_F(FormDocsTest, BarCommandsUsePageIdsOrIndexesAndTheWidgetFollows)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    // The ids 11 to 13 lie far from the indexes 0 to 2, so a command built from the wrong one
    // would not be found.
    NewPage(11)->m_strPageName = QStringLiteral("Első");
    NewPage(12)->m_strPageName = QStringLiteral("Második/lap");
    CDocPageSettings* third = NewPage(13);
    third->m_bSupplement = true;
    third->m_bChanged = true;
    // The argument is the index of the current page. Page 12 at index 1 therefore gets the current
    // picture 176, and the third page gets 191, changed supplement but not current.
    m_doc->ResetOutlookBar(1);
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 13)->image, 191);
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 13)->label, QStringLiteral("3. oldal"));
    QWidget* widget = m_doc->PageBar()->Widget();
    ASSERT_NE(widget, nullptr);
    // The tool button's object name contains the full command id, which ties the widget to the
    // button in the bar's own list.
    auto* second = widget->findChild<QToolButton*>(QStringLiteral("pageButton_%1").arg(0x4000 + 12));
    ASSERT_NE(second, nullptr);
    // The label's line break reaches the widget as a plain "\n", while PageButtonLabel gives
    // "\r\n".
    EXPECT_EQ(second->text(), QStringLiteral("Második\nlap"));
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 12)->image, 176);

    // A click shows the page and moves the current picture.
    second = widget->findChild<QToolButton*>(QStringLiteral("pageButton_%1").arg(0x4000 + 11));
    // The click has to change three things together: the current page index, the picture of the
    // button clicked and that of the button current before.
    second->click();
    EXPECT_EQ(m_doc->m_nCurrentPage, 0);
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 11)->image, 176);
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 12)->image, 153);

    widget->resize(140, 300);
    QImage shot(widget->size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    widget->render(&shot);
    // The picture goes to disk when the environment variable names a folder. No check depends on
    // it, but the rendering itself runs each time.
    if (const QByteArray out = qgetenv("QUILLON_SHOT_DIR"); !out.isEmpty())
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/pagebar.png"));

    // Older documents: numbered labels and index commands.
    m_doc->m_strVersion = QStringLiteral("1.1.2");
    // With the older version the command ids change from page ids to indexes, so the widget's
    // buttons have to be replaced too and not just relabelled.
    m_doc->ResetOutlookBar(0);
    EXPECT_EQ(Names(BarLabels()), QStringLiteral("1. oldal,2. oldal,3. oldal"));
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(0x4000 + 2)->image, 182); // no supplement pictures
    EXPECT_NE(m_doc->PageBar()->GetButtonById(0x4000 + 1), nullptr);
    EXPECT_NE(widget->findChild<QToolButton*>(QStringLiteral("pageButton_%1").arg(0x4000 + 1)), nullptr);
    // The button with the old id must no longer be a child of the widget here. A deletion merely
    // put off to the event loop would still leave it to be found.
    EXPECT_EQ(widget->findChild<QToolButton*>(QStringLiteral("pageButton_%1").arg(0x4000 + 12)), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(FormDocsTest, DoSaveChoosesTheFolderByOrigin)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    TemplatePage(QStringLiteral("A"));
    m_doc->ResetToDefault();
    m_doc->SetTitle(QStringLiteral("Teszt"));
    // A folder below neither root. The dot in its name is there to be mistaken for the start of a
    // file extension.
    const QString outside = m_dir.filePath(QStringLiteral("ügyek.2025"));
    QDir().mkpath(outside);

    // Own documents, a name typed with a capital extension: the title as typed (here a name
    // differently cased is another file), one ".vyx".
    m_doc->SetDocOrigin(DOCORIGIN_PRIVATE);
    m_doc->SetModifiedFlag(true);
    m_shell.answers = {m_shell.own + QStringLiteral("/Kérelem.VYX")};
    // The empty path sends the save through the dialog; a path given here is used without one. On
    // success the document takes over path and title and loses its modified flag.
    ASSERT_TRUE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_doc->GetPathName(), m_shell.own + QStringLiteral("/Kérelem.vyx"));
    EXPECT_EQ(m_doc->GetTitle(), QStringLiteral("Kérelem"));
    EXPECT_TRUE(QFileInfo::exists(m_doc->GetPathName()));
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(m_shell.dialogs.back().proposed, QStringLiteral("Teszt.vyx"));
    EXPECT_EQ(m_shell.dialogs.back().title, QStringLiteral("Mentés másként"));
    EXPECT_EQ(m_shell.captions.back(), QStringLiteral("1. oldal - Kérelem"));
    QString remembered;
    // The folder is remembered per origin, with a trailing slash, and without the file name.
    GetOpenFileFolder(DOCORIGIN_PRIVATE, remembered);
    EXPECT_EQ(remembered, m_shell.own + u'/');

    // Outside the own folder: the question; "save here" makes it 12011. The folder's dot and a
    // ".." in the path do not touch the file name.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({1001, false});
    // The folder "x" is not created, so the ".." has to be taken out of the path before the file
    // is written.
    m_shell.answers = {outside + QStringLiteral("/x/../irat")};
    ASSERT_TRUE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_doc->GetPathName(), outside + QStringLiteral("/irat.vyx"));
    EXPECT_EQ(m_doc->GetDocOrigin(), DOCORIGIN_SYSTEM);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams question = m_services.MessageBoxes()[0];
    EXPECT_EQ(question.mainInstruction, QStringLiteral("A kiválasztott könyvtár nem tartozik a\n'Saját dokumentumok' közé! "));
    ASSERT_EQ(question.buttons.size(), 3u);
    EXPECT_EQ(question.buttons[0].text, QStringLiteral("Mentés a &'Saját dokumentumok' közé"));

    // The folder button shows the dialog again, in the own folder; a cancel there saves nothing.
    m_doc->SetDocOrigin(DOCORIGIN_PRIVATE);
    m_doc->SetModifiedFlag(true);
    const QString pathBefore = m_doc->GetPathName();
    // The ids of the folder buttons are the origin values themselves, so this answer picks the
    // own-documents button.
    m_services.ScriptAnswer({DOCORIGIN_PRIVATE, false});
    // One answer for two dialogs: the first gives the outside path, and the second finds the
    // script empty and counts as cancelled.
    m_shell.answers = {outside + QStringLiteral("/masik.vyx")};
    EXPECT_FALSE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_shell.dialogs.back().folder, m_shell.own + u'/');
    EXPECT_EQ(m_doc->GetPathName(), pathBefore);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/masik.vyx")));

    // "Nem kell menteni" refuses; a path in the common folder makes the origin 12009.
    m_services.ScriptAnswer({1002, false});
    m_shell.answers = {outside + QStringLiteral("/harmadik")};
    EXPECT_FALSE(m_doc->DoSave({}, true));
    // The answer is the same as for the outside folder, but the origin follows the path: below the
    // common root it becomes DOCORIGIN_COMMON, below neither root DOCORIGIN_SYSTEM.
    m_services.ScriptAnswer({1001, false});
    m_shell.answers = {m_shell.common + QStringLiteral("/kozos")};
    ASSERT_TRUE(m_doc->DoSave({}, true));
    EXPECT_EQ(m_doc->GetDocOrigin(), DOCORIGIN_COMMON);

    // An origin without a folder of its own is offered the own-documents folder.
    m_doc->SetDocOrigin(12012);
    m_services.ClearMessageBoxes();
    // The refusal ends the save after the question, so the buttons can be checked without writing
    // a file.
    m_services.ScriptAnswer({1002, false});
    m_shell.answers = {outside + QStringLiteral("/negyedik")};
    EXPECT_FALSE(m_doc->DoSave({}, true));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].buttons[0].id, DOCORIGIN_PRIVATE);
}

TEST_F(FormDocsTest, SaveTargetChecksAndTheCloseQuestion)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    TemplatePage(QStringLiteral("A"));
    m_doc->ResetToDefault();
    m_doc->SetTitle(QStringLiteral("Iratom"));
    m_doc->SetModifiedFlag(true);

    // A folder that does not exist.
    const QString missing = m_dir.filePath(QStringLiteral("nincs/irat.vyx"));
    // The path is passed in directly, so the folder check is reached without the dialog. After the
    // refusal the document stays modified.
    EXPECT_FALSE(m_doc->DoSave(missing, true));
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Hibás fájlnév!"));
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(m_services.StatusTexts().size(), 0); // nothing written, no feedback

    // The close question: keep editing keeps the document open.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({1004, false});
    // The result false tells the caller not to close the document. The same false would follow
    // from a save that fails.
    EXPECT_FALSE(m_doc->SaveModified());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Menti a(z) 'Iratom' változtatásait?"));
    EXPECT_EQ(m_services.MessageBoxes().back().buttons.size(), 3u);

    // "Mentés" of a document whose path is a ".zip" goes through the dialog.
    m_doc->SetDocOrigin(DOCORIGIN_PRIVATE);
    // A document opened from a ".zip" must not be written back to that path, so the answer 1003,
    // save, still leads to the dialog and a new ".vyx" name.
    m_doc->SetPathName(m_shell.own + QStringLiteral("/sablon.zip"));
    m_services.ScriptAnswer({1003, false});
    m_shell.answers = {m_shell.own + QStringLiteral("/uj")};
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_EQ(m_doc->GetPathName(), m_shell.own + QStringLiteral("/uj.vyx"));
    EXPECT_TRUE(m_services.StatusTexts().contains(QStringLiteral("Kész")));

    // A legacy document closes without a question.
    m_doc->SetModifiedFlag(true);
    m_doc->m_bLegacy = true;
    m_services.ClearMessageBoxes();
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_TRUE(m_services.MessageBoxes().empty());
}

TEST_F(FormDocsTest, SaveAsAndDorvanSave)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld;
    TemplatePage(QStringLiteral("A"));
    m_doc->ResetToDefault();

    // Save as: the folder-kind question, which a visible Cancel button (or Esc) ends, leaving the
    // document's origin and identifier as they were.
    m_doc->SetDocOrigin(DOCORIGIN_COMMON);
    // A recognisable old identifier. It must survive the cancelled command and be replaced by the
    // shell's identifier when the copy is saved.
    m_doc->m_strDocId = QStringLiteral("régi");
    m_services.ScriptAnswer({platform::IDCANCEL, false});
    m_doc->OnFileSaveAs();
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("Hová mentse a fájlt?"));
    EXPECT_EQ(m_services.MessageBoxes().back().buttons.size(), 3u);
    EXPECT_EQ(m_services.MessageBoxes().back().commonButtons, platform::TDCBF_CANCEL_BUTTON);
    // The cancel ends the command at the folder question, before the file dialog is reached.
    EXPECT_TRUE(m_shell.dialogs.empty());
    EXPECT_EQ(m_doc->GetDocOrigin(), DOCORIGIN_COMMON);
    EXPECT_EQ(m_doc->m_strDocId, QStringLiteral("régi"));
    // With own mode off the question has two buttons instead of three, and the first goes by
    // another name but still carries DOCORIGIN_PRIVATE.
    m_shell.ownMode = false;
    m_services.ScriptAnswer({DOCORIGIN_PRIVATE, false});
    m_shell.answers = {m_shell.own + QStringLiteral("/masolat")};
    m_doc->OnFileSaveAs();
    EXPECT_EQ(m_services.MessageBoxes().back().buttons[0].text, QStringLiteral("Mentés a &'Kitöltött dokumentumok' közé"));
    EXPECT_EQ(m_services.MessageBoxes().back().buttons.size(), 2u);
    EXPECT_EQ(m_doc->m_strDocId, QStringLiteral("0000-guid"));
    EXPECT_EQ(m_doc->GetPathName(), m_shell.own + QStringLiteral("/masolat.vyx"));

    // Dorvan: not installed.
    m_services.ClearMessageBoxes();
    // The folder below the profile has not been created yet, so the result is empty and the
    // message is shown.
    EXPECT_TRUE(CKvrEditorDoc::getDorvanDir().isEmpty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, QStringLiteral("A Dorvan nincs telepítve!"));
    // Installed: a title with separators becomes one plain file name inside the folder.
    const QString dorvan = m_shell.profile + QStringLiteral("/.dorvan/SaveAs");
    // Creating this folder is enough for the following save to take it as installed.
    QDir().mkpath(dorvan);
    m_doc->SetTitle(QStringLiteral("../../ki"));
    // No dialog answer is scripted, so the path has to be built from the folder and the title
    // alone.
    m_doc->OnFileSaveDorvan();
    // Each "/" of the title "../../ki" becomes "_" and the dots stay, which gives ".._.._ki". Left
    // as separators, they would lead the file out of the folder.
    EXPECT_EQ(m_doc->GetPathName(), dorvan + QStringLiteral("/.._.._ki.vyx"));
    EXPECT_TRUE(QFileInfo::exists(dorvan + QStringLiteral("/.._.._ki.vyx")));
    EXPECT_EQ(m_doc->GetDocOrigin(), DOCORIGIN_SYSTEM);
}

// ---------------------------------------------------------------------------------------------
// Sub-head repetitions

TEST_F(FormDocsTest, TakingOutTheSecondOfThreeRepetitionsMovesTheThirdUp)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    const QString headName = QStringLiteral("r13:KépviseletreJogosultak");
    // Both templates get the same ids and structure, so one lookup fits each page. The box names
    // "Pótlap" on both, which lets an inserted page bring the next one.
    auto addHead = [&](CDocPageSettings* page, const QString& next) {
        Group(page, 10, headName, kTagHead);
        Edit(page, 11, QStringLiteral("rovat"))->m_strDefault = QStringLiteral("13");
        Group(page, 12, QStringLiteral("Alrovat"));
        Edit(page, 13, QStringLiteral("sorszám"), QStringLiteral("1"));
        Box(page, 14, CVyxCtrlCheck::kHeadNewSubHead, next, headName);
        Edit(page, 15, QStringLiteral("Név"));
        // The name field "Edit_0015" lies inside the sub-head, so its value belongs to the
        // repetition and moves with it. The box lies outside the sub-head, in the head.
        page->m_pStructure = Parse(QStringLiteral(
            "<Structure><Child Name=\"Group_0010\"><Attribute Name=\"Edit_0011\"/><Child Name=\"Group_0012\">"
            "<Attribute Name=\"Edit_0013\"/><Child Name=\"Edit_0015\"/></Child><Child Name=\"Check_0014\"/>"
            "</Child></Structure>"));
    };
    addHead(TemplatePage(QStringLiteral("Főlap")), QStringLiteral("Pótlap"));
    addHead(TemplatePage(QStringLiteral("Pótlap"), 1), QStringLiteral("Pótlap"));
    m_doc->ResetToDefault(nullptr);
    DocBox(0, 14)->SetState(true, true);
    // This box is on the page that the line before inserted, so the order matters. Together the
    // two ticks give three repetitions on three pages.
    DocBox(1, 14)->SetState(true, true);
    ASSERT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap,Pótlap"));
    auto name = [this](int page) {
        return static_cast<CVyxCtrlEdit*>(m_doc->m_DocumentPages[size_t(page)]->FindControlByID(15));
    };
    const char* values[] = {"Anna", "Béla", "Cecil"};
    // The values are entered after all pages exist; each one marks its repetition, so that a move
    // can be followed.
    for (int i = 0; i < 3; ++i)
        name(i)->SetValue(QString::fromUtf8(values[i]));

    // The list of sub-heads: one entry per head text, first and last number.
    QStringList texts;
    std::vector<CKvrEditorDoc::SubheadRecord> records;
    // The three pages share one head text, so a single record covers them, with the running
    // numbers 1 to 3.
    m_doc->GetSubheadList(texts, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].xmlName, headName);
    EXPECT_EQ(records[0].first, 1);
    EXPECT_EQ(records[0].last, 3);

    // The repetition is found from a control inside it, here the name field on the second page.
    // "Cecil" moves from the third page to the second, and the page left over at the end is
    // removed.
    EXPECT_TRUE(m_doc->ResetSubhead(name(1)->m_ControlId.Value));
    ASSERT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap"));
    EXPECT_EQ(name(0)->GetValue(), QStringLiteral("Anna"));
    EXPECT_EQ(name(1)->GetValue(), QStringLiteral("Cecil"));
    // The box on page 1 had brought the removed page, so it must lose its tick as well.
    EXPECT_FALSE(DocBox(1, 14)->m_bChecked);
    // An id that matches no control gives false and leaves the document alone.
    EXPECT_FALSE(m_doc->ResetSubhead(0xFFFFFFFFu));
    // The second form takes head text and running number. Two repetitions are left, so number 7
    // finds nothing.
    EXPECT_FALSE(m_doc->ResetSubhead(headName, 7));
}

// The check box's own click and reset drive the real insertion and removal.
TEST_F(FormDocsTest, ClickingAHeadBoxInsertsItsPagesAndItsResetRemovesThem)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld; // no filing XML
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    Box(main, 1, CVyxCtrlCheck::kHeadNewSubHead, QStringLiteral("Pótlap A"));
    TemplatePage(QStringLiteral("Pótlap A"), 1);
    TemplatePage(QStringLiteral("Zárólap"));
    m_doc->ResetToDefault(nullptr);
    ASSERT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Zárólap"));

    CVyxCtrlCheck* box = DocBox(0, 1);
    // The click changes the state by itself, so the test sets neither m_bChecked nor calls the
    // page handler.
    ASSERT_TRUE(box->OnClicked());
    EXPECT_TRUE(box->m_bChecked);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Pótlap A,Zárólap"));
    // This is the reset of the one control, not of the document. Clearing the tick has to take out
    // the page it brought, leaving the other pages in place.
    box->ResetToDefault();
    EXPECT_FALSE(box->m_bChecked);
    EXPECT_EQ(Names(DocumentPageNames()), QStringLiteral("Főlap,Zárólap"));
}

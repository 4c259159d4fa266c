// Filling a form from filing XML: repeated sections consumed into sub-heads made by ticking,
// sub-heads stored in "sorszám" order, the option bits, the stop rules, and the check that a
// file belongs to the form before anything changes.

#include "controls/VyxCtrlCheck.h"
#include "document/FormDocTypes.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringList>

namespace {

using pagetest::CDocFixture;

// Fixture for the fill tests. A test puts controls on template pages, lets ResetToDefault build
// the document's pages from them, then hands a parsed tree to Fill and checks the pages and
// control values. Controls are looked up by their numeric ID, so the IDs given while building are
// the ones the checks must use.
class FillFromXmlTest : public CDocFixture
{
protected:
    // The base fixture runs first because it provides m_doc. The defaults describe a change
    // registration of business type "09", the same value that Request writes into Cégforma; a test
    // for another kind of form overwrites them before it resets or fills.
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_doc->m_eFormDocType = kFormChangeRegistration;
        m_doc->m_strVersion = QStringLiteral("4.5.0");
        m_doc->m_strBusinessType = QStringLiteral("09");
    }

    // A repeated head: the head group with its "rovat", the sub-head "<prefix>:Alrovat" with its
    // "sorszám" and a name field, and a NewSubHead box that inserts the named page.
    void RepeatHead(CDocPageSettings* page, const QString& head, const QString& rovat, const QString& number,
                    const QString& next, bool neverEmpty = false)
    {
        // The sub-head shares the namespace prefix of its head: "r13:KépviseletreJogosultak" gives
        // "r13", so the sub-head becomes "r13:Alrovat", the element that Occurrence writes.
        const QString prefix = head.section(u':', 0, 0);
        Group(page, 10, head, kTagHead);
        // The value is also stored as the default, since RepeatedForm ends with a reset to
        // defaults and the number has to be there afterwards.
        Edit(page, 11, QStringLiteral("rovat"), rovat, kTagAttributum)->m_strDefault = rovat;
        Group(page, 12, prefix + QStringLiteral(":Alrovat"));
        auto* sorszam = Edit(page, 13, QStringLiteral("sorszám"), number, kTagAttributum);
        // Same reason as for "rovat": the main page must still carry "1" after a reset. The
        // supplement page gets an empty default, so a number seen there was given during the fill.
        sorszam->m_strDefault = number;
        Edit(page, 15, QStringLiteral("nev:Név"));
        // A choice group whose box is ticked by default: the head is never empty.
        QString choice;
        // The choice group is added to the controls and to the structure string together; without
        // the flag, choice stays empty and the structure ends after the box.
        if (neverEmpty) {
            Group(page, 16, QStringLiteral("r13:Választás"), kTagCheckGroup);
            auto* ticked = Make<CVyxCtrlCheck>(page, 17);
            // Both the default and the current state are set, so the box is ticked before and
            // after a reset.
            ticked->m_bDefault = true;
            ticked->m_bChecked = true;
            choice = QStringLiteral("<Child Name=\"Group_0016\"><Child Name=\"Check_0017\"/></Child>");
        }
        // The box stands for the user's way of adding a sub-head: it names the page to insert and
        // the head it belongs to. The fill uses it when the file holds more occurrences than the
        // form has sub-heads.
        auto* box = Make<CVyxCtrlCheck>(page, 14);
        box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
        box->m_strNextPageIds = next;
        box->m_strXmlHeadName = head;
        // Structure names are the control kind and the ID padded to four digits, so ID 10 is
        // Group_0010. "rovat" and "sorszám" are Attribute nodes, written on the element of their
        // group, while the name field is a Child and becomes an element inside the sub-head.
        page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0010\"><Attribute Name=\"Edit_0011\"/>"
                                                  "<Child Name=\"Group_0012\"><Attribute Name=\"Edit_0013\"/>"
                                                  "<Child Name=\"Edit_0015\"/></Child><Child Name=\"Check_0014\"/>") +
                                   choice + QStringLiteral("</Child></Structure>"));
    }

    // A main page and its supplement page, both with the repeated head, in the section.
    void RepeatedForm(const QString& head, const QString& section, bool supplementNeverEmpty = false)
    {
        // The data sheet comes first in every company request (the head search starts there).
        Edit(TemplatePage(QStringLiteral("Adatlap"), 0, section.section(u':', 0, 0) + QStringLiteral(":Adatlap")), 9,
             QStringLiteral("nev:Név"));
        // The main page starts as number "1" of "rovat" "13", and its box leads to the supplement
        // page.
        RepeatHead(TemplatePage(QStringLiteral("Főlap"), 0, section), head, QStringLiteral("13"), QStringLiteral("1"),
                   QStringLiteral("Pótlap"));
        // Given 1 instead of 0, the supplement is missing from the document after a reset and
        // appears when a box inserts it. Its own box names the same page again, so a third and
        // later occurrence can be added from the previous supplement.
        RepeatHead(TemplatePage(QStringLiteral("Pótlap"), 1), head, {}, {}, QStringLiteral("Pótlap"), supplementNeverEmpty);
        // A page after the repeated part shows where insertions land: they must come before it.
        TemplatePage(QStringLiteral("Zárólap"), 0, section);
        // Turns the templates into m_DocumentPages. The page list is not ready for lookups until
        // this has run.
        m_doc->ResetToDefault(nullptr);
    }

    // Joins the names in document order, so one string comparison checks the number of pages and
    // their positions.
    QString PageNames() const
    {
        QStringList names;
        for (const CDocPageSettings* page : m_doc->m_DocumentPages)
            names.append(page->m_strPageName);
        return names.join(u',');
    }
    // "sorszám=name" of each page's head, in page order.
    QString HeadValues() const
    {
        QStringList values;
        // Pages without control 15, such as the data sheet with its field 9, are skipped. Control
        // 13 is read without a check, so a page that has a control 15 must have a control 13 too,
        // as RepeatHead ensures.
        for (CDocPageSettings* page : m_doc->m_DocumentPages)
            if (CVyxCtrl* name = page->FindControlByID(15))
                values.append(page->FindControlByID(13)->GetValue() + u'=' + name->GetValue());
        return values.join(u',');
    }

    // Wraps the content in a request with one group. All three texts go into a single arg call,
    // which replaces the markers in one pass, so a percent sign inside the content is not taken
    // for a marker. The caller owns the returned tree and normally gives it to Fill.
    XMLNode* Request(const QString& request, const QString& group, const QString& content)
    {
        return Parse(QStringLiteral("<ny:Nyomtatvány><%1 Cégforma=\"09\"><%2>%3</%2></%1></ny:Nyomtatvány>")
                         .arg(request, group, content));
    }
    static QString Occurrence(const char* number, const char* name)
    {
        // A null number leaves the attribute out altogether, which is a different input from an
        // attribute that is present but not numeric.
        const QString attribute = number ? QStringLiteral(" sorszám=\"%1\"").arg(QString::fromLatin1(number)) : QString();
        return QStringLiteral("<r13:Alrovat%1><nev:Név>%2</nev:Név></r13:Alrovat>").arg(attribute, QString::fromUtf8(name));
    }
    // Fills the form and then deletes the tree, so the caller must not use root afterwards. A test
    // that wants to look at what the fill left in the tree has to call FillFromXml itself.
    void Fill(XMLNode* root, int options)
    {
        // A fatal assertion leaves this helper and not the calling test; the test goes on with an
        // unfilled form and its own checks fail as well.
        ASSERT_NE(root, nullptr);
        m_doc->FillFromXml(root, options);
        m_doc->Xml().DeleteNode(root);
    }
};

const QString kFillTestHead = QStringLiteral("r13:KépviseletreJogosultak");

} // namespace

TEST_F(FillFromXmlTest, RepeatedSectionsBecomeSubheadsMadeByTicking)
{
    // The document starts with one head, on the main page, so two of the three occurrences below
    // need a new page.
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"));
    ASSERT_EQ(PageNames(), QStringLiteral("Adatlap,Főlap,Zárólap"));
    // Set to true beforehand, so that a fill which switches the flag off and forgets to put it
    // back is noticed.
    m_doc->m_bTreeRefresh = true;
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<%1>%2%3%4</%1>")
                     .arg(kFillTestHead, Occurrence(nullptr, "Anna"), Occurrence(nullptr, "Béla"), Occurrence(nullptr, "Cili"))),
         32);
    // Three occurrences: the head and two sub-heads inserted by its box, numbered on.
    EXPECT_EQ(PageNames(), QStringLiteral("Adatlap,Főlap,Pótlap,Pótlap,Zárólap"));
    // "1" comes from the main page's default; the occurrences have no number, so "2" and "3" are
    // given to the inserted pages in file order.
    EXPECT_EQ(HeadValues(), QStringLiteral("1=Anna,2=Béla,3=Cili"));
    EXPECT_TRUE(m_doc->m_bTreeRefresh); // restored after the fill
    // The fill sets this global according to the kind of form. Company requests and court
    // supervision expect "igen", while the deed and payment order tests below expect "true".
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
}

TEST_F(FillFromXmlTest, WhatTheFormBuildsReadsBackToTheSameForm)
{
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"));
    // The numbers arrive as 1, 3, 2, so the first build already contains the sorted result, and
    // the second fill has to reproduce that and not the order of this input.
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<%1>%2%3%4</%1>")
                     .arg(kFillTestHead, Occurrence("1", "Anna"), Occurrence("3", "Cili"), Occurrence("2", "Béla"))),
         32);
    const QString first = Build(false);
    const QString pages = PageNames();
    // Guards the comparison below: two empty builds would also be equal. "Cili" needs an inserted
    // page, so finding the name shows that the supplements are part of the output.
    ASSERT_TRUE(first.contains(QStringLiteral("Cili"))) << first.toStdString();
    // Read the built tree back (the form is reset first, nothing asked) and build again: the
    // same form.
    m_doc->SetModifiedFlag(false);
    Fill(Parse(first), 32);
    EXPECT_EQ(Build(false), first);
    EXPECT_EQ(PageNames(), pages);
    EXPECT_EQ(HeadValues(), QStringLiteral("1=Anna,2=Béla,3=Cili"));
}

// The file gives number 2 before number 1. The main page must still receive "Első", although
// "Második" is the first occurrence in the file.
TEST_F(FillFromXmlTest, SubheadsAreStoredInAscendingNumberOrder)
{
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"));
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<%1>%2%3</%1>").arg(kFillTestHead, Occurrence("2", "Második"), Occurrence("1", "Első"))),
         32);
    EXPECT_EQ(PageNames(), QStringLiteral("Adatlap,Főlap,Pótlap,Zárólap"));
    EXPECT_EQ(HeadValues(), QStringLiteral("1=Első,2=Második"));
}

// "x" and "-" cannot be sorted as numbers, so file order decides and the form numbers the heads
// itself: "Egy" becomes 1 and "Kettő" becomes 2.
TEST_F(FillFromXmlTest, NumbersThatAreNotNumbersCountAsNone)
{
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"));
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<%1>%2%3</%1>").arg(kFillTestHead, Occurrence("x", "Egy"), Occurrence("-", "Kettő"))),
         32);
    EXPECT_EQ(PageNames(), QStringLiteral("Adatlap,Főlap,Pótlap,Zárólap"));
    EXPECT_EQ(HeadValues(), QStringLiteral("1=Egy,2=Kettő"));
}

TEST_F(FillFromXmlTest, ANewSubheadThatTakesNothingEndsTheInsertion)
{
    // The supplement's head is never empty (a box of its choice group is ticked by default), so
    // it takes no occurrence: one page is inserted, then the insertion ends instead of going on
    // for ever.
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"), true);
    // "A" fits the main page, and "B" would need the supplement. The inserted page cannot take it,
    // so exactly one Pótlap is expected although two occurrences are left over.
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<%1>%2%3%4</%1>")
                     .arg(kFillTestHead, Occurrence(nullptr, "A"), Occurrence(nullptr, "B"), Occurrence(nullptr, "C"))),
         32 | 8);
    EXPECT_EQ(PageNames(), QStringLiteral("Adatlap,Főlap,Pótlap,Zárólap"));
}

TEST_F(FillFromXmlTest, OptionBitsChooseTheDataSheetGroups)
{
    m_doc->m_eFormDocType = kFormCompanyRegistration;
    auto* sheet = TemplatePage(QStringLiteral("Adatlap"), 0, QStringLiteral("ck:Adatlap"));
    Edit(sheet, 20, QStringLiteral("ck:Kérelmező"));
    auto* general = TemplatePage(QStringLiteral("Általános"), 0, QStringLiteral("ck:ÁltalánosAdatok"));
    Edit(general, 21, QStringLiteral("ck:Székhely"));
    // One row holds the option bits and the values expected on the two pages; an empty string
    // means that the group was left out.
    struct Case
    {
        int options;
        const char* sheetValue;
        const char* generalValue;
    };
    // Bit 4 leaves out ck:ÁltalánosAdatok, so "S" is missing; bit 2 leaves out ck:Adatlap, so "K"
    // is missing. With neither bit both groups are read.
    const Case cases[] = {{32, "K", "S"}, {32 | 4, "K", ""}, {32 | 2, "", "S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Builds the pages in the first round and clears them in the later ones, so a value from
        // an earlier case cannot satisfy the next one.
        m_doc->ResetToDefault(nullptr);
        Fill(Parse(QStringLiteral("<ny:Nyomtatvány><ck:CégbejegyzésiKérelem><ck:Adatlap><ck:Kérelmező>K</ck:Kérelmező>"
                                  "</ck:Adatlap><ck:ÁltalánosAdatok><ck:Székhely>S</ck:Székhely></ck:ÁltalánosAdatok>"
                                  "</ck:CégbejegyzésiKérelem></ny:Nyomtatvány>")),
             c.options);
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(20)->GetValue(), QString::fromLatin1(c.sheetValue));
        EXPECT_EQ(m_doc->m_DocumentPages[1]->FindControlByID(21)->GetValue(), QString::fromLatin1(c.generalValue));
    }
    // Without option 8 the form is reset first: a value typed earlier goes.
    m_doc->m_DocumentPages[0]->FindControlByID(20)->SetValue(QStringLiteral("régi"));
    m_doc->SetModifiedFlag(false);
    // The request is empty, so nothing in the file could overwrite the typed value. If the field
    // is empty afterwards, the reset cleared it.
    Fill(Parse(QStringLiteral("<ny:Nyomtatvány><ck:CégbejegyzésiKérelem/></ny:Nyomtatvány>")), 32);
    EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(20)->GetValue(), QString());
}

// The file has the name directly under vk:Adatlap and no element for the CégAzonosító head. For
// 3.15.9 the head reads from the surrounding group and finds the name; from 3.16.0 on it finds
// nothing and field 31 stays empty.
TEST_F(FillFromXmlTest, OlderFormsTakeTheCompanyIdentificationFromTheGroup)
{
    auto* sheet = TemplatePage(QStringLiteral("Adatlap"), 0, QStringLiteral("vk:Adatlap"));
    Group(sheet, 30, QStringLiteral("CégAzonosító"), kTagHead);
    Edit(sheet, 31, QStringLiteral("nev:Név"));
    Edit(sheet, 32, QStringLiteral("vk:Utána"));
    // Edit_0032 is a sibling placed after the head, which lets the test see whether reading the
    // head disturbs the controls that follow it.
    sheet->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0030\"><Child Name=\"Edit_0031\"/></Child>"
                                               "<Child Name=\"Edit_0032\"/></Structure>"));
    const QString file = QStringLiteral("<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem><vk:Adatlap><nev:Név>Cég Kft.</nev:Név>"
                                        "<vk:Utána>u</vk:Utána></vk:Adatlap></vk:VáltozásbejegyzésiKérelem></ny:Nyomtatvány>");
    for (const char* version : {"3.15.9", "3.16.0"}) {
        SCOPED_TRACE(version);
        m_doc->m_strVersion = QString::fromLatin1(version);
        m_doc->ResetToDefault(nullptr);
        Fill(Parse(file), 32);
        // The two versions lie on either side of the change, so this flag picks the expected
        // value.
        const bool older = QString::fromLatin1(version) == u"3.15.9";
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(31)->GetValue(), older ? u"Cég Kft." : u"");
        // The group itself stays for the controls after the head.
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(32)->GetValue(), QStringLiteral("u"));
    }
}

TEST_F(FillFromXmlTest, TwoNameProposalsFillTheFirstTwoProposalHeads)
{
    m_doc->m_eFormDocType = kFormNameReservation;
    auto* page = TemplatePage(QStringLiteral("Névfoglalás"), 0, QStringLiteral("nk:Névfoglalások"));
    for (std::uint16_t i = 0; i < 3; ++i) {
        // Three heads share one name and differ in their IDs: 40 with field 41, 42 with 43, and 44
        // with 45. A filled head must use up its element, otherwise the second head would find the
        // first proposal again.
        Group(page, std::uint16_t(40 + 2 * i), QStringLiteral("nk:Névfoglalás"), kTagHead);
        Edit(page, std::uint16_t(41 + 2 * i), QStringLiteral("nk:Név"));
    }
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0040\"><Child Name=\"Edit_0041\"/></Child>"
                                              "<Child Name=\"Group_0042\"><Child Name=\"Edit_0043\"/></Child>"
                                              "<Child Name=\"Group_0044\"><Child Name=\"Edit_0045\"/></Child></Structure>"));
    m_doc->ResetToDefault(nullptr);
    Fill(Parse(QStringLiteral("<ny:Nyomtatvány><nk:NévfoglalásiKérelem><nk:Névfoglalások>"
                              "<nk:Névfoglalás><nk:Név>Első Kft.</nk:Név></nk:Névfoglalás>"
                              "<nk:Névfoglalás><nk:Név>Második Kft.</nk:Név></nk:Névfoglalás>"
                              "</nk:Névfoglalások></nk:NévfoglalásiKérelem></ny:Nyomtatvány>")),
         32);
    CDocPageSettings* filled = m_doc->m_DocumentPages[0];
    EXPECT_EQ(filled->FindControlByID(41)->GetValue(), QStringLiteral("Első Kft."));
    EXPECT_EQ(filled->FindControlByID(43)->GetValue(), QStringLiteral("Második Kft."));
    // The file has two proposals, so the third head finds none left and keeps its empty value.
    EXPECT_EQ(filled->FindControlByID(45)->GetValue(), QString());
}

TEST_F(FillFromXmlTest, MissingRequestOrDeedNodesSkipTheFill)
{
    // No request node (no pages, no node structure) and a deed node without its body: nothing
    // is filled, nothing breaks, the tree refresh flag comes back.
    m_doc->m_bTreeRefresh = true;
    // No template page was added and the node structure is dropped here; bit 8 in the following
    // call also keeps the fill from resetting the form first.
    m_doc->FreeNodeTree();
    Fill(Request(QStringLiteral("vk:VáltozásbejegyzésiKérelem"), QStringLiteral("vk:ÁltalánosAdatok"),
                 QStringLiteral("<a>b</a>")),
         32 | 8);
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strBusinessType = QStringLiteral("x"); // unknown: the node root has no body
    // The structure depends on the form type and the business type, so it is loaded again after
    // both have changed.
    m_doc->LoadNodeStruct();
    // Checks the precondition of the second half: with two or more children the node root would
    // have a body, and the fill would not take the path meant here.
    ASSERT_LT(m_doc->m_Children.size(), 2u);
    Fill(Parse(QStringLiteral("<lo:LétesítőOkirat><NyomtatványkitöltőAdatok/><KftTársaságiSzerződés><ÁltalánosAdatok>"
                              "<x>y</x></ÁltalánosAdatok></KftTársaságiSzerződés></lo:LétesítőOkirat>")),
         32 | 8);
    EXPECT_TRUE(m_doc->m_bTreeRefresh);
    // The word for deeds is set even though this fill had nothing to store.
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("true"));
}

TEST_F(FillFromXmlTest, PaymentOrderRowsAreConsumedAndPrincipalWithoutRowsEnds)
{
    m_doc->m_eFormDocType = kFormPaymentOrder;
    auto* page = TemplatePage(QStringLiteral("Fizetési meghagyás"));
    Group(page, 50, QStringLiteral("principal"), kTagHead);
    Edit(page, 51, QStringLiteral("amount"));
    Group(page, 52, QStringLiteral("evidence"), kTagHead);
    Edit(page, 53, QStringLiteral("explanation"));
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0050\"><Child Name=\"Edit_0051\"/></Child>"
                                              "<Child Name=\"Group_0052\"><Child Name=\"Edit_0053\"/></Child></Structure>"));
    m_doc->ResetToDefault(nullptr);
    // "principal" holds no "row" at all: its children are removed until none is left.
    XMLNode* root = Parse(QStringLiteral("<root><principal><amount>100</amount><note>n</note></principal>"
                                         "<evidence><explanation>e</explanation><extratext>t</extratext></evidence>"
                                         "</root>"));
    ASSERT_NE(root, nullptr);
    // Called directly and not through Fill, because the tree is inspected after the fill; the test
    // deletes it at the end.
    m_doc->FillFromXml(root, 32);
    CDocPageSettings* filled = m_doc->m_DocumentPages[0];
    EXPECT_EQ(filled->FindControlByID(51)->GetValue(), QStringLiteral("100"));
    EXPECT_EQ(filled->FindControlByID(53)->GetValue(), QStringLiteral("e"));
    XMLNode* left = nullptr;
    // A result other than 0 means that the node was not found.
    EXPECT_NE(m_doc->Xml().FindNode(root, left, u"principal"), 0); // used up and removed
    EXPECT_NE(m_doc->Xml().FindNode(root, left, u"evidence"), 0);
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("true"));
    m_doc->Xml().DeleteNode(root);
}

TEST_F(FillFromXmlTest, ReadingRefusesAFileOfAnotherFormBeforeAnyChange)
{
    RepeatedForm(kFillTestHead, QStringLiteral("vk:ÁltalánosAdatok"));
    // Page 1 is the main page, as the data sheet is page 0. The typed value serves as a marker: a
    // reset or a fill would replace it.
    m_doc->m_DocumentPages[1]->FindControlByID(15)->SetValue(QStringLiteral("megmarad"));
    // Setting a value may mark the form as changed, and a changed form brings up the save
    // question. Clearing the flag leaves the mismatch box as the one box to expect, and makes the
    // IsModified check below meaningful.
    m_doc->SetModifiedFlag(false);
    m_services.ClearMessageBoxes();
    const QString mismatch =
        QStringLiteral("A betöltendő fájlban lévő adatok nem felelnek meg a beolvasott dokumentum-sablonnak!");
    struct Case
    {
        const char* businessType;
        const char* file;
    };
    // The first file has company form "02" where the form has "09", and the second has no request
    // at all. The business type changes from row to row, while the form type stays the change
    // registration in all five.
    const Case cases[] = {
        {"09", "<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem Cégforma=\"02\"/></ny:Nyomtatvány>"},
        {"09", "<ny:Nyomtatvány/>"},
        {"1", "<lo:LétesítőOkirat><NyomtatványkitöltőAdatok/><EgyszemélyesKftAlapítóOkirat/></lo:LétesítőOkirat>"},
        {"2", "<lo:LétesítőOkirat><KftTársaságiSzerződés/></lo:LétesítőOkirat>"},
        {"1", "<lo:LétesítőOkirat><NyomtatványkitöltőAdatok/></lo:LétesítőOkirat>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_doc->m_strBusinessType = QString::fromLatin1(c.businessType);
        XMLNode* root = Parse(QString::fromUtf8(c.file));
        // Cleared for each file, so the count of one below belongs to this file alone.
        m_services.ClearMessageBoxes();
        EXPECT_FALSE(m_doc->ReadXmlDocument(root));
        // ReadXmlDocument leaves the tree to its caller, whether it succeeds or refuses.
        m_doc->Xml().DeleteNode(root);
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, mismatch);
        EXPECT_EQ(m_services.MessageBoxes()[0].icon, platform::TD_ERROR_ICON);
        // One depth is recorded per box, so {0} says that a single box appeared and that no busy
        // cursor was active at that moment. The next check covers the time after the return: every
        // start of the cursor was matched by an end.
        EXPECT_EQ(m_services.WaitCursorDepthsAtBoxes(), std::vector<int>{0}) << "no busy cursor over the box";
        EXPECT_EQ(m_services.WaitCursorDepth(), 0);
        EXPECT_EQ(m_doc->m_DocumentPages[1]->FindControlByID(15)->GetValue(), QStringLiteral("megmarad"));
        EXPECT_FALSE(m_doc->IsModified());
    }

    // A fitting file into a changed form: "keep editing" at the save question ends the reading
    // before the reset, the typed value stays.
    m_doc->m_strBusinessType = QStringLiteral("09");
    // The changed flag is what triggers the save question. The file itself fits, so a false result
    // here comes from the answer and not from a mismatch.
    m_doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    // The answer has to be queued before the read, because the question is asked inside that call.
    m_services.ScriptAnswer({1004, false}); // "A szerkesztés folytatása"
    XMLNode* fitting = Parse(QStringLiteral("<ny:Nyomtatvány><vk:VáltozásbejegyzésiKérelem Cégforma=\"09\"/></ny:Nyomtatvány>"));
    EXPECT_FALSE(m_doc->ReadXmlDocument(fitting));
    m_doc->Xml().DeleteNode(fitting);
    EXPECT_EQ(m_doc->m_DocumentPages[1]->FindControlByID(15)->GetValue(), QStringLiteral("megmarad"));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_TRUE(m_services.MessageBoxes()[0].mainInstruction.startsWith(QStringLiteral("Menti")));
    EXPECT_EQ(m_services.WaitCursorDepthsAtBoxes(), std::vector<int>{0}) << "no busy cursor over the question";

    // An unprefixed root of the right company form is renamed, prefixed and read.
    m_doc->ResetToDefault(nullptr);
    // Without a pending change the save question is skipped, so the request to check the data is
    // the one box expected below.
    m_doc->SetModifiedFlag(false);
    XMLNode* root = Parse(QStringLiteral("<Nyomtatvány><VáltozásbejegyzésiKérelem Cégforma=\"09\"><ÁltalánosAdatok>"
                                         "<r13:KépviseletreJogosultak>%1</r13:KépviseletreJogosultak></ÁltalánosAdatok>"
                                         "</VáltozásbejegyzésiKérelem></Nyomtatvány>")
                              .arg(Occurrence(nullptr, "Dóra")));
    m_services.ClearMessageBoxes();
    EXPECT_TRUE(m_doc->ReadXmlDocument(root));
    // The root is renamed in place: the pointer is the same as before the read, and the element
    // now has its prefix.
    EXPECT_EQ(root->GetName(), QStringLiteral("ny:Nyomtatvány"));
    m_doc->Xml().DeleteNode(root);
    EXPECT_EQ(HeadValues(), QStringLiteral("1=Dóra"));
    // Data read from a file counts as a change of the form, unlike the refused reads above, which
    // leave the flag clear.
    EXPECT_TRUE(m_doc->IsModified());
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u) << m_services.MessageBoxes()[0].mainInstruction.toStdString();
    EXPECT_EQ(m_services.MessageBoxes()[0].mainInstruction, QStringLiteral("Kérjük, ellenőrizze a beolvasott adatokat!"));
    EXPECT_EQ(m_services.WaitCursorDepthsAtBoxes(), std::vector<int>{0});
    EXPECT_EQ(m_services.WaitCursorDepth(), 0);
}

// Reading the file itself: its error boxes and its question about a file made elsewhere come
// with the normal pointer, and a "go on" brings the busy cursor back for the rest of the read.
TEST_F(FillFromXmlTest, TheFileReadShowsItsBoxesWithoutTheBusyCursor)
{
    testsupport::CTempFolder folder;
    const QString foreign = folder.Path(QStringLiteral("idegen.xml"));
    const QString broken = folder.Path(QStringLiteral("hibas.xml"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // No comment names a creator here, so the file counts as made elsewhere and the question
        // is asked.
        f.write("<ny:Nyomtatvány/>");
    }
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The creator comment keeps the question away, and the root element is never closed, so
        // the one box shown is the error about the malformed content.
        f.write("<!-- Creator=Pradix Version=1.0 --><ny:Nyomtatvány>");
    }
    struct Case
    {
        QString path;
        int answer;      // 0: none asked
        bool read;
    };
    const Case cases[] = {
        {folder.Path(QStringLiteral("nincs.xml")), 0, false}, // cannot be opened
        {broken, 0, false},                                   // not well-formed
        {foreign, platform::IDNO, false},                     // made elsewhere, not read
        {foreign, platform::IDYES, true},                     // made elsewhere, read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_services.ClearMessageBoxes();
        // An answer is queued just for the rows that expect a question, so none is left over for a
        // later case.
        if (c.answer)
            m_services.ScriptAnswer({c.answer, false});
        XMLNode* root = m_doc->ReadXmlFileToTree(c.path);
        EXPECT_EQ(root != nullptr, c.read);
        // The root is null in the three rows that are not read, so this relies on DeleteNode
        // accepting null.
        m_doc->Xml().DeleteNode(root);
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services.WaitCursorDepthsAtBoxes(), std::vector<int>{0}) << "no busy cursor over the box";
        EXPECT_EQ(m_services.WaitCursorDepth(), 0);
    }
}

TEST_F(FillFromXmlTest, DeedGroupWithTwoChildrenStopsAfterTheFurtherActivity)
{
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strBusinessType = QStringLiteral("1");
    // The page's only child is an unnamed block: the block stands for the page.
    auto* page = TemplatePage(QStringLiteral("Általános"), 0, QStringLiteral("ÁltalánosAdatok"));
    // The group has no element name of its own, so its fields are looked up directly under
    // ÁltalánosAdatok.
    Group(page, 60, {});
    Edit(page, 61, QStringLiteral("TovábbiTevékenység"));
    Edit(page, 62, QStringLiteral("Egyéb"));
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0060\"><Child Name=\"Edit_0061\"/>"
                                              "<Child Name=\"Edit_0062\"/></Child></Structure>"));
    struct Case
    {
        const char* group;
        const char* further;
        const char* other;
    };
    // The rows differ by the element "Más", which has no control. It raises the number of children
    // from two to three, and that alone decides whether "b" reaches field 62.
    const Case cases[] = {
        // two children, one of them the further activity: the rest of the page is skipped
        {"<TovábbiTevékenység>a</TovábbiTevékenység><Egyéb>b</Egyéb>", "a", ""},
        {"<TovábbiTevékenység>a</TovábbiTevékenység><Egyéb>b</Egyéb><Más>c</Más>", "a", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        m_doc->ResetToDefault(nullptr);
        // KftTársaságiSzerződés is the body that goes with business type "1" set above.
        Fill(Parse(QStringLiteral("<lo:LétesítőOkirat><NyomtatványkitöltőAdatok/><KftTársaságiSzerződés>"
                                  "<ÁltalánosAdatok>%1</ÁltalánosAdatok></KftTársaságiSzerződés></lo:LétesítőOkirat>")
                       .arg(QString::fromUtf8(c.group))),
             32);
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(61)->GetValue(), QString::fromUtf8(c.further));
        EXPECT_EQ(m_doc->m_DocumentPages[0]->FindControlByID(62)->GetValue(), QString::fromUtf8(c.other));
    }
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("true"));
}

TEST_F(FillFromXmlTest, CourtSupervisionFindsElementsWithTheCourtPrefix)
{
    m_doc->m_eFormDocType = kFormCompanyLegality;
    auto* page = TemplatePage(QStringLiteral("Kérelem"));
    // The three fields cover the three ways a name can meet the file: "Ügyszám" is found as
    // cgt:Ügyszám, "cgt:Megjegyzés" already has the prefix and must not get a second one, and
    // "Hiányzó" has no element and stays empty.
    Edit(page, 70, QStringLiteral("Ügyszám"));
    Edit(page, 71, QStringLiteral("cgt:Megjegyzés"));
    Edit(page, 72, QStringLiteral("Hiányzó"));
    m_doc->ResetToDefault(nullptr);
    Fill(Parse(QStringLiteral("<cgt:Nyomtatvány><cgt:Kérelem><cgt:Ügyszám>Cg.01</cgt:Ügyszám>"
                              "<cgt:Megjegyzés>m</cgt:Megjegyzés></cgt:Kérelem></cgt:Nyomtatvány>")),
         32);
    CDocPageSettings* filled = m_doc->m_DocumentPages[0];
    EXPECT_EQ(filled->FindControlByID(70)->GetValue(), QStringLiteral("Cg.01"));
    EXPECT_EQ(filled->FindControlByID(71)->GetValue(), QStringLiteral("m"));
    EXPECT_EQ(filled->FindControlByID(72)->GetValue(), QString());
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
}

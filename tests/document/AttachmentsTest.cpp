// Attachments and submitter data: rows spread over the attachment heads (boxes ticked for more
// pages and unticked when rows run out, the refill flag), and the submitter head filled from the
// current representative unless it has a name.

#include "tests/support/FormsTestHost.h"
#include "controls/IPageWindow.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlRadio.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

namespace {

// These element names serve both the controls' m_strXmlName and the XML that Rows() writes, so the
// two sides agree when one is renamed. The count-field test spells the same names out in its
// literal and has to be changed along with them.
const QString kAttHead = QStringLiteral("melleklet:Mellékletek");
const QString kAttRow = QStringLiteral("melleklet:Melléklet");
const QString kAttTitle = QStringLiteral("melleklet:Megnevezés");
const QString kAttCount = QStringLiteral("melleklet:MellékletekSzáma");

// A document whose head boxes insert (tick) or take away (untick) one attachment page each, as
// the supplement pages do: the new page's head follows the box's head.
class AttachDoc : public CKvrEditorDoc
{
public:
    // A tick calls makeHead to put a further page into the tree. An untick detaches the later
    // heads but leaves their pages and controls in place, so a test can still hold pointers to
    // them. The events list gives tests the exact order and number of changes.
    int OnHeadCheckChanged(CVyxCtrlCheck* check) override
    {
        events.push_back(check->m_bChecked ? 1 : -1);
        if (check->m_bChecked) {
            // Calling an empty std::function throws, so a document without makeHead just records
            // the tick.
            if (makeHead)
                makeHead();
            return 1;
        }
        // The heads after the box's head go with it.
        CKvrNode* head = check->GetHead(false);
        // The flag is raised after the detach check in each round, which keeps the box's own head.
        // With heads A, B, C and the box in A, A is compared first and stays, then B and C go. A
        // head not in the list detaches nothing.
        bool after = false;
        for (auto& [page, node] : heads) {
            // Detached heads stay listed with a null parent, so the comparison skips them on a
            // later untick and RemoveChild is not called twice for one node. Clearing the parent
            // is also what makes LiveTitles() leave out their rows.
            if (after && node->m_pParent == page)
                page->RemoveChild(node), node->m_pParent = nullptr;
            if (node == head)
                after = true;
        }
        return 1;
    }
    std::vector<int> events; // +1 ticked, −1 unticked
    std::function<void()> makeHead;
    // Heads in the order they were made, which the untick takes as their order in the document.
    // Whoever builds a head page must add it here, or unticking an earlier box will leave that
    // head in the tree.
    std::vector<std::pair<CDocPageSettings*, CKvrNode*>> heads;
};

class AttachmentsTest : public ::testing::Test
{
protected:
    // Both flags are process-wide globals, so they are set before the document exists and nothing
    // carries over from another test. The test services go in before the document is built for the
    // same reason.
    void SetUp() override
    {
        g_bDesignerMode = false;
        g_bRadioRefillAttachments = false;
        m_previous = platform::SetAppServices(&m_services);
        m_doc = std::make_unique<AttachDoc>();
        m_doc->m_eFormDocType = kFormChangeRegistration;
        m_doc->m_strVersion = QStringLiteral("3.20");
        // The row count is read when a box is ticked, not here, so a test may change m_rowsPerHead
        // after SetUp and still affect the pages made later.
        m_doc->makeHead = [this] { AddHeadPage(m_rowsPerHead); };
    }
    void TearDown() override
    {
        // The source is static and, in the derived fixture, captures the test object. It has to go
        // before that object does. The document is then destroyed while the test services are
        // still installed, and the earlier services come back last.
        CKvrEditorDoc::SetRepresentativeSource({});
        m_doc.reset();
        platform::SetAppServices(m_previous);
        g_bRadioRefillAttachments = false;
    }

    // Creates a control and puts it in the page's control list, but not in the node tree: the
    // caller still has to AddChild() it to a head, a row or the page.
    template <typename T>
    T* Make(CDocPageSettings* page, const QString& xmlName, int tagType = kTagNormal)
    {
        const std::uint16_t id = m_nextId++;
        auto* control = new T(nullptr, page, id, -1);
        // The node id combines the control id with the page id, so the page must have its
        // m_nPageId before any control is made on it.
        control->m_ControlId = CKvrNode::ControlId(id, page->m_nPageId);
        control->m_strXmlName = xmlName;
        control->m_eXmlTagType = tagType;
        control->m_rcPos = CVyxRect{1000, 20000, 3000, 19000};
        EXPECT_GE(page->AddControl(control), 0);
        return control;
    }
    // The page is registered twice: in the document's page list and as a child node, which puts
    // the heads hung below it into the document's tree.
    CDocPageSettings* NewPage()
    {
        auto* page = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
        page->m_nPageId = m_nextPageId++;
        page->m_bTemplate = false;
        m_doc->AddDocumentPage(page);
        m_doc->AddChild(page);
        return page;
    }
    // A page with one attachment head: the count field, the rows, the last row holding the box.
    CVyxCtrlGroup* AddHeadPage(int rows)
    {
        CDocPageSettings* page = NewPage();
        auto* head = Make<CVyxCtrlGroup>(page, kAttHead, kTagHead);
        head->m_eSubType = CVyxCtrlGroup::kControlBlock;
        page->AddChild(head);
        // The count field comes before the rows in the head. That order matters to a fill that
        // walks the fields in turn, and the count-field test builds its own head to get the
        // opposite one.
        auto* count = Make<CVyxCtrlEdit>(page, kAttCount);
        head->AddChild(count);
        m_counts.push_back(count);
        for (int r = 0; r < rows; ++r) {
            auto* row = Make<CVyxCtrlGroup>(page, kAttRow);
            row->m_eSubType = CVyxCtrlGroup::kControlBlock;
            head->AddChild(row);
            auto* title = Make<CVyxCtrlEdit>(page, kAttTitle);
            row->AddChild(title);
            m_titles.push_back(title);
            // With three rows the box lands in the row with r = 2. With zero rows the loop does
            // not run and the head has no box at all.
            if (r + 1 == rows) {
                auto* box = Make<CVyxCtrlCheck>(page, {});
                box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
                row->AddChild(box);
                m_boxes.push_back(box);
            }
        }
        m_doc->heads.emplace_back(page, head);
        return head;
    }
    // The titles of the heads still in the tree, in order.
    std::vector<QString> LiveTitles() const
    {
        std::vector<QString> out;
        for (CVyxCtrlEdit* t : m_titles) {
            // A title's parent is its row and the row's parent is its head. After an untick the
            // head has no parent, so its titles drop out here while keeping their index in
            // m_titles.
            CKvrNode* head = t->m_pParent ? t->m_pParent->m_pParent : nullptr;
            if (head && head->m_pParent)
                out.push_back(t->GetValue());
        }
        return out;
    }
    // Builds the rows T1 to Tn as text and parses them into the document's own tree. With the
    // count, Rows(5, true) has six children, the count first. The caller gives the result back
    // through DeleteNode() on the same tree.
    XMLNode* Rows(int n, bool withCount)
    {
        QString text = QStringLiteral("<%1>").arg(kAttHead);
        if (withCount)
            text += QStringLiteral("<%1>%2</%1>").arg(kAttCount).arg(n);
        for (int i = 1; i <= n; ++i)
            text += QStringLiteral("<%1><%2>T%3</%2></%1>").arg(kAttRow, kAttTitle).arg(i);
        text += QStringLiteral("</%1>").arg(kAttHead);
        XMLNode* root = nullptr;
        EXPECT_EQ(m_doc->Xml().Parse(text, root), 0);
        return root;
    }

    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<AttachDoc> m_doc;
    std::uint16_t m_nextId = 1000;
    std::uint16_t m_nextPageId = 1;
    // Rows on the pages that a tick adds. The first head takes its size from the AddHeadPage()
    // argument instead.
    int m_rowsPerHead = 10;
    // Titles of all heads in one run, in creation order: with ten rows per head, index 10 is the
    // first row of the second head.
    std::vector<CVyxCtrlEdit*> m_titles;
    std::vector<CVyxCtrlEdit*> m_counts;
    std::vector<CVyxCtrlCheck*> m_boxes;
};

TEST_F(AttachmentsTest, FillTakesRowsFromTheFrontAndHandsOutTheBox)
{
    CVyxCtrlGroup* head = AddHeadPage(3);
    XMLNode* rows = Rows(5, true);
    CVyxCtrlCheck* box = nullptr;
    m_doc->FillMellekletFromXml(head, m_doc->Xml(), rows, box);
    // The box comes back through the reference parameter, so the caller can decide afterwards
    // whether another page is needed.
    EXPECT_EQ(box, m_boxes[0]);
    EXPECT_EQ(m_titles[0]->GetValue(), QStringLiteral("T1"));
    EXPECT_EQ(m_titles[2]->GetValue(), QStringLiteral("T3"));
    // The leading count element was dropped, three rows taken: two left.
    ASSERT_EQ(rows->GetChildCount(), 2);
    m_doc->Xml().DeleteNode(rows);

    // Fewer rows than the head holds: the rest are reset; null head or element: nothing.
    rows = Rows(1, false);
    m_doc->FillMellekletFromXml(head, m_doc->Xml(), rows, box);
    EXPECT_EQ(m_titles[0]->GetValue(), QStringLiteral("T1"));
    EXPECT_EQ(m_titles[1]->GetValue(), QString());
    EXPECT_EQ(rows->GetChildCount(), 0);
    // The first fill had set the box, so a call that has nothing to do must still clear it.
    // Otherwise the caller would act on a box left from an earlier head.
    m_doc->FillMellekletFromXml(nullptr, m_doc->Xml(), rows, box);
    EXPECT_EQ(box, nullptr);
    m_doc->FillMellekletFromXml(head, m_doc->Xml(), nullptr, box);
    EXPECT_EQ(box, nullptr);
    m_doc->Xml().DeleteNode(rows);
}

TEST_F(AttachmentsTest, TheCountFieldIsFilledOnlyOutsideARefill)
{
    // A head whose count field comes after its only row (no box): the count element stays
    // for it.
    CDocPageSettings* page = NewPage();
    auto* head = Make<CVyxCtrlGroup>(page, kAttHead, kTagHead);
    page->AddChild(head);
    auto* row = Make<CVyxCtrlGroup>(page, kAttRow);
    head->AddChild(row);
    auto* title = Make<CVyxCtrlEdit>(page, kAttTitle);
    row->AddChild(title);
    auto* count = Make<CVyxCtrlEdit>(page, kAttCount);
    head->AddChild(count);
    for (bool refill : {false, true}) {
        g_bRadioRefillAttachments = refill;
        // The first round leaves 7 in the field, so it is emptied here. Otherwise the refill round
        // could not show that the field stays untouched.
        count->m_strValue.clear();
        XMLTree& tree = m_doc->Xml();
        XMLNode* rows = nullptr;
        ASSERT_EQ(tree.Parse(QStringLiteral("<a><melleklet:Melléklet><melleklet:Megnevezés>X</melleklet:Megnevezés>"
                                            "</melleklet:Melléklet><melleklet:MellékletekSzáma>7</melleklet:MellékletekSzáma></a>"),
                             rows),
                  0);
        CVyxCtrlCheck* box = nullptr;
        m_doc->FillMellekletFromXml(head, tree, rows, box);
        EXPECT_EQ(title->GetValue(), QStringLiteral("X"));
        EXPECT_EQ(count->GetValue(), refill ? QString() : QStringLiteral("7")) << refill;
        // The count element is consumed in both rounds, even when its value is not written. Left
        // behind, it would look like a row still waiting for a place.
        EXPECT_EQ(rows->GetChildCount(), 0);
        tree.DeleteNode(rows);
    }
}

TEST_F(AttachmentsTest, ElevenRowsOverATenRowHeadAndBack)
{
    AddHeadPage(10);
    for (int i = 0; i < 10; ++i)
        m_titles[size_t(i)]->m_strValue = QStringLiteral("T%1").arg(i + 1);
    // Ten rows fit the head: the refill changes nothing.
    m_doc->RefillAttachments(true);
    EXPECT_EQ(m_doc->events, std::vector<int>{});
    EXPECT_FALSE(g_bRadioRefillAttachments);

    XMLNode* rows = Rows(11, false);
    m_doc->SpreadAttachmentRows(kAttHead, rows);
    m_doc->Xml().DeleteNode(rows);
    // Ten rows fill the first head and one is left, so its box is ticked once. The new page has
    // ten rows, T11 takes the first, and the second head's box stays unticked as no row remains.
    ASSERT_EQ(m_doc->events, std::vector<int>{1});
    EXPECT_TRUE(m_boxes[0]->m_bChecked);
    std::vector<QString> live = LiveTitles();
    ASSERT_EQ(live.size(), 20u);
    EXPECT_EQ(live[10], QStringLiteral("T11"));
    EXPECT_EQ(live[11], QString());

    // The refill gathers the rows of both heads and hands them out again: nothing changes.
    m_doc->events.clear();
    m_doc->RefillAttachments(true);
    EXPECT_EQ(m_doc->events, std::vector<int>{});
    EXPECT_EQ(LiveTitles(), live);

    // Down to ten rows: the box is unticked, the second head goes.
    m_titles[10]->m_strValue.clear();
    // An emptied title no longer counts as a row, so ten of the twenty places are filled. They fit
    // the first head again, and its box is what gets unticked.
    m_doc->RefillAttachments(true);
    EXPECT_EQ(m_doc->events, std::vector<int>{-1});
    EXPECT_FALSE(m_boxes[0]->m_bChecked);
    EXPECT_EQ(LiveTitles().size(), 10u);
    EXPECT_FALSE(g_bRadioRefillAttachments);
}

TEST_F(AttachmentsTest, RefillRunsOnlyWhenForcedOrNestedAndEndsOnHeadsTakingNoRows)
{
    m_rowsPerHead = 2;
    AddHeadPage(2);
    XMLNode* rows = Rows(5, false);
    m_doc->SpreadAttachmentRows(kAttHead, rows);
    m_doc->Xml().DeleteNode(rows);
    // Five rows at two a head need three heads: 2 + 2 + 1. That is two ticks and one empty place
    // at the end.
    EXPECT_EQ(LiveTitles(), (std::vector<QString>{"T1", "T2", "T3", "T4", "T5", ""}));
    EXPECT_EQ(m_doc->events, (std::vector<int>{1, 1}));

    // Not forced, no refill running: nothing. Inside a refill: it runs and keeps the flag.
    m_titles[4]->m_strValue.clear();
    m_doc->events.clear();
    m_doc->RefillAttachments(false);
    EXPECT_EQ(m_doc->events, std::vector<int>{});
    // Raised by hand to act as a refill already under way. The inner call must not lower it, since
    // the outer one would then go on without it.
    g_bRadioRefillAttachments = true;
    m_doc->RefillAttachments(false);
    EXPECT_TRUE(g_bRadioRefillAttachments);
    // Four rows fill two heads exactly, so the second head's box is unticked and the third head
    // goes.
    EXPECT_EQ(m_doc->events, std::vector<int>{-1});
    EXPECT_EQ(LiveTitles().size(), 4u);
    // The nested call left the flag up, so the test lowers it itself before spreading rows outside
    // a refill.
    g_bRadioRefillAttachments = false;

    // Heads that take no row cannot ask for pages without end.
    m_rowsPerHead = 0;
    // These heads have a row and a box but no title field, so rows are never used up while each
    // head still offers a way to ask for another page.
    m_doc->makeHead = [this] {
        CDocPageSettings* page = NewPage();
        auto* head = Make<CVyxCtrlGroup>(page, kAttHead, kTagHead);
        page->AddChild(head);
        auto* box = Make<CVyxCtrlCheck>(page, {});
        auto* row = Make<CVyxCtrlGroup>(page, kAttRow);
        head->AddChild(row);
        row->AddChild(box);
        m_boxes.push_back(box);
        m_doc->heads.emplace_back(page, head);
    };
    rows = Rows(50, false);
    m_doc->events.clear();
    m_doc->SpreadAttachmentRows(kAttHead, rows);
    m_doc->Xml().DeleteNode(rows);
    // A loose bound on purpose: the exact stopping point is free, but a spread that ticked box
    // after box without using up rows would keep building pages and not get here.
    EXPECT_LE(m_doc->events.size(), 60u);
}

TEST_F(AttachmentsTest, NoHeadsOrNoRowsLeaveTheDocumentAlone)
{
    m_doc->RefillAttachments(true);
    m_doc->SpreadAttachmentRows(kAttHead, nullptr);
    EXPECT_TRUE(m_doc->events.empty());
    AddHeadPage(2);
    m_doc->SpreadAttachmentRows(kAttHead, nullptr);
    EXPECT_TRUE(m_doc->events.empty());
    EXPECT_EQ(LiveTitles(), (std::vector<QString>{"", ""}));
}

// ---- submitter data

class SubmitterTest : public AttachmentsTest
{
protected:
    // The base SetUp must run first because it creates the document that gets the window. The base
    // TearDown also clears the source set here, so this class needs none of its own.
    void SetUp() override
    {
        AttachmentsTest::SetUp();
        m_doc->SetFirstPageWindow(&m_host);
        CKvrEditorDoc::SetRepresentativeSource([this](XMLTree& tree, bool newLayout) -> XMLNode* {
            // Counted before the record check, so a test can tell "not asked" from "asked, but
            // nobody found".
            ++m_calls;
            m_newLayout = newLayout;
            if (!m_haveRecord)
                return nullptr;
            XMLNode* root = nullptr;
            EXPECT_EQ(tree.Parse(m_prefixed ? QStringLiteral("<jka:Képviselő><Név>Dr. Kiss Anna</Név></jka:Képviselő>")
                                            : QStringLiteral("<Képviselő><Név>Dr. Kiss Anna</Név></Képviselő>"),
                                 root),
                      0);
            return root;
        });
    }
    // A head (or, form type 7, a child "cg:Képviselő" of a "cgt:BenyújtóFélAdatai" head) with a
    // "Név" and a "nev:Név" field.
    void MakeSubmitterHead(bool type7)
    {
        CDocPageSettings* page = NewPage();
        CVyxCtrlGroup* target = nullptr;
        if (type7) {
            auto* head = Make<CVyxCtrlGroup>(page, QStringLiteral("cgt:BenyújtóFélAdatai"), kTagHead);
            page->AddChild(head);
            target = Make<CVyxCtrlGroup>(page, QStringLiteral("cg:Képviselő"));
            head->AddChild(target);
        } else {
            target = Make<CVyxCtrlGroup>(page, QStringLiteral("Képviselő"), kTagHead);
            page->AddChild(target);
        }
        target->m_eSubType = CVyxCtrlGroup::kControlBlock;
        // Both name fields matter: text in either one marks the head as named and keeps the
        // representative out.
        m_name = Make<CVyxCtrlEdit>(page, QStringLiteral("Név"));
        target->AddChild(m_name);
        m_nevName = Make<CVyxCtrlEdit>(page, QStringLiteral("nev:Név"));
        target->AddChild(m_nevName);
    }

    // The document holds a pointer to this host. TearDown destroys the document while the host is
    // still alive.
    testsupport::CFormsTestHost m_host;
    int m_calls = 0;
    bool m_newLayout = false;
    bool m_haveRecord = true;
    bool m_prefixed = false; // the element carries its prefix, as the lawyer's does
    CVyxCtrlEdit* m_name = nullptr;
    CVyxCtrlEdit* m_nevName = nullptr;
};

TEST_F(SubmitterTest, AnEmptySubmitterHeadTakesTheRepresentative)
{
    struct Row
    {
        int formType;
        const char* version;
        bool expectFilled;
        bool expectNewLayout;
    };
    const Row rows[] = {
        {kFormCompanyRegistration, "3.18.1", true, true},
        {kFormChangeRegistration, "3.18.0", true, false},
        {kFormNameReservation, "3.20", true, true},
        {kFormCompanyLegality, "3.20", true, false},
        {kFormPaymentOrder, "3.20", false, false},
        {kFormFoundingDeed, "3.20", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.formType);
        // Each row needs an untouched document, so the fixture is taken down and set up again
        // inside the loop. The framework's own TearDown then closes the last round.
        // MakeSubmitterHead() must follow, as the field pointers still point into the document
        // just destroyed.
        TearDown();
        m_calls = 0;
        // Form types that get no fill expect false here, so the value seen in an earlier row must
        // not survive.
        m_newLayout = false;
        SetUp();
        m_doc->m_eFormDocType = row.formType;
        m_doc->m_strVersion = QString::fromLatin1(row.version);
        MakeSubmitterHead(row.formType == kFormCompanyLegality);
        m_doc->FillSubmitterData();
        EXPECT_EQ(m_name->GetValue(), row.expectFilled ? QStringLiteral("Dr. Kiss Anna") : QString());
        EXPECT_EQ(m_newLayout, row.expectNewLayout);
    }
}

TEST_F(SubmitterTest, APrefixedElementFillsTheLegalityFormsSubmitterBlock)
{
    // The lawyer's element is "jka:…": below the submitter's head its block is "cg:" and the
    // local name, not "cg:jka:…".
    m_prefixed = true;
    m_doc->m_eFormDocType = kFormCompanyLegality;
    m_doc->m_strVersion = QStringLiteral("3.20");
    MakeSubmitterHead(true);
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_name->GetValue(), QStringLiteral("Dr. Kiss Anna"));
}

TEST_F(SubmitterTest, ANamedHeadNoRecordDesignerModeOrNoViewLeaveItAlone)
{
    // The fixture's change registration at 3.20 is a form that does get filled, so each empty
    // result below comes from the one condition being tested.
    MakeSubmitterHead(false);
    m_name->m_strValue = QStringLiteral("Nagy Béla");
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_name->GetValue(), QStringLiteral("Nagy Béla"));
    m_name->m_strValue.clear();
    m_nevName->m_strValue = QStringLiteral("Nagy Béla");
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_name->GetValue(), QString());

    m_nevName->m_strValue.clear();
    m_haveRecord = false;
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_name->GetValue(), QString());
    m_haveRecord = true;

    // In designer mode and without a view the source must not even be asked, which the call count
    // shows and an empty field alone would not.
    m_calls = 0;
    g_bDesignerMode = true;
    m_doc->FillSubmitterData();
    g_bDesignerMode = false;
    m_doc->SetFirstPageWindow(nullptr);
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_calls, 0);
    EXPECT_EQ(m_name->GetValue(), QString());
    m_doc->SetFirstPageWindow(&m_host);
    // With every condition met the same head is filled, which shows that the refusals above were
    // not due to a badly built form.
    m_doc->FillSubmitterData();
    EXPECT_EQ(m_name->GetValue(), QStringLiteral("Dr. Kiss Anna"));
}

} // namespace

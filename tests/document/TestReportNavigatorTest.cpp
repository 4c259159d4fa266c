// The test report's navigator over a real form: heads by XML name across pages, sub-section
// numbers, sub-heads, descent by XML path and the structure tree; clicks on report rows that
// reach the control's page in the page window; a document closed under an open report.

#include "document/TestReportNavigator.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlDate.h"
#include "core/UrlEncoding.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "tests/pages/PageTestSupport.h"
#include "validation/CXmlChecker.h"
#include "validation/gui/CTestReportDlg.h"
#include "widgets/CListControlDlg.h"

#include <QCoreApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The document kind that shows a structure tree.
class CNavigatorCompanyDoc : public CKvrEditorDoc
{
public:
    bool IsCompanyFormDocument() const override { return true; }
};

// A structure tree whose items carry the nodes (texts come from the nodes).
using NavigatorTree = pagetest::CFakeStructureTree;

// The handle the navigator gives for a node.
ITestReportNavigator::Node NavigatorNode(const CKvrNode* node)
{
    return node;
}

const QString kNavigatorHead = QStringLiteral("r3:CégRövidNeve");

// The report's checked XML: the name in the second sub-section of the short-name head (line 7).
const QString kNavigatorXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<!-- Quillon -->\r\n"
    "<ck:CégbejegyzésiKérelem>\r\n"
    " <ck:ÁltalánosAdatok>\r\n"
    "  <r3:CégRövidNeve>\r\n"
    "   <r3:Alrovat sorszám=\"2\">\r\n"
    "    <nev:Név>B Kft</nev:Név>\r\n"
    "   </r3:Alrovat>\r\n"
    "  </r3:CégRövidNeve>\r\n"
    " </ck:ÁltalánosAdatok>\r\n"
    "</ck:CégbejegyzésiKérelem>\r\n");

// urlap / ck:CégbejegyzésiKérelem / ck:ÁltalánosAdatok with three pages (ids 1, 5, 9): two
// short-name heads, each with a sub-head numbered 1 and 2 holding a name field, and a seat head
// without a sub-head.
class TestReportNavigatorTest : public pagetest::CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_designer.documentTree = &m_tree;
        SetDesignerServices(&m_designer);
    }
    void TearDown() override
    {
        SetDesignerServices(nullptr);
        m_view.reset();
        CDocFixture::TearDown();
    }

    void BuildForm(bool company, int kind)
    {
        m_doc = company ? std::make_unique<CNavigatorCompanyDoc>() : std::make_unique<CKvrEditorDoc>();
        m_doc->m_eFormDocType = kind;
        m_doc->m_strVersion = QStringLiteral("3.18.1");
        m_doc->m_strXmlName = QStringLiteral("urlap");
        auto* request = new CKvrNode(QStringLiteral("ck:CégbejegyzésiKérelem"));
        m_doc->AddChild(request);
        auto* general = new CKvrNode(QStringLiteral("ck:ÁltalánosAdatok"));
        request->AddChild(general);
        for (int i = 0; i < 2; ++i) {
            CDocPageSettings* page = NewPage(std::uint16_t(1 + 4 * i));
            general->AddChild(page);
            heads[i] = Group(page, 10, kNavigatorHead, kTagHead);
            page->AddChild(heads[i]);
            subheads[i] = Group(page, 11, QStringLiteral("r3:Alrovat"));
            heads[i]->AddChild(subheads[i]);
            CVyxCtrlEdit* number = Edit(page, 12, QStringLiteral("sorszám"), QString::number(i + 1), kTagAttributum);
            subheads[i]->AddAttributeControl(number);
            names[i] = Edit(page, 13, QStringLiteral("nev:Név"), i ? QStringLiteral("B Kft") : QStringLiteral("A Kft"));
            subheads[i]->AddChild(names[i]);
        }
        CDocPageSettings* seatPage = NewPage(9);
        general->AddChild(seatPage);
        seat = Group(seatPage, 10, QStringLiteral("r5:CégSzékhelye"), kTagHead);
        seatPage->AddChild(seat);
        seatAddress = Edit(seatPage, 11, QStringLiteral("cim:Cím"), QStringLiteral("Budapest"));
        seat->AddChild(seatAddress);
    }

    // The page window over the document, on its first page.
    CKvrEditorPageDlg& Show()
    {
        return pagetest::ShowDocumentView(m_view, *m_doc);
    }

    CDesignerServices m_designer;
    NavigatorTree m_tree;
    std::unique_ptr<CKvrEditorView> m_view;
    CVyxCtrlGroup* heads[2] = {};
    CVyxCtrlGroup* subheads[2] = {};
    CVyxCtrlEdit* names[2] = {};
    CVyxCtrlGroup* seat = nullptr;
    CVyxCtrlEdit* seatAddress = nullptr;
};

TEST_F(TestReportNavigatorTest, HeadsNumbersSubheadsPathsAndPages)
{
    BuildForm(true, kFormCompanyRegistration);
    CTestReportNavigator navigator(*m_doc);
    EXPECT_TRUE(navigator.HasDocument());
    EXPECT_EQ(navigator.FormDocType(), 0);
    EXPECT_TRUE(navigator.HasStructureTree());

    // Heads of one name in document order across pages; none for an unknown or empty name.
    const QList<ITestReportNavigator::Node> found = navigator.FindHeads(kNavigatorHead);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], NavigatorNode(heads[0]));
    EXPECT_EQ(found[1], NavigatorNode(heads[1]));
    EXPECT_EQ(navigator.FindHeads(QStringLiteral("r5:CégSzékhelye")), QList<ITestReportNavigator::Node>{NavigatorNode(seat)});
    EXPECT_TRUE(navigator.FindHeads(QStringLiteral("r9:Nincs")).isEmpty());
    EXPECT_TRUE(navigator.FindHeads({}).isEmpty());
    // A sub-head's field is no head even when it carries a head's name.
    EXPECT_TRUE(navigator.FindHeads(QStringLiteral("nev:Név")).isEmpty());

    QString text = QStringLiteral("régi");
    ASSERT_TRUE(navigator.SorszamText(heads[1], text));
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_FALSE(navigator.SorszamText(seat, text)); // no sub-head, no number
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(navigator.SorszamText(nullptr, text));

    EXPECT_EQ(navigator.Subhead(heads[0]), NavigatorNode(subheads[0]));
    EXPECT_EQ(navigator.Subhead(seat), nullptr);
    EXPECT_EQ(navigator.FindByXmlPath(subheads[1], QStringLiteral("nev:Név")), NavigatorNode(names[1]));
    EXPECT_EQ(navigator.FindByXmlPath(heads[1], QStringLiteral("r3:Alrovat/nev:Név")), NavigatorNode(names[1]));
    EXPECT_EQ(navigator.FindByXmlPath(heads[1], QStringLiteral("r3:Alrovat/nev:Nincs")), nullptr);
    EXPECT_EQ(navigator.FindByXmlPath(heads[1], {}), nullptr);
    EXPECT_EQ(navigator.FindByXmlPath(m_doc->m_Children.front(), QStringLiteral("ck:ÁltalánosAdatok")), nullptr);

    EXPECT_EQ(navigator.XmlText(names[1]), QStringLiteral("B Kft"));
    EXPECT_TRUE(navigator.XmlText(m_doc->m_Children.front()).isEmpty()); // no control
    EXPECT_EQ(navigator.PageNumber(names[1]), 5);
    EXPECT_EQ(navigator.PageNumber(seatAddress), 9);
    EXPECT_EQ(navigator.PageNumber(m_doc->m_Children.front()), 0);

    // The structure tree: a head's item, its children, their texts and controls.
    const HSTRUCTITEM headItem = m_tree.Add(0, heads[1]);
    subheads[1]->m_strLabel = UrlEncode(QStringLiteral("3/2 B Kft"), true);
    const HSTRUCTITEM subItem = m_tree.Add(headItem, subheads[1]);
    const HSTRUCTITEM nameItem = m_tree.Add(headItem, names[1]);
    const HSTRUCTITEM plainItem = m_tree.Add(headItem, nullptr);
    const auto item = [](HSTRUCTITEM value) { return reinterpret_cast<ITestReportNavigator::TreeItem>(value); };
    EXPECT_EQ(navigator.TreeItemOf(heads[1]), item(headItem));
    EXPECT_EQ(navigator.TreeItemOf(heads[0]), nullptr);
    EXPECT_EQ(navigator.TreeChildren(item(headItem)),
              (QList<ITestReportNavigator::TreeItem>{item(subItem), item(nameItem), item(plainItem)}));
    EXPECT_EQ(navigator.TreeItemText(item(subItem)), QStringLiteral("3/2 B Kft"));
    EXPECT_EQ(navigator.TreeItemText(item(nameItem)), QStringLiteral("nev:Név"));
    EXPECT_TRUE(navigator.TreeItemText(item(plainItem)).isEmpty());
    EXPECT_EQ(navigator.TreeItemControl(item(nameItem)), NavigatorNode(names[1]));
    EXPECT_EQ(navigator.TreeItemControl(item(plainItem)), nullptr);

    // Without the program's services there is no tree to reach.
    SetDesignerServices(nullptr);
    EXPECT_EQ(navigator.TreeItemOf(heads[1]), nullptr);
    EXPECT_TRUE(navigator.TreeChildren(item(headItem)).isEmpty());
}

TEST_F(TestReportNavigatorTest, ReportClicksReachTheControlsPage)
{
    struct Case
    {
        const char* what;
        bool company;
        int kind;
        bool xmlRow; // an XML error row (else a content row)
        CCheckListRow row;
        int expectedIndex;
    };
    const Case cases[] = {
        {"XML error in the second sub-section, with a tree", true, 0, true, {}, 1},
        {"XML error, no tree: the page command", false, 1, true, {}, 1},
        {"content row: the tree item's control", true, 0, false,
         {kNavigatorHead, 3, QStringLiteral("3/2"), QStringLiteral("Név: hiányzik")}, 1},
        {"content row, no tree: the head's page", false, 1, false,
         {kNavigatorHead, 3, QStringLiteral("3/2"), QStringLiteral("Név: hiányzik")}, 1},
        {"content row without position: the first head", true, 0, false,
         {QStringLiteral("r5:CégSzékhelye"), 5, {}, QStringLiteral("hiányzik")}, 2},
        {"content row of an unknown sub-section: stays", true, 0, false,
         {kNavigatorHead, 3, QStringLiteral("3/7"), QStringLiteral("Név: hiányzik")}, 0},
    };
    for (const Case& c : cases) {
        m_view.reset();
        m_tree.m_items.clear();
        BuildForm(c.company, c.kind);
        const HSTRUCTITEM headItem = m_tree.Add(0, heads[1]);
        subheads[1]->m_strLabel = UrlEncode(QStringLiteral("3/2 Cím"), true);
        m_tree.Add(headItem, subheads[1]);
        m_tree.Add(headItem, names[1]);
        CKvrEditorPageDlg& window = Show();
        ASSERT_EQ(window.GetCurrentPageIndex(), 0) << c.what;

        CTestReportDlg dlg(new CTestReportNavigator(*m_doc), nullptr);
        if (c.xmlRow) {
            dlg.SetXml(kNavigatorXml);
            dlg.error({QStringLiteral("hiba"), 7, 5, {}});
            Q_EMIT dlg.findChild<CListControlDlg*>(QStringLiteral("11175"))->ListClicked(11175, 0);
        } else {
            dlg.ContentList()->AppendRow(c.row);
            Q_EMIT dlg.findChild<CListControlDlg*>(QStringLiteral("11176"))->ListClicked(11176, 0);
        }
        EXPECT_EQ(window.GetCurrentPageIndex(), c.expectedIndex) << c.what;
    }
}

// The check's row for a date that cannot be read leads to the date field's page, with the
// structure tree (to the field itself) and without it (the head's page).
TEST_F(TestReportNavigatorTest, UnreadableDateRowLeadsToTheField)
{
    ASSERT_TRUE(theXmlChecker.Init());
    for (const bool company : {true, false}) {
        SCOPED_TRACE(company ? "with the tree" : "no tree");
        m_view.reset();
        m_tree.m_items.clear();
        BuildForm(company, company ? 0 : 1);
        CDocPageSettings* page = names[1]->GetPage();
        ASSERT_NE(page, nullptr);
        auto* date = Make<CVyxCtrlDate>(page, 14, QStringLiteral("Kelte"));
        date->m_eSubType = kDateTotal;
        date->m_bReadOnly = false;
        date->m_strValue = QStringLiteral("2026.02.30");
        subheads[1]->AddChild(date);
        // The head's section number, which the row's position carries.
        CVyxCtrlEdit* rovat = Edit(page, 15, QStringLiteral("rovat"), {}, kTagAttributum);
        rovat->m_strDefault = QStringLiteral("3");
        heads[1]->AddAttributeControl(rovat);
        const HSTRUCTITEM headItem = m_tree.Add(0, heads[1]);
        m_tree.Add(headItem, names[1]);
        m_tree.Add(headItem, date);
        CKvrEditorPageDlg& window = Show();
        ASSERT_EQ(window.GetCurrentPageIndex(), 0);

        CTestReportDlg dlg(new CTestReportNavigator(*m_doc), nullptr);
        EXPECT_FALSE(m_doc->TestDocument(&dlg));
        QTableWidget* rows = dlg.ContentTable();
        int row = -1;
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->item(i, 2) && rows->item(i, 2)->text() == QStringLiteral("Kelte: érvénytelen dátum"))
                row = i;
        ASSERT_GE(row, 0) << "the date has its row";
        EXPECT_EQ(rows->item(row, 1)->text(), QStringLiteral("3/2"));
        Q_EMIT dlg.findChild<CListControlDlg*>(QStringLiteral("11176"))->ListClicked(11176, row);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.GetCurrentPageIndex(), 1);
        EXPECT_EQ(window.GetCurrentPage(), page);
    }
    theXmlChecker.Terminate();
}

TEST_F(TestReportNavigatorTest, ClosedDocumentLeavesTheReportHarmless)
{
    BuildForm(true, kFormCompanyRegistration);
    int activations = 0;
    int commands = 0;
    CTestReportNavigator::Hooks hooks;
    hooks.activateFrame = [&](CKvrEditorDoc&) { ++activations; };
    hooks.sendPageCommand = [&](CKvrEditorDoc&, int) {
        ++commands;
        return true;
    };
    auto* navigator = new CTestReportNavigator(*m_doc, hooks);
    CTestReportNavigator other(*m_doc);
    CTestReportDlg dlg(navigator, nullptr);
    dlg.ContentList()->AppendRow({QStringLiteral("r5:CégSzékhelye"), 5, {}, QStringLiteral("hiányzik")});
    auto* content = dlg.findChild<CListControlDlg*>(QStringLiteral("11176"));
    ASSERT_TRUE(content);
    Q_EMIT content->ListClicked(11176, 0);
    EXPECT_EQ(activations, 1);

    // The page command goes through the program's hook while one is given.
    navigator->SendPageCommand(0x4000 + 5);
    EXPECT_EQ(commands, 1);

    m_doc.reset();
    EXPECT_FALSE(navigator->HasDocument());
    EXPECT_FALSE(other.HasDocument());
    Q_EMIT content->ListClicked(11176, 0);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(navigator->FindHeads(kNavigatorHead).isEmpty());
    navigator->SendPageCommand(0x4000 + 5);
    navigator->GoToControl(nullptr);
    navigator->ActivateFrame();
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(activations, 1);
}

} // namespace

// The form document as the checker reaches it: heads, request children and node builds of a
// real node tree, and the control check of a head run through the real checker, alone, from a
// page and re-entered by the VAT statement rule of a whole-document check.

#include "document/FormDocChecker.h"

#include "tests/pages/PageTestSupport.h"
#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pagetest::CFakeStructureTree;

// A company-form document: the kind whose structure tree shows the heads' check states.
class CFormCheckCompanyDoc : public CKvrEditorDoc
{
public:
    bool IsCompanyFormDocument() const override { return true; }
};

// Records the rows the checker lists.
class CFormCheckList : public ICheckListControl
{
public:
    void DeleteAllItems() override { rows.clear(); }
    void AppendRow(const CCheckListRow& row) override { rows << row.message; }
    void Redraw() override {}
    int GetItemCount() const override { return int(rows.size()); }
    bool DeleteItem(int index) override
    {
        if (index < 0 || index >= rows.size())
            return false;
        rows.removeAt(index);
        return true;
    }
    QStringList rows;
};

const QString kFormCheckKiva = QStringLiteral("Kisvállalati adóalanyiság (KIVA) és a kisadózó vállalkozások tételes "
                                              "adója szerinti adóalanyiság (KATA) egyidejűleg nem választható");

// urlap / ck:CégbejegyzésiKérelem (Cégforma 3) / ck:Adatlap with a page holding the VAT statement
// head and a statement page holding two small-taxpayer statement heads (the second empty).
class FormDocCheckerTest : public pagetest::CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_doc = std::make_unique<CFormCheckCompanyDoc>();
        m_doc->m_eFormDocType = kFormCompanyRegistration;
        m_doc->m_strVersion = QStringLiteral("3.18.1");
        m_doc->m_strXmlName = QStringLiteral("urlap");
        ASSERT_TRUE(m_checker.Init());
        CXmlChecker::SetShowWarningProvider({});

        request = new CKvrNode(QStringLiteral("ck:CégbejegyzésiKérelem"));
        request->SetAttribute(QStringLiteral("Cégforma"), QStringLiteral("3"));
        m_doc->AddChild(request);
        sheet = new CKvrNode(QStringLiteral("ck:Adatlap"));
        request->AddChild(sheet);

        CDocPageSettings* vatPage = NewPage(1);
        sheet->AddChild(vatPage);
        vat = Group(vatPage, 1, QStringLiteral("afa:ÁfaNyilatkozat"), kTagSingleHead);
        vatPage->AddChild(vat);
        vat->AddChild(Edit(vatPage, 2, QStringLiteral("afa:a-pont"), QStringLiteral("true")));
        pointI = Edit(vatPage, 3, QStringLiteral("afa:i-pont"));
        vat->AddChild(pointI);

        CDocPageSettings* statementPage = NewPage(2);
        sheet->AddChild(statementPage);
        statement = Group(statementPage, 10, QStringLiteral("ck:KisadózóiNyilatkozat"), kTagHead);
        statementPage->AddChild(statement);
        CVyxCtrlGroup* taxpayer = Group(statementPage, 11, QStringLiteral("ck:Kisadózó"));
        statement->AddChild(taxpayer);
        taxpayer->AddChild(Edit(statementPage, 12, QStringLiteral("nev:Név"), QStringLiteral("Kiss Anna")));
        taxpayer->AddChild(Edit(statementPage, 13, QStringLiteral("aj:AdóazonosítóJel"), QStringLiteral("8365031230")));
        emptyStatement = Group(statementPage, 20, QStringLiteral("ck:KisadózóiNyilatkozat"), kTagHead);
        statementPage->AddChild(emptyStatement);
        emptyStatement->AddChild(Edit(statementPage, 21, QStringLiteral("nev:Név")));

        vatItem = tree.Add(0, vat);
        statementItem = tree.Add(0, statement);
    }
    void TearDown() override
    {
        m_checker.Terminate();
        CXmlChecker::SetShowWarningProvider({});
        XsdImport::SetSchemaFolder({});
        CDocFixture::TearDown();
    }

    // The last image the structure tree got for the item; 0 when none.
    int LastImage(HSTRUCTITEM item) const
    {
        int image = 0;
        for (const auto& [called, value] : tree.m_calls)
            if (called == item)
                image = value;
        return image;
    }

    CXmlChecker m_checker;
    CFakeStructureTree tree;
    CKvrNode* request = nullptr;
    CKvrNode* sheet = nullptr;
    CVyxCtrlGroup* vat = nullptr;
    CVyxCtrlEdit* pointI = nullptr;
    CVyxCtrlGroup* statement = nullptr;
    CVyxCtrlGroup* emptyStatement = nullptr;
    HSTRUCTITEM vatItem = 0;
    HSTRUCTITEM statementItem = 0;
};

TEST_F(FormDocCheckerTest, HeadsRequestChildrenAndNodeBuilds)
{
    CFormDocChecker adapter(*m_doc, m_checker);
    EXPECT_EQ(adapter.FormDocType(), 0);
    EXPECT_EQ(adapter.Version(), QStringLiteral("3.18.1"));
    EXPECT_EQ(&adapter.XmlTree(), &m_doc->Xml());

    // Heads by XML name across the pages, in document order; the same node has one face.
    CFormHeadSearch search;
    IFormNode* first = adapter.FindFirstHead(search, QStringLiteral("ck:KisadózóiNyilatkozat"));
    IFormNode* second = adapter.FindNextHead(search);
    EXPECT_EQ(first, adapter.NodeOf(statement));
    EXPECT_EQ(second, adapter.NodeOf(emptyStatement));
    EXPECT_EQ(adapter.FindNextHead(search), nullptr);
    EXPECT_EQ(adapter.FindFirstHead(search, QStringLiteral("afa:ÁfaNyilatkozat")), adapter.NodeOf(vat));
    EXPECT_EQ(adapter.FindFirstHead(search, QStringLiteral("ck:Nincs")), nullptr);
    EXPECT_EQ(adapter.FindNextHead(search), nullptr);
    // A search that was never started finds nothing.
    CFormHeadSearch fresh;
    EXPECT_EQ(adapter.FindNextHead(fresh), nullptr);

    // The request node's children by name; pages between them are passed through.
    EXPECT_EQ(adapter.RequestChild(QStringLiteral("ck:Adatlap")), adapter.NodeOf(sheet));
    EXPECT_EQ(adapter.RequestChild(QStringLiteral("ck:ÁltalánosAdatok")), nullptr);

    // A node built alone: a detached element of its filing XML, or null when it yields nothing.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->IsEmpty());
    EXPECT_TRUE(second->IsEmpty());
    XMLNode* built = first->BuildXML(m_doc->Xml());
    ASSERT_TRUE(built);
    EXPECT_EQ(built->parent, nullptr);
    EXPECT_EQ(Text(built), QStringLiteral("<ck:KisadózóiNyilatkozat><ck:Kisadózó><nev:Név>Kiss Anna</nev:Név>"
                                          "<aj:AdóazonosítóJel>8365031230</aj:AdóazonosítóJel></ck:Kisadózó>"
                                          "</ck:KisadózóiNyilatkozat>"));
    EXPECT_EQ(second->BuildXML(m_doc->Xml()), nullptr);

    // The structure tree counts only with its window and for a company-form document.
    EXPECT_FALSE(adapter.HasStructureTree());
    adapter.SetStructureTree(&tree);
    EXPECT_TRUE(adapter.HasStructureTree());
    CKvrEditorDoc plain;
    CFormDocChecker plainAdapter(plain, m_checker);
    plainAdapter.SetStructureTree(&tree);
    EXPECT_FALSE(plainAdapter.HasStructureTree());
    adapter.NodeOf(vat)->SetHeadStateImageIdx(2);
    EXPECT_EQ(LastImage(vatItem), 2);
    EXPECT_EQ(vat->m_nStateImage, 2);
}

TEST_F(FormDocCheckerTest, ControlCheckOfAHeadSetsItsState)
{
    CFormDocChecker adapter(*m_doc, m_checker);
    adapter.SetStructureTree(&tree);

    // The statement head alone: its path from the root is built, checked, and the result is
    // the head's state; the VAT head was not built, so the fallback reads it through the head.
    const int result = adapter.NodeOf(statement)->CheckXml(nullptr);
    EXPECT_GE(result, 1);
    EXPECT_EQ(statement->m_nStateImage, result);
    EXPECT_EQ(LastImage(statementItem), result);
    EXPECT_TRUE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_pDoc, &adapter);
    // The build's path marks are gone: a full check afterwards sees every branch.
    EXPECT_EQ(m_doc->m_pCurrentChild, nullptr);
    EXPECT_EQ(request->m_pCurrentChild, nullptr);

    // With a list the rows go there; the result is the same.
    CFormCheckList list;
    EXPECT_EQ(adapter.NodeOf(statement)->CheckXml(&list), result);

    // An empty head builds only its ancestors' path: still a check, never a crash.
    EXPECT_GE(adapter.NodeOf(emptyStatement)->CheckXml(nullptr), 0);
    EXPECT_EQ(adapter.CheckControl(nullptr, nullptr), 0);
}

TEST_F(FormDocCheckerTest, VatStatementReachesTheStatementHeads)
{
    CFormDocChecker adapter(*m_doc, m_checker);
    adapter.SetStructureTree(&tree);

    // Point i) ticked with a filled statement head: the KIVA row (once from the VAT statement,
    // once from the small-taxpayer statement), the head shown as an error.
    pointI->m_strValue = QStringLiteral("true");
    CFormCheckList list;
    EXPECT_EQ(adapter.CheckDocumentContent(&list, false), 3);
    EXPECT_EQ(list.rows.count(kFormCheckKiva), 2) << list.rows.join(u'\n').toStdString();
    EXPECT_EQ(LastImage(statementItem), 3);
    EXPECT_EQ(statement->m_nStateImage, 3);
    // The empty head after it is left alone.
    EXPECT_EQ(emptyStatement->m_nStateImage, 0);

    // Without point i) the rule runs the control check of the filled head (re-entering the
    // checker through the document); the head's state is its own check's result, the outer
    // check keeps its document, walk flag and rows.
    pointI->m_strValue.clear();
    tree.m_calls.clear();
    statement->m_nStateImage = 0;
    list.rows.clear();
    const int outer = adapter.CheckDocumentContent(&list, false);
    EXPECT_GE(outer, 1);
    EXPECT_FALSE(list.rows.contains(kFormCheckKiva));
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_pDoc, &adapter);
    const int nested = statement->m_nStateImage;
    EXPECT_GE(nested, 1);
    EXPECT_EQ(LastImage(statementItem), nested);
    // The same head checked on its own gets the same state.
    statement->m_nStateImage = 0;
    EXPECT_EQ(adapter.NodeOf(statement)->CheckXml(nullptr), nested);
}

TEST_F(FormDocCheckerTest, ChangeRegistrationCompanyIdentifierHead)
{
    // A change-registration form: urlap / vk:VáltozásbejegyzésiKérelem / vk:Adatlap with the
    // company identifier head (a registry number of the wrong length).
    tree.m_items.clear();
    m_doc = std::make_unique<CFormCheckCompanyDoc>();
    m_doc->m_eFormDocType = kFormChangeRegistration;
    m_doc->m_strVersion = QStringLiteral("3.15.9");
    m_doc->m_strXmlName = QStringLiteral("urlap");
    auto* changeRequest = new CKvrNode(QStringLiteral("vk:VáltozásbejegyzésiKérelem"));
    // The prefixes are declared as a filed request declares them, so the schema step passes.
    for (const char* prefix : {"vk", "ca", "cgjsz", "nev", "tc"})
        changeRequest->SetAttribute(QStringLiteral("xmlns:") + QString::fromUtf8(prefix),
                                    QStringLiteral("urn:quillon:test:") + QString::fromUtf8(prefix));
    m_doc->AddChild(changeRequest);
    auto* changeSheet = new CKvrNode(QStringLiteral("vk:Adatlap"));
    changeRequest->AddChild(changeSheet);
    CDocPageSettings* page = NewPage(1);
    changeSheet->AddChild(page);
    CVyxCtrlGroup* companyId = Group(page, 1, QStringLiteral("ca:CégAzonosító"), kTagSingleHead);
    page->AddChild(companyId);
    CVyxCtrlEdit* registryNumber = Edit(page, 2, QStringLiteral("cgjsz:Cégjegyzékszám"), QStringLiteral("12"));
    companyId->AddChild(registryNumber);
    companyId->AddChild(Edit(page, 3, QStringLiteral("nev:Név"), QStringLiteral("Minta Kft.")));
    CVyxCtrlGroup* address = Group(page, 4, QStringLiteral("tc:TagoltCím"));
    companyId->AddChild(address);
    const char* const parts[][2] = {{"tc:Hely", "Budapest"}, {"tc:Irsz", "1011"}, {"tc:Terület", "Fő"},
                                    {"tc:Jelleg", "utca"}, {"tc:Hsz", "1"}};
    std::uint16_t id = 5;
    for (const auto& [name, value] : parts)
        address->AddChild(Edit(page, id++, QString::fromUtf8(name), QString::fromUtf8(value)));
    companyId->AddChild(Edit(page, id++, QStringLiteral("ca:Adószám"), QStringLiteral("12345676242")));
    const HSTRUCTITEM companyIdItem = tree.Add(0, companyId);

    // A schema that takes any request under "urlap", so only the content rules grade the head.
    testsupport::CTempFolder folder;
    XsdImport::SetSchemaFolder(folder.Path(QStringLiteral("xsd")));
    QDir().mkpath(folder.Path(QStringLiteral("xsd")));
    m_doc->m_strSchemaPath = folder.Write(
        QStringLiteral("xsd/urlap.xsd"),
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"urlap\"><xs:complexType>"
        "<xs:sequence><xs:any namespace=\"##any\" processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
        "</xs:sequence></xs:complexType></xs:element></xs:schema>");

    CFormDocChecker adapter(*m_doc, m_checker);
    adapter.SetStructureTree(&tree);
    XMLNode* section = nullptr;
    ASSERT_EQ(m_doc->Xml().Parse(QStringLiteral("<r5:CégSzékhelye rovat=\"14\"><r5:Alrovat sorszám=\"1\"/></r5:CégSzékhelye>"),
                                 section),
              0);
    // Code 14 runs the head's control check first; the outer check's flags stay its own.
    m_checker.m_pDoc = &adapter;
    m_checker.m_bWalk = false;
    CFormCheckList list;
    EXPECT_EQ(m_checker.CheckVkGeneralSection(14, m_doc->Xml(), nullptr, section, &adapter, &list), 3);
    EXPECT_EQ(list.rows, QStringList{QStringLiteral("A cég székhelye nincs megadva")});
    EXPECT_EQ(companyId->m_nStateImage, 2);
    EXPECT_EQ(LastImage(companyIdItem), 2);
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_pDoc, &adapter);
    // The bad registry number is what the head's own check lists.
    CFormCheckList headList;
    EXPECT_EQ(adapter.NodeOf(companyId)->CheckXml(&headList), 2);
    EXPECT_EQ(headList.rows, QStringList{QStringLiteral("A cég cégjegyzékszáma hibás")})
        << m_checker.m_Messages.join(u'\n').toStdString();
    // A warning the user hides shows as ok; a mended number makes the head ok.
    CXmlChecker::SetShowWarningProvider([] { return false; });
    EXPECT_EQ(adapter.NodeOf(companyId)->CheckXml(nullptr), 2);
    EXPECT_EQ(LastImage(companyIdItem), 1);
    CXmlChecker::SetShowWarningProvider({});
    adapter.NodeOf(companyId)->SetHeadStateImageIdx(2);
    registryNumber->m_strValue = QStringLiteral("0109123456");
    EXPECT_EQ(adapter.NodeOf(companyId)->CheckXml(nullptr), 1);
    EXPECT_EQ(LastImage(companyIdItem), 1);

    // A head whose only sub-section is marked deleted: the check skips it, and the head shows 4
    // whatever the severity of the rest of its build.
    auto* general = new CKvrNode(QStringLiteral("vk:ÁltalánosAdatok"));
    changeRequest->AddChild(general);
    CDocPageSettings* seatPage = NewPage(2);
    general->AddChild(seatPage);
    CVyxCtrlGroup* seat = Group(seatPage, 1, QStringLiteral("r5:CégSzékhelye"), kTagHead);
    seatPage->AddChild(seat);
    CVyxCtrlGroup* deletedSub = Group(seatPage, 2, QStringLiteral("r5:Alrovat"));
    deletedSub->m_strXmlAttrName = QStringLiteral("Törölve");
    deletedSub->m_strXmlAttrValue = QStringLiteral("true");
    seat->AddChild(deletedSub);
    deletedSub->AddChild(Edit(seatPage, 3, QStringLiteral("nev:Név"), QStringLiteral("régi")));
    const HSTRUCTITEM seatItem = tree.Add(0, seat);
    EXPECT_GE(adapter.NodeOf(seat)->CheckXml(nullptr), 1);
    EXPECT_EQ(LastImage(seatItem), 4);
    EXPECT_EQ(seat->m_nStateImage, 4);

    m_doc->Xml().DeleteNode(section);
    XsdImport::SetSchemaFolder({});
}

TEST_F(FormDocCheckerTest, PageCheckRunsTheHeadsControlChecks)
{
    // The page's check goes through the program's checker: nothing while it is not initialised.
    CDocPageSettings* statementPage = m_doc->GetDocumentPage(1);
    ASSERT_TRUE(statementPage);
    const bool wasInitialised = theXmlChecker.IsInitialized();
    if (wasInitialised)
        theXmlChecker.Terminate();
    EXPECT_EQ(statementPage->CheckXml(), 0);
    EXPECT_EQ(statement->m_nStateImage, 0);

    ASSERT_TRUE(theXmlChecker.Init());
    // The last head of the page is the empty one; the filled one got its state too.
    statementPage->CheckXml();
    EXPECT_GE(statement->m_nStateImage, 1);
    EXPECT_EQ(KvrCheckControlXml(nullptr, nullptr), 0);
    theXmlChecker.Terminate();
    if (wasInitialised) {
        ASSERT_TRUE(theXmlChecker.Init());
    }
}

} // namespace

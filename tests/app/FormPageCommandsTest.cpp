// Page commands in the program's own frame: a row of the check's report and of the error pane
// shows its page on a form without a structure tree, as the page bar's buttons do, also when
// another form is in front; "Rovat ellenőrzése" from the section menu lists what the document
// check finds in the section; deleting the designer's last page leaves no command that ends the
// program and nothing of the page in the designer's grid; a handler that throws stops only its
// command.

#include "app/CMainFrame.h"
#include "app/CKvrEditorFrame.h"
#include "app/FilingCommandHooks.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "controls/XmlCheckerAdapter.h"
#include "document/FilingCommands.h"
#include "document/FormContext.h"
#include "document/FormDocTypes.h"
#include "pages/ErrorListPane.h"
#include "validation/CXmlChecker.h"
#include "validation/gui/CTestReportDlg.h"
#include "validation/gui/ITestReportNavigator.h"
#include "widgets/CListControlDlg.h"
#include "widgets/CMFCListCtrlX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"

#include <QAction>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QTableWidget>

#include <stdexcept>

namespace {

// The schema of the section-check form: the root takes any element; "header", where it is
// declared, needs a name first, which the form has none of.
constexpr char kSectionSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="root">
    <xs:complexType>
      <xs:sequence>
        <xs:any processContents="lax" minOccurs="0" maxOccurs="unbounded"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
  <xs:element name="header">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Név" type="xs:string"/>
        <xs:element name="Irsz" type="xs:string" minOccurs="0"/>
        <xs:element name="Utca" type="xs:string" minOccurs="0"/>
        <xs:element name="Kelte" type="xs:string" minOccurs="0"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// The sample made a payment order whose information block is the head of the name given,
// reaching down to the request's date: in it the postal code "Irsz" (required), the street
// "Utca" and the date "Kelte". The remark on the second page is required too, outside it.
void WriteSectionForm(const QString& path, const QString& headName)
{
    struct DesignerScope
    {
        bool was = std::exchange(g_bDesignerMode, true);
        ~DesignerScope() { g_bDesignerMode = was; }
    } designer;
    CKvrEditorDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(QStringLiteral(QUILLON_MINTA_VYX)));
    doc.m_eFormDocType = kFormPaymentOrder;
    CDocPageSettings* first = doc.m_DesignerPages[0];
    int dates = 0;
    const auto name = [](CVyxCtrl* c, const QString& xmlName, int order) {
        c->m_strXmlName = xmlName;
        c->m_nXmlTagTabOrder = order;
    };
    for (CVyxCtrl* c : first->m_Controls) {
        if (auto* group = dynamic_cast<CVyxCtrlGroup*>(c)) {
            group->m_eSubType = CVyxCtrlGroup::kControlBlock;
            group->m_eXmlTagType = kTagHead;
            group->m_rcPos.bottom = int(first->m_fPaperHeight) - 12600;
            name(group, headName, 0);
        } else if (c->GetName() == u"Irányítószám") {
            c->m_eRequiredInCheck = kRequired;
            name(c, QStringLiteral("Irsz"), 1);
        } else if (c->GetName() == u"Utca") {
            name(c, QStringLiteral("Utca"), 2);
        } else if (c->m_nType == kVyxDate && dates++ == 1) {
            c->SetName(QStringLiteral("Kelte"));
            name(c, QStringLiteral("Kelte"), 3);
        }
    }
    // A required field of no section on the second page: not the section's finding.
    CVyxCtrl* remark = doc.m_DesignerPages[1]->FindControlByName(QStringLiteral("Megjegyzés"));
    ASSERT_NE(remark, nullptr);
    remark->m_eRequiredInCheck = kRequired;
    name(remark, QStringLiteral("Megjegyzés"), 0);
    for (CDocPageSettings* page : doc.m_DesignerPages)
        page->LoadNodeStruct(false);
    ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
}

class FormPageCommands : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        SetDesignerServices(nullptr);
        CFormRoadFixture::TearDown();
        CFormContext::Get().m_strSchemaFolder = m_oldSchemaFolder;
        theXmlChecker.Terminate();
    }
    // The program's checker behind the control check, the payment orders' schema in the
    // documents' schema folder when asked.
    void UseChecker(bool schema)
    {
        ASSERT_TRUE(theXmlChecker.IsInitialized() || theXmlChecker.Init());
        m_designer.checker = &m_checker;
        SetDesignerServices(&m_designer);
        const QString folder = m_folder.Path(schema ? QStringLiteral("xsd") : QStringLiteral("xsd-üres"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (schema) {
            QFile file(folder + QStringLiteral("/kerelem.xsd"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kSectionSchema);
        }
        CFormContext::Get().m_strSchemaFolder = folder + u'/';
    }
    // A payment-order form of two pages (PageIds 1 and 2) without a structure tree; each page
    // carries one head: "header" on the first, "bank" on the second.
    CKvrEditorDoc* OpenPaymentOrder()
    {
        auto doc = std::make_unique<CKvrEditorDoc>();
        doc->m_eFormDocType = kFormPaymentOrder;
        doc->m_strVersion = QStringLiteral("4.4.0");
        const char16_t* heads[] = {u"header", u"bank"};
        for (int i = 0; i < 2; ++i) {
            auto* page = new CDocPageSettings(i, doc.get(), doc->NewBackgrounds());
            page->m_nPageId = std::uint16_t(i + 1);
            page->m_bTemplate = false;
            page->m_fPaperHeight = 29700;
            page->m_fPaperWidth = 21000;
            doc->AddDocumentPage(page);
            doc->AddChild(page);
            auto* head = new CVyxCtrlGroup(nullptr, page, 1000, 0);
            head->m_ControlId = CKvrNode::ControlId(1000, page->m_nPageId);
            head->m_strXmlName = QString::fromUtf16(heads[i]);
            head->m_eXmlTagType = kTagHead;
            head->m_rcPos = CVyxRect{1000, 20000, 8000, 15000};
            page->AddControl(head);
            page->AddChild(head);
        }
        CKvrEditorDoc* raw = doc.get();
        m_frame->AddDocumentWindow(CMainFrame::kTplForm, std::move(doc), QStringLiteral("Fizetési meghagyás"));
        raw->ResetOutlookBar(0);
        QCoreApplication::processEvents();
        return raw;
    }
    // A click on the page bar's button of the command, where the user sees it.
    void ClickPageButton(int command)
    {
        auto* button = m_frame->findChild<QAbstractButton*>(QStringLiteral("pageButton_%1").arg(command));
        ASSERT_NE(button, nullptr) << command;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // A click on a row of a list, where the user sees it; what it posts runs before the next step.
    static void ClickRow(QAbstractItemView* list, int row)
    {
        ASSERT_NE(list, nullptr);
        const QRect place = list->visualRect(list->model()->index(row, 0));
        ASSERT_TRUE(place.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    int ShownPage() const { return Window() ? Window()->GetCurrentPageIndex() : -1; }
    // A right click in the head where no field is, and the item of the section menu clicked;
    // false when the menu did not show the item enabled.
    bool SectionMenu(CVyxCtrl* head, int command)
    {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* item = menu->findChild<QAction*>(QString::number(command));
            if (!item || !item->isEnabled()) {
                menu->close();
                return;
            }
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QRect place = head->GetRect().Normalized().ToQRect();
        const QPoint at(place.left() + 4, place.center().y());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Window()->mapToGlobal(at));
        QApplication::sendEvent(Window(), &event);
        QCoreApplication::processEvents();
        return clicked;
    }
    // The rows of a list as "section|description".
    static QStringList Rows(CMFCListCtrlX* list)
    {
        QStringList rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows << list->GetItemText(i, 0) + u'|' + list->GetItemText(i, 2);
        return rows;
    }

    QString m_oldSchemaFolder = CFormContext::Get().m_strSchemaFolder;
    CXmlCheckerControlChecker m_checker;
    CDesignerServices m_designer;
};

TEST_F(FormPageCommands, AReportRowAndAnErrorRowShowTheirPageOnAFormWithoutATree)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenPaymentOrder();
    ASSERT_EQ(ShownPage(), 0);
    // The page bar's button of the second page.
    ClickPageButton(0x4000 + 2);
    ASSERT_EQ(ShownPage(), 1);
    // The frame's page command, as the menu and the report send it: the page by its PageId.
    EXPECT_TRUE(m_frame->OnCmdMsg(0x4000 + 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownPage(), 0);
    ClickPageButton(0x4000 + 2);
    ASSERT_EQ(ShownPage(), 1);

    // The error pane of the form's frame: a row naming the first page's section.
    auto* frame = dynamic_cast<CKvrEditorFrame*>(m_frame->ActiveChild());
    ASSERT_NE(frame, nullptr);
    CErrorListPane* pane = frame->ErrorPane();
    ASSERT_NE(pane, nullptr);
    pane->show();
    // A field's check fills the pane (without a checker here it lists nothing by itself).
    pane->CheckControl(doc->m_DocumentPages[1]->GetControl(0));
    ICheckListControl* errors = pane->Rows();
    ASSERT_NE(errors, nullptr);
    errors->AppendRow({QStringLiteral("header"), 3, QStringLiteral("1"), QStringLiteral("Kelte: érvénytelen dátum")});
    errors->AppendRow({QStringLiteral("bank"), 3, {}, QStringLiteral("Irsz: A kötelező mező nincs kitöltve")});
    QCoreApplication::processEvents();
    QAbstractItemView* paneList = pane->List();
    ClickRow(paneList, 0);
    EXPECT_EQ(ShownPage(), 0) << "the error pane's row";
    ClickRow(paneList, 1);
    EXPECT_EQ(ShownPage(), 1) << "the error pane's row without a position";

    // The check's report, made as the program makes it for this document.
    TestReportDlgFactory() = [](ITestReportNavigator* navigator, QWidget* parent) {
        return new CTestReportDlg(navigator, parent);
    };
    InstallFilingCommandHooks();
    std::unique_ptr<IFilingReportDialog> report = FilingCommandHooks().reportDialog(*doc, QStringLiteral("Ellenőrzés"));
    ASSERT_NE(report, nullptr);
    auto* dialog = dynamic_cast<CTestReportDlg*>(report->Report());
    ASSERT_NE(dialog, nullptr);
    dialog->ContentList()->AppendRow({QStringLiteral("header"), 3, QStringLiteral("1"),
                                      QStringLiteral("Kelte: érvénytelen dátum")});
    dialog->ContentList()->AppendRow({QStringLiteral("bank"), 3, {}, QStringLiteral("Irsz: A kötelező mező nincs kitöltve")});
    dialog->show();
    QCoreApplication::processEvents();
    auto* contentPane = dialog->findChild<CListControlDlg*>(QStringLiteral("11176"));
    ASSERT_NE(contentPane, nullptr);
    QAbstractItemView* content = contentPane->m_wndList;
    ClickRow(content, 0);
    EXPECT_EQ(ShownPage(), 0) << "the report's row";
    ClickRow(content, 1);
    EXPECT_EQ(ShownPage(), 1) << "the report's row without a position";
    // The page bar still works afterwards.
    ClickPageButton(0x4000 + 1);
    EXPECT_EQ(ShownPage(), 0);
    report.reset();
    RemoveFilingCommandHooks();
    TestReportDlgFactory() = {};
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// A second form in front: a click on the first form's report row brings the first form to the
// front, on the page of the row.
TEST_F(FormPageCommands, AReportRowOfAFormBehindBringsItToTheFrontOnItsPage)
{
    MakeFrame();
    CKvrEditorDoc* first = OpenPaymentOrder();
    TestReportDlgFactory() = [](ITestReportNavigator* navigator, QWidget* parent) {
        return new CTestReportDlg(navigator, parent);
    };
    InstallFilingCommandHooks();
    std::unique_ptr<IFilingReportDialog> report = FilingCommandHooks().reportDialog(*first, QStringLiteral("Ellenőrzés"));
    ASSERT_NE(report, nullptr);
    auto* dialog = dynamic_cast<CTestReportDlg*>(report->Report());
    ASSERT_NE(dialog, nullptr);
    dialog->ContentList()->AppendRow({QStringLiteral("bank"), 3, {}, QStringLiteral("Irsz: A kötelező mező nincs kitöltve")});
    dialog->show();
    CKvrEditorDoc* second = OpenPaymentOrder();
    ASSERT_NE(second, first);
    const auto front = [&] {
        CKvrEditorView* view = m_frame->ActiveFormView();
        return view ? view->GetDocument() : nullptr;
    };
    ASSERT_EQ(front(), second);
    ASSERT_EQ(ShownPage(), 0);
    auto* contentPane = dialog->findChild<CListControlDlg*>(QStringLiteral("11176"));
    ASSERT_NE(contentPane, nullptr);
    ClickRow(contentPane->m_wndList, 0);
    EXPECT_EQ(front(), first) << "the report's form in front";
    EXPECT_EQ(ShownPage(), 1) << "on the row's page";
    EXPECT_EQ(second->m_nCurrentPage, 0) << "the other form keeps its page";
    report.reset();
    RemoveFilingCommandHooks();
    TestReportDlgFactory() = {};
    for (CChildFrame* child : m_frame->Children())
        child->SetCloseWithoutAsking(true);
}

// "Rovat ellenőrzése" chosen in the section menu of a head with an empty required field and a
// date that is no date (kept when the user declined to correct it): never "A rovat hibátlanul van
// kitöltve!"; the error pane lists both, as the document check does, with the schema's messages
// about the section where a schema declares it; the head is marked faulty, and a click on each
// row shows the head's page. Without a schema the fields are listed all the same.
TEST_F(FormPageCommands, SectionCheckListsWhatTheDocumentCheckFindsInTheSection)
{
    const struct
    {
        const char* head;
        bool schema;
        bool schemaRow; // a row of the schema's message about the head's content
    } cases[] = {
        {"Adatok", true, false},
        {"header", true, true},
        {"header", false, false},
    };
    MakeFrame();
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; }; // "Nem": the typed date stays
    struct HookReset
    {
        ~HookReset() { CVyxCtrlDate::s_askHook = nullptr; }
    } hookReset;
    int n = 0;
    for (const auto& c : cases) {
        const QString head = QString::fromUtf8(c.head);
        SCOPED_TRACE(head.toStdString() + (c.schema ? " with its schema" : " without a schema"));
        UseChecker(c.schema);
        const QString path = m_folder.Path(QStringLiteral("Rovat%1.vyx").arg(++n));
        WriteSectionForm(path, head);
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
        ASSERT_NE(doc, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(doc->m_strSchemaPath.isEmpty(), !c.schema);
        CVyxCtrl* date = Named(doc, QStringLiteral("Kelte"));
        CVyxCtrl* street = Named(doc, QStringLiteral("Utca"));
        ASSERT_NE(date, nullptr);
        ASSERT_NE(street, nullptr);
        CVyxCtrl* section = date->GetHead(false);
        ASSERT_NE(section, nullptr);
        ASSERT_EQ(section->m_strXmlName, head);
        ASSERT_EQ(street->GetHead(false), section);

        Click(date);
        Type(QStringLiteral("2026.02.30"));
        Key(Qt::Key_Tab);
        Click(street);
        Type(QStringLiteral("Fő utca 1."));
        Key(Qt::Key_Tab);
        ASSERT_EQ(date->GetValue(), QStringLiteral("2026.02.30"));

        m_services.ClearMessageBoxes();
        ASSERT_TRUE(SectionMenu(section, 33192));
        for (const auto& box : m_services.MessageBoxes()) {
            EXPECT_NE(box.mainInstruction, QStringLiteral("A rovat hibátlanul van kitöltve!"));
            EXPECT_NE(box.mainInstruction, QStringLiteral("A rovat nincs kitöltve!"));
        }
        auto* frame = dynamic_cast<CKvrEditorFrame*>(m_frame->ActiveChild());
        ASSERT_NE(frame, nullptr);
        CErrorListPane* pane = frame->ErrorPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        CMFCListCtrlX* list = pane->List();
        const QStringList rows = Rows(list);
        QStringList expected;
        if (c.schemaRow)
            expected << head + QStringLiteral("|A(z) 'Utca' elem nem érvényes tartalommodell esetén: '(Név,Irsz?,Utca?,Kelte?)'");
        expected << head + QStringLiteral("|Irsz: A kötelező mező nincs kitöltve")
                 << head + QStringLiteral("|Kelte: érvénytelen dátum");
        EXPECT_EQ(rows, expected);
        if (c.schema) {
            EXPECT_EQ(section->m_nStateImage, 3) << "the head marked faulty";
        }

        // Each row shows the head's page, from the second page.
        for (int i = 0; i < list->GetItemCount(); ++i) {
            Window()->setFocus();
            QTest::keyClick(Window(), Qt::Key_PageDown);
            QCoreApplication::processEvents();
            ASSERT_EQ(ShownPage(), 1);
            ClickRow(list, i);
            EXPECT_EQ(ShownPage(), 0) << rows.value(i).toStdString();
        }
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// "Rovat ellenőrzése" where the section's content rules skipped a sub-section marked for
// deletion: the one-time notice follows the rows of a faulty section, and stands alone for a clean
// one (no "hibátlanul" box then). A record left by an earlier check says nothing about this one.
TEST_F(FormPageCommands, SectionCheckTellsOfTheSubsectionsItSkippedAsDeleted)
{
    // The checker's rule that meets a sub-section marked Törölve="true" (tested with the checker
    // itself) stands in here as a checker whose check of the section leaves that record.
    struct CSkippingChecker : CXmlCheckerControlChecker
    {
        bool skip = false;
        int CheckXml(XMLNode* root, CKvrEditorDoc* doc, ICheckListControl* list) override
        {
            const int severity = CXmlCheckerControlChecker::CheckXml(root, doc, list);
            if (skip)
                theXmlChecker.m_bSkippedDeleted = true;
            return severity;
        }
        int CheckContentQuick(XMLNode* root, CKvrEditorDoc* doc) override
        {
            const int severity = CXmlCheckerControlChecker::CheckContentQuick(root, doc);
            if (skip)
                theXmlChecker.m_bSkippedDeleted = true;
            return severity;
        }
    } skipping;
    // Each run of the notice, and whether it shows (the program's notice shows only when the
    // checker's record says so).
    std::vector<bool> notices;
    struct HooksBack
    {
        CFilingCommandHooks hooks = FilingCommandHooks();
        ~HooksBack() { SetFilingCommandHooks(hooks); }
    } hooksBack;
    CFilingCommandHooks hooks = hooksBack.hooks;
    hooks.showDeletedRovatNotice = [&notices](bool) { notices.push_back(theXmlChecker.m_bSkippedDeleted); };
    SetFilingCommandHooks(hooks);
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    struct HookReset
    {
        ~HookReset()
        {
            CVyxCtrlDate::s_askHook = nullptr;
            theXmlChecker.m_bSkippedDeleted = false;
        }
    } hookReset;

    const struct
    {
        const char* name;
        bool schema;
        bool filled;         // the required postal code and a real date typed
        bool skip;           // the section's content rules skip a deleted sub-section
        bool staleRecord;    // an earlier check left the record behind
        bool rows;           // the error pane lists the section's findings
        std::vector<bool> notices;
        bool cleanBox;       // "A rovat hibátlanul van kitöltve!"
    } cases[] = {
        {"faulty, a deleted sub-section skipped", true, false, true, false, true, {true}, false},
        {"clean, a deleted sub-section skipped", true, true, true, false, false, {true}, false},
        {"clean, nothing skipped", true, true, false, false, false, {}, true},
        {"clean without a schema, an earlier check's record left", false, true, false, true, false, {}, true},
    };
    MakeFrame();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseChecker(c.schema);
        m_designer.checker = &skipping;
        skipping.skip = c.skip;
        const QString path = m_folder.Path(QStringLiteral("Torolt%1.vyx").arg(++n));
        WriteSectionForm(path, QStringLiteral("Adatok"));
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
        ASSERT_NE(doc, nullptr);
        QCoreApplication::processEvents();
        CVyxCtrl* date = Named(doc, QStringLiteral("Kelte"));
        CVyxCtrl* street = Named(doc, QStringLiteral("Utca"));
        CVyxCtrl* postal = Named(doc, QStringLiteral("Irányítószám"));
        ASSERT_NE(date, nullptr);
        ASSERT_NE(street, nullptr);
        ASSERT_NE(postal, nullptr);
        CVyxCtrl* section = date->GetHead(false);
        ASSERT_NE(section, nullptr);

        Click(street);
        Type(QStringLiteral("Fő utca 1."));
        Key(Qt::Key_Tab);
        if (c.filled) {
            Click(postal);
            Type(QStringLiteral("1051"));
            Key(Qt::Key_Tab);
            Click(date);
            Type(QStringLiteral("2026.02.10"));
            Key(Qt::Key_Tab);
            ASSERT_FALSE(postal->GetValue().isEmpty());
        }

        theXmlChecker.m_bSkippedDeleted = c.staleRecord;
        notices.clear();
        m_services.ClearMessageBoxes();
        ASSERT_TRUE(SectionMenu(section, 33192));
        auto* frame = dynamic_cast<CKvrEditorFrame*>(m_frame->ActiveChild());
        ASSERT_NE(frame, nullptr);
        CErrorListPane* pane = frame->ErrorPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->List()->GetItemCount() > 0, c.rows) << Rows(pane->List()).join(u'\n').toStdString();
        EXPECT_EQ(notices, c.notices);
        bool cleanBox = false;
        for (const auto& box : m_services.MessageBoxes())
            cleanBox = cleanBox || box.mainInstruction == QStringLiteral("A rovat hibátlanul van kitöltve!");
        EXPECT_EQ(cleanBox, c.cleanBox);

        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The designer's only pages deleted through the menu one by one: with none left the commands
// that need a page are off, the command itself does nothing, the grid shows nothing of the
// deleted page (a grid edit posted just before the deletion arrives after it: checked under the
// sanitizers), and a page can be added again. A handler that throws, reached through the
// frame's dispatch, is reported and the program goes on.
TEST_F(FormPageCommands, DeletingTheLastDesignerPageEndsNothing)
{
    g_bDesignerMode = true;
    MakeFrame(true);
    auto* bar = qobject_cast<CPropertiesBar*>(m_frame->PropertiesHost());
    ASSERT_NE(bar, nullptr);
    CDesignerServices designer;
    designer.grid = bar->Grid();
    SetDesignerServices(&designer);
    const QString path = m_folder.Path(QStringLiteral("Oldalak törlése.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
    ASSERT_NE(doc, nullptr);
    QCoreApplication::processEvents();
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    const auto enabled = [&](int command) {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(command);
        return action && action->isEnabled();
    };
    const auto run = [&](int command) {
        ASSERT_TRUE(enabled(command)) << command;
        m_frame->Action(command)->trigger();
    };
    while (doc->m_DesignerPages.size() > 1) {
        run(CKvrEditorDoc::kCmdEditDeletePage);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->GetCurrentPage(), doc->m_DesignerPages.front()); // the next took its place
    }
    // The last page's name edited in the grid; the edit's post is still on its way when the
    // page goes.
    window->SetProperties();
    CMFCPropertyGridCtrlX* grid = bar->Grid();
    CMFCPropertyGridPropertyX* name = grid->FindItemByData(std::uintptr_t(124)); // "Oldal neve"
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->GetName(), QStringLiteral("Oldal neve"));
    grid->CommitText(name, QStringLiteral("Törölt"));
    CKvrEditorPageDlg::PostRefreshProperties(window, grid, name);
    run(CKvrEditorDoc::kCmdEditDeletePage);
    QCoreApplication::processEvents();
    ASSERT_TRUE(doc->m_DesignerPages.empty());
    EXPECT_EQ(window->GetCurrentPage(), nullptr);
    EXPECT_EQ(grid->GetPropertyCount(), 0) << "the grid shows nothing of the deleted page";
    EXPECT_FALSE(enabled(CKvrEditorDoc::kCmdEditDeletePage));
    EXPECT_FALSE(enabled(CKvrEditorDoc::kCmdEditChangeSelectedPage));
    EXPECT_TRUE(enabled(CKvrEditorDoc::kCmdEditInsertEmptyPage));
    // The caption names the form and no page, and a save of the page-less form (Fájl > Mentés)
    // leaves it so.
    EXPECT_EQ(m_frame->CaptionText(), doc->GetTitle());
    run(CMainFrame::kCmdFileSave);
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_frame->CaptionText(), doc->GetTitle());
    // The command again, as a key or a stale menu would send it: nothing happens.
    m_services.ClearMessageBoxes();
    EXPECT_TRUE(m_frame->OnCmdMsg(CKvrEditorDoc::kCmdEditDeletePage));
    EXPECT_TRUE(m_services.MessageBoxes().empty());
    window->repaint();
    // A page again.
    run(CKvrEditorDoc::kCmdEditAddEmptyPage);
    QCoreApplication::processEvents();
    ASSERT_EQ(doc->m_DesignerPages.size(), 1u);
    EXPECT_EQ(window->GetCurrentPage(), doc->m_DesignerPages.front());
    EXPECT_TRUE(enabled(CKvrEditorDoc::kCmdEditDeletePage));

    // A handler that throws, reached through the frame's own dispatch (the menu's action).
    int tries = 0;
    m_frame->AddCommandTarget(
        [&tries](int id) {
            if (id != CKvrEditorDoc::kCmdEditDeletePage)
                return false;
            ++tries;
            throw std::invalid_argument("OnEditDeletePage: no valid current page");
        },
        true);
    m_services.ClearMessageBoxes();
    run(CKvrEditorDoc::kCmdEditDeletePage);
    EXPECT_EQ(tries, 1);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes().front().mainInstruction, QStringLiteral("A művelet nem hajtható végre."));
    // The program goes on: the document and its page are as they were and take commands.
    EXPECT_EQ(doc->m_DesignerPages.size(), 1u);
    run(CKvrEditorDoc::kCmdEditAddEmptyPage);
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->m_DesignerPages.size(), 2u);
    g_bDesignerMode = false;
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// Tervezői eszközök switched off with no page left (deleted through the menu): nothing is
// closed, the mode stays, and the message names the form by its title only (never its private
// copy); the form keeps its file, entry and unsaved edit, and no copy is left behind. An empty
// page added (no background, which filling mode refuses as well) is told the same way.
TEST_F(FormPageCommands, DesignerSwitchWithNoPageLeftKeepsTheForm)
{
    g_bDesignerMode = true;
    struct ModeReset
    {
        ~ModeReset() { g_bDesignerMode = false; }
    } modeReset;
    MakeFrame(true);
    const QString path = m_folder.Path(QStringLiteral("Oldal nélkül.vyx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    const QByteArray before = testsupport::ReadAll(path);
    auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
    ASSERT_NE(doc, nullptr);
    QCoreApplication::processEvents();
    const QString title = doc->m_strFullTitle;
    const QString entry = doc->m_strXmlEntryName;
    const QString version = doc->m_strVersion;
    const auto run = [&](int command) {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(command);
        ASSERT_TRUE(action && action->isEnabled()) << command;
        action->trigger();
        QCoreApplication::processEvents();
    };
    while (!doc->m_DesignerPages.empty())
        run(CKvrEditorDoc::kCmdEditDeletePage);
    ASSERT_TRUE(doc->IsModified());
    const QString working = m_frame->WorkingFolder();
    ASSERT_FALSE(working.isEmpty());
    const auto copies = [&] { return QDir(working).entryList({QStringLiteral("designer-*")}, QDir::Files); };
    const QStringList copiesBefore = copies();

    m_services.ClearMessageBoxes();
    run(CMainFrame::kCmdDesignerMode);
    EXPECT_TRUE(g_bDesignerMode) << "the mode stays";
    ASSERT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(m_frame->Children().front()->Document(), doc) << "the form is not closed";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->m_strOwnFile, path);
    EXPECT_EQ(doc->m_strXmlEntryName, entry);
    EXPECT_EQ(doc->m_strVersion, version);
    EXPECT_EQ(testsupport::ReadAll(path), before);
    EXPECT_EQ(copies(), copiesBefore) << "no working copy is left behind";
    const std::vector<platform::TaskDialogParams> boxes = m_services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const QString told = boxes.front().mainInstruction + u'\n' + boxes.front().content;
    EXPECT_TRUE(boxes.front().mainInstruction.contains(u'\'' + title + u'\'')) << told.toStdString();
    EXPECT_TRUE(boxes.front().content.contains(QStringLiteral("nincs egyetlen oldala sem"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("designer-"))) << told.toStdString();
    EXPECT_FALSE(told.contains(working)) << told.toStdString();

    // An empty page added: a page without a background does not open in filling mode either,
    // and the message says so, by the form's title.
    run(CKvrEditorDoc::kCmdEditAddEmptyPage);
    ASSERT_EQ(doc->m_DesignerPages.size(), 1u);
    m_services.ClearMessageBoxes();
    run(CMainFrame::kCmdDesignerMode);
    EXPECT_TRUE(g_bDesignerMode);
    ASSERT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(m_frame->Children().front()->Document(), doc);
    EXPECT_EQ(doc->m_DesignerPages.size(), 1u);
    EXPECT_EQ(copies(), copiesBefore);
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams second = m_services.MessageBoxes().front();
    EXPECT_TRUE(second.mainInstruction.contains(u'\'' + title + u'\'')) << second.mainInstruction.toStdString();
    EXPECT_TRUE(second.content.contains(QStringLiteral("nincs háttere"))) << second.content.toStdString();
    EXPECT_FALSE((second.mainInstruction + second.content).contains(QStringLiteral("designer-")));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The designer's page commands with a selection on the page shown, made as the user makes it: a
// click on a control, Szerkesztés > Az összes kijelölése, a rubber band dragged from an empty
// spot. Kijelölt oldal törlése on the first, a middle and the last page, Üres oldal beszúrása,
// Üres oldal hozzáadása and Teljes Dokumentum törlése each change the pages as asked and the
// program goes on: the selection is gone (a deleted page's controls are never reached, checked
// under the sanitizers), the page window shows a page that repaints and takes a new selection.
TEST_F(FormPageCommands, PageCommandsWithASelectionLeaveNoSelectionBehind)
{
    g_bDesignerMode = true;
    struct ModeReset
    {
        ~ModeReset() { g_bDesignerMode = false; }
    } modeReset;
    MakeFrame(true);
    auto* bar = qobject_cast<CPropertiesBar*>(m_frame->PropertiesHost());
    ASSERT_NE(bar, nullptr);
    CDesignerServices designer;
    designer.grid = bar->Grid();
    SetDesignerServices(&designer);
    const auto run = [&](int command) {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(command);
        ASSERT_TRUE(action && action->isEnabled()) << command;
        action->trigger();
        QCoreApplication::processEvents();
    };
    // A point of the page shown that no control covers, near its top left corner.
    const auto emptySpot = [&](CKvrEditorPageDlg* window) {
        CDocPageSettings* page = window->GetCurrentPage();
        for (int y = 4; y < window->height(); y += 8)
            for (int x = 4; x < window->width(); x += 8)
                if (!page->ControlFromPoint(x, y, false))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    enum Selection { kOne, kAll, kBand };
    const auto select = [&](CKvrEditorPageDlg* window, Selection how) {
        CDocPageSettings* page = window->GetCurrentPage();
        ASSERT_NE(page, nullptr);
        ASSERT_GT(page->GetControlCount(), 0);
        switch (how) {
        case kOne:
            QTest::mouseClick(window, Qt::LeftButton, {},
                              page->GetControl(0)->GetRect().Normalized().ToQRect().center());
            break;
        case kAll:
            run(57642); // Az összes kijelölése
            break;
        case kBand: {
            const QPoint from = emptySpot(window);
            ASSERT_GE(from.x(), 0);
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
            QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(window->width() / 2, window->height() / 2));
            break;
        }
        }
        QCoreApplication::processEvents();
    };
    struct Row
    {
        const char* what;
        int command;
        int page;      // the page shown when the command runs
        int pageDelta; // designer pages after the command, against before
        int shown;     // the page shown after it
    };
    const Row rows[] = {
        {"Kijelölt oldal törlése, first page", CKvrEditorDoc::kCmdEditDeletePage, 0, -1, 0},
        {"Kijelölt oldal törlése, middle page", CKvrEditorDoc::kCmdEditDeletePage, 1, -1, 1},
        {"Kijelölt oldal törlése, last page", CKvrEditorDoc::kCmdEditDeletePage, 2, -1, 1},
        {"Üres oldal beszúrása", CKvrEditorDoc::kCmdEditInsertEmptyPage, 1, +1, 1},
        {"Üres oldal hozzáadása", CKvrEditorDoc::kCmdEditAddEmptyPage, 1, +1, 3},
        {"Teljes Dokumentum törlése", CKvrEditorDoc::kCmdEditResetDocument, 1, 0, 1},
    };
    const struct
    {
        const char* what;
        Selection how;
    } selections[] = {{"one control clicked", kOne}, {"all selected", kAll}, {"a rubber band", kBand}};
    int n = 0;
    for (const Row& row : rows) {
        for (const auto& selection : selections) {
            SCOPED_TRACE(std::string(row.what) + ", " + selection.what);
            const QString path = m_folder.Path(QStringLiteral("Kijelölés %1.vyx").arg(++n));
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
            auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
            ASSERT_NE(doc, nullptr);
            QCoreApplication::processEvents();
            CKvrEditorPageDlg* window = Window();
            ASSERT_NE(window, nullptr);
            const int pages = int(doc->m_DesignerPages.size());
            ASSERT_EQ(pages, 3);
            window->ChangePage(row.page, true, true);
            ASSERT_EQ(window->GetCurrentPage(), doc->m_DesignerPages[size_t(row.page)]);
            CDocPageSettings* before = window->GetCurrentPage();
            select(window, selection.how);
            const size_t selected = window->Tracker().m_Items.size();
            if (selection.how == kAll) {
                EXPECT_EQ(selected, size_t(before->GetControlCount()));
            } else if (selection.how == kOne) {
                EXPECT_EQ(selected, 1u);
            } else {
                EXPECT_GE(selected, 1u);
            }
            // A changed form, so that Teljes Dokumentum törlése asks first; "Nem" resets it unsaved.
            if (row.command == CKvrEditorDoc::kCmdEditResetDocument) {
                doc->SetModifiedFlag(true);
                m_services.ScriptAnswer({1002, false}); // "Nem kell menteni"
            }

            run(row.command);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(int(doc->m_DesignerPages.size()), pages + row.pageDelta);
            // (A press on a control still selected would start a drag that waits for the release.)
            ASSERT_TRUE(window->Tracker().m_Items.empty()) << "the selection is gone";
            ASSERT_EQ(window->GetCurrentPage(), doc->m_DesignerPages[size_t(row.shown)]);
            // The program goes on: the page repaints and a control of it is selected by a click.
            window->repaint();
            CDocPageSettings* now = window->GetCurrentPage();
            if (now->GetControlCount() > 0) {
                QTest::mouseClick(window, Qt::LeftButton, {}, now->GetControl(0)->GetRect().Normalized().ToQRect().center());
                QCoreApplication::processEvents();
                ASSERT_EQ(window->Tracker().m_Items.size(), 1u);
                EXPECT_EQ(window->Tracker().m_Items.front()->control->m_pPage, now);
            }
            m_frame->ActiveChild()->SetCloseWithoutAsking(true);
            m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
            ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); }));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

} // namespace

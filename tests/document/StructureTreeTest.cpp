// The company-form document's structure tree and its tabbed pane: the paths of heads, sub-heads,
// attachment chains and linked pages; selection, expansion and item ids across a rebuild; the
// pane's tabs and remembered tab; the head hooks; a words summary renaming its sub-head; and the
// page window's routes to the tree.

#include "companydata/XmlNameTables.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlCheck.h"
#include "controls/VyxCtrlEdit.h"
#include "core/GeneralHelpers.h"
#include "core/UrlEncoding.h"
#include "document/CbVbStructureTree.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDocCbVb.h"
#include "document/PageBar.h"
#include "pages/ControlAccess.h"
#include "pages/FramePanes.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/HeadlessAppServices.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages/PageViewTestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QSplitter>
#include <QTemporaryDir>

#include <set>

namespace {

using pagetest::CDocFixture;

// A shell that records the navigation-bar pages and their labels.
class CCbVbShell : public IFormDocShell
{
public:
    QString GetSaveFileName(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    int AddShortcutsBarPage(QWidget* page, const QString& caption) override
    {
        pages.push_back(page);
        labels.push_back(caption);
        return int(pages.size()) - 1 + 10;
    }
    void SetShortcutsBarPageLabel(int index, const QString& text) override { relabels << QStringLiteral("%1:%2").arg(index).arg(text); }
    void SetMainCaption(const QString& text) override { captions << text; }
    std::vector<QWidget*> pages;
    QStringList labels;
    QStringList relabels;
    QStringList captions;
};

// The document under test, with the renumbering hook reachable.
class CTestCbVbDoc : public CKvrEditorDocCbVb
{
public:
    using CKvrEditorDoc::CheckSubheadNumber;
};

// The frame's tree-selection lock, counted.
class CCountingPanes : public IFramePanes
{
public:
    CMFCListCtrlX* TeaorList() const override { return nullptr; }
    void ShowTeaorPaneAutomatically() override {}
    void LockTreeSelect() override
    {
        ++lock;
        ++raised;
    }
    void UnlockTreeSelect() override
    {
        if (lock > 0)
            --lock;
    }
    int lock = 0;
    int raised = 0;
};

QString CbVbLabels(QString path)
{
    XmlPathToLabels(path);
    return path;
}

} // namespace

class StructureTreeTest : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_doc = std::make_unique<CTestCbVbDoc>();
        m_doc->m_eFormDocType = kFormCompanyRegistration;
        m_doc->m_strVersion = QStringLiteral("2.9");
        m_previousShell = SetFormDocShell(&m_shell);
        m_previousServices = DesignerServices();
        SetDesignerServices(&m_designer);
        m_services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ActiveTab"), 0);
    }
    void TearDown() override
    {
        m_view.reset();
        CDocFixture::TearDown();
        SetDesignerServices(m_previousServices);
        SetFormDocShell(m_previousShell);
    }
    CTestCbVbDoc& Doc() { return static_cast<CTestCbVbDoc&>(*m_doc); }

    // The node levels every head hangs below: root, request, one section.
    CKvrNode* Section()
    {
        if (!m_section) {
            m_doc->m_strXmlName = QStringLiteral("t:Kérelem");
            auto* request = new CKvrNode(QStringLiteral("t:Adatlap"));
            m_doc->AddChild(request);
            m_section = new CKvrNode(QStringLiteral("t:Rovatok"));
            request->AddChild(m_section);
        }
        return m_section;
    }
    // A page below the section with its name.
    CDocPageSettings* SectionPage(std::uint16_t id, const QString& name)
    {
        CDocPageSettings* page = NewPage(id);
        page->m_strPageName = name;
        Section()->AddChild(page);
        return page;
    }
    // A head (group) of the page in its node tree. With a section number: its "rovat" and a
    // sub-head "t:Alrovat" with its "sorszám" (ids id + 1 … id + 3), shown as "<rovat>/<sorszám>
    // t:Alrovat".
    CVyxCtrl* Head(CDocPageSettings* page, std::uint16_t id, const QString& xmlName, const QString& rovat = {},
                   const QString& sorszam = {}, CVyxCtrl** subOut = nullptr, CKvrNode* parent = nullptr)
    {
        CVyxCtrl* head = Group(page, id, xmlName, kTagHead);
        (parent ? parent : static_cast<CKvrNode*>(page))->AddChild(head);
        if (!rovat.isEmpty()) {
            auto* number = Edit(page, std::uint16_t(id + 2), QStringLiteral("rovat"), {}, kTagAttributum);
            number->m_strDefault = rovat;
            head->AddAttributeControl(number);
            CVyxCtrl* sub = Group(page, std::uint16_t(id + 1), QStringLiteral("t:Alrovat"));
            head->AddChild(sub);
            auto* serial = Edit(page, std::uint16_t(id + 3), QStringLiteral("sorszám"), sorszam, kTagAttributum);
            serial->m_strDefault = sorszam;
            sub->AddAttributeControl(serial);
            if (subOut)
                *subOut = sub;
        }
        return head;
    }
    // A ticked head box of the kind linking to the page.
    CVyxCtrlCheck* LinkBox(CDocPageSettings* page, std::uint16_t id, int headType, CDocPageSettings* target,
                           CKvrNode* parent)
    {
        auto* box = Make<CVyxCtrlCheck>(page, id);
        box->m_eHeadType = headType;
        box->m_bChecked = true;
        if (target)
            box->m_ControlRefs.push_back(CKvrNode::ControlId(0, target->m_nPageId));
        if (parent)
            parent->AddChild(box);
        return box;
    }
    // Every item's path (texts joined by "/") in display order.
    QStringList Paths() const
    {
        QStringList out;
        CTreeCtrlEx* tree = m_doc ? static_cast<CKvrEditorDocCbVb&>(*m_doc).StructureTreeCtrl() : nullptr;
        if (!tree)
            return out;
        std::vector<std::pair<QTreeWidgetItem*, QString>> stack;
        for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
            stack.emplace_back(tree->topLevelItem(i), tree->topLevelItem(i)->text(0));
        while (!stack.empty()) {
            auto [item, path] = stack.back();
            stack.pop_back();
            out << path;
            for (int i = item->childCount() - 1; i >= 0; --i)
                stack.emplace_back(item->child(i), path + u'/' + item->child(i)->text(0));
        }
        return out;
    }
    QTreeWidgetItem* ItemAt(const QString& path) const
    {
        CTreeCtrlEx* tree = Doc2().StructureTreeCtrl();
        return tree ? tree->FindItemByPath(TVI_ROOT, path) : nullptr;
    }
    CKvrEditorDocCbVb& Doc2() const { return static_cast<CKvrEditorDocCbVb&>(*m_doc); }
    QString Root() const { return CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok")); }

    CCbVbShell m_shell;
    IFormDocShell* m_previousShell = nullptr;
    CDesignerServices m_designer;
    IDesignerServices* m_previousServices = nullptr;
    CKvrNode* m_section = nullptr;
    std::unique_ptr<CKvrEditorView> m_view;
};

// ---------------------------------------------------------------------------------------------
// Paths

TEST_F(StructureTreeTest, HeadsSubheadsAttachmentChainsAndLinkedPagesHaveTheirPaths)
{
    // Two repetitions of one head with their sub-heads; a label with "/" stays one segment.
    CVyxCtrl* first = Head(SectionPage(1, QStringLiteral("Tagok")), 100, QStringLiteral("t:Tag"), QStringLiteral("5"), QStringLiteral("1"));
    CVyxCtrl* second = Head(SectionPage(2, QStringLiteral("Tagok")), 100, QStringLiteral("t:Tag"), QStringLiteral("5"), QStringLiteral("2"));
    // An attachment head whose pages form a chain that comes back on itself.
    CDocPageSettings* main = SectionPage(3, QStringLiteral("Mellékletek"));
    CDocPageSettings* a1 = SectionPage(4, QStringLiteral("$$Mellékletek"));
    CDocPageSettings* a2 = SectionPage(5, QStringLiteral("$$Mellékletek"));
    LinkBox(main, 99, CVyxCtrlCheck::kHeadNormal, a1, nullptr);
    Head(main, 100, QStringLiteral("melleklet:Mellékletek"));
    LinkBox(a1, 99, CVyxCtrlCheck::kHeadNormal, a2, nullptr);
    Head(a1, 100, QStringLiteral("melleklet:Mellékletek"));
    LinkBox(a2, 99, CVyxCtrlCheck::kHeadNormal, a1, nullptr); // the ring
    Head(a2, 100, QStringLiteral("melleklet:Mellékletek"));
    // A head with linked pages: one head on the first, three on the second; each of the two
    // links the other below its first head (a ring of links).
    CVyxCtrl* owner = nullptr;
    CDocPageSettings* ownerPage = SectionPage(6, QStringLiteral("Tulajdonos"));
    Head(ownerPage, 100, QStringLiteral("t:Tulajdonos"), QStringLiteral("7"), QStringLiteral("1"), &owner);
    CDocPageSettings* one = NewPage(7);
    CDocPageSettings* three = NewPage(8);
    LinkBox(ownerPage, 110, CVyxCtrlCheck::kHeadInsertInHead, one, owner)->AddChild(one);
    LinkBox(ownerPage, 111, CVyxCtrlCheck::kHeadInsertInHead, three, owner)->AddChild(three);
    CVyxCtrl* agent = Head(one, 100, QStringLiteral("t:Képviselő"));
    for (std::uint16_t id : {100, 104, 108})
        Head(three, id, QStringLiteral("t:Cím"));
    LinkBox(one, 120, CVyxCtrlCheck::kHeadInsertInHead, three, agent);
    LinkBox(three, 120, CVyxCtrlCheck::kHeadInsertInHead, one, three->FindControlByID(100));

    m_doc->ResetOutlookBar(0);
    const QString root = Root();
    const QString tag = CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok/t:Tag"));
    const QString attach = CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok/melleklet:Mellékletek"));
    const QString attachText = attach.section(u'/', -1);
    const QString own = CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok/t:Tulajdonos")) + QStringLiteral("/7/1 t:Alrovat");
    const QString cim = CbVbLabels(QStringLiteral("t:Cím"));
    const QStringList expected = {
        root.section(u'/', 0, 0),
        root.section(u'/', 0, 1),
        root,
        tag,
        tag + QStringLiteral("/5/1 t:Alrovat"),
        tag + QStringLiteral("/5/2 t:Alrovat"),
        attach,
        attach + QStringLiteral("/%1 1.").arg(attachText),
        attach + QStringLiteral("/%1 2.").arg(attachText),
        attach + QStringLiteral("/%1 3.").arg(attachText),
        CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok/t:Tulajdonos")),
        own,
        own + u'/' + CbVbLabels(QStringLiteral("t:Képviselő")),
        own + QStringLiteral("/1. ") + cim,
        own + QStringLiteral("/2. ") + cim,
        own + QStringLiteral("/3. ") + cim,
        // The ring: each page once more below the other's first head, then the walk ends.
        own + u'/' + CbVbLabels(QStringLiteral("t:Képviselő")) + QStringLiteral("/1. ") + cim,
        own + u'/' + CbVbLabels(QStringLiteral("t:Képviselő")) + QStringLiteral("/2. ") + cim,
        own + u'/' + CbVbLabels(QStringLiteral("t:Képviselő")) + QStringLiteral("/3. ") + cim,
        own + QStringLiteral("/1. ") + cim + u'/' + CbVbLabels(QStringLiteral("t:Képviselő")),
    };
    CTreeCtrlEx* tree = Doc().StructureTreeCtrl();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->objectName(), QStringLiteral("346"));
    // Item texts joined by "/" (a sub-head label such as "5/1 t:Alrovat" is one item).
    QStringList shown = Paths();
    QStringList wanted = expected;
    shown.sort();
    wanted.sort();
    EXPECT_EQ(shown, wanted) << shown.join(u'\n').toStdString();
    EXPECT_EQ(ItemAt(tag)->childCount(), 2); // the labels with "/" stay one item each
    // Repeated heads share one item; the later head records it too, each sub-head its own.
    EXPECT_EQ(Doc().ItemOfNode(first), Doc().ItemOfNode(second));
    EXPECT_NE(Doc().ItemOfNode(first->GetSubhead()), Doc().ItemOfNode(second->GetSubhead()));
    EXPECT_EQ(Doc().NodeOfItem(Doc().ItemOfNode(second)), first); // data stays the first head's
    // The attachment chain's items carry the first head of each page.
    EXPECT_EQ(Doc().NodeOfItem(Doc().ItemOfNode(a2->FindControlByID(100))), a2->FindControlByID(100));
    // The root, the request and the section are expanded.
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->child(0)->isExpanded());
}

TEST_F(StructureTreeTest, AttachmentHeadWithoutTickedBoxListsOnePage)
{
    CDocPageSettings* main = SectionPage(1, QStringLiteral("Mellékletek"));
    Make<CVyxCtrlCheck>(main, 99); // not ticked
    Head(main, 100, QStringLiteral("melleklet:Mellékletek"));
    CDocPageSettings* empty = SectionPage(2, QStringLiteral("Nem csatolt"));
    Head(empty, 100, QStringLiteral("t:NemCsatolt"));
    m_doc->ResetOutlookBar(0);
    const QString attach = CbVbLabels(QStringLiteral("t:Kérelem/t:Adatlap/t:Rovatok/melleklet:Mellékletek"));
    QTreeWidgetItem* item = ItemAt(attach);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(item->child(0)->text(0), attach.section(u'/', -1) + QStringLiteral(" 1."));
}

// ---------------------------------------------------------------------------------------------
// Rebuilds

TEST_F(StructureTreeTest, ARefreshEndsWithReadyInTheStatusBar)
{
    Head(SectionPage(1, QStringLiteral("Tagok")), 100, QStringLiteral("t:Tag"));
    m_doc->ResetOutlookBar(0);
    QTemporaryDir folder;
    platform::CHeadlessAppServices services(folder.filePath(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    Doc().RefreshTree();
    platform::SetAppServices(previous);
    const QStringList texts = services.StatusTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Struktúra frissítése"))) << texts.join(u'|').toStdString();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), QStringLiteral("Kész"));
}

TEST_F(StructureTreeTest, RefreshKeepsSelectionExpansionAndDropsStaleIds)
{
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* page = SectionPage(1, QStringLiteral("Tagok"));
    CVyxCtrl* head = Head(page, 100, QStringLiteral("t:Tag"), QStringLiteral("1"), QStringLiteral("1"), &sub);
    Head(SectionPage(2, QStringLiteral("Egyéb")), 100, QStringLiteral("t:Egyéb"));
    m_doc->ResetOutlookBar(0);
    CKvrEditorDocCbVb& doc = Doc();
    CTreeCtrlEx* tree = doc.StructureTreeCtrl();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* headItem = doc.ItemOfNode(head);
    ASSERT_NE(headItem, nullptr);
    tree->Expand(headItem, TVE_EXPAND);
    tree->SelectItem(doc.ItemOfNode(sub));
    const HSTRUCTITEM oldId = sub->m_hTreeItem;
    IStructureTree* face = doc.StructureTree();
    ASSERT_EQ(DesignerServices()->DocumentStructureTree(m_doc.get()), face);

    doc.RefreshTree();
    // The same path is selected and expanded again; the nodes hold new ids.
    ASSERT_NE(tree->GetSelectedItem(), nullptr);
    EXPECT_EQ(doc.NodeOfItem(tree->GetSelectedItem()), sub);
    EXPECT_TRUE(doc.ItemOfNode(head)->isExpanded());
    EXPECT_NE(sub->m_hTreeItem, oldId);
    // An id from before the rebuild names nothing: every call through it is harmless.
    face->SetItemText(oldId, QStringLiteral("x"));
    face->SetItemImage(oldId, 3, 3);
    face->DeleteItem(oldId);
    EXPECT_EQ(face->GetItemNode(oldId), nullptr);
    EXPECT_EQ(face->GetParentItem(oldId), 0u);
    EXPECT_EQ(doc.ItemOfNode(sub)->text(0), QStringLiteral("1/1 t:Alrovat"));

    // The selected sub-head's number changes: its old path is gone, nothing is selected.
    sub->GetSorszamControl()->SetValue(QStringLiteral("2"));
    doc.RefreshTree();
    EXPECT_EQ(tree->GetSelectedItem(), nullptr);

    // A control deleted after the rebuild is not reached through its item.
    QTreeWidgetItem* item = doc.ItemOfNode(sub);
    ASSERT_NE(item, nullptr);
    head->RemoveChild(sub);
    delete page->RemoveControl(sub->m_ControlId.ID());
    EXPECT_EQ(doc.NodeOfItem(item), nullptr);

    // No refresh while the document forbids it.
    m_doc->m_bTreeRefresh = false;
    tree->SelectItem(nullptr);
    const int before = tree->topLevelItemCount();
    tree->DeleteAllItems();
    doc.RefreshTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_NE(before, 0);
}

TEST_F(StructureTreeTest, HeadCaptionHooksKeepTheItemsInStep)
{
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* page = SectionPage(1, QStringLiteral("Tagok"));
    CVyxCtrl* head = Head(page, 100, QStringLiteral("t:Tag"), QStringLiteral("1"), QStringLiteral("1"), &sub);
    m_doc->ResetOutlookBar(0);
    CKvrEditorDocCbVb& doc = Doc();
    // Mode 3: the sub-head's item shows its new number.
    doc.SetHeadCaptions(3, head, QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_NE(doc.ItemOfNode(sub), nullptr);
    EXPECT_EQ(doc.ItemOfNode(sub)->text(0), QStringLiteral("1/2 t:Alrovat"));
    // Mode 2: the sub-head's item goes and its field is cleared; the head's stays.
    doc.SetHeadCaptions(2, head, QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(sub->m_hTreeItem, 0u);
    EXPECT_NE(doc.ItemOfNode(head), nullptr);
    EXPECT_EQ(doc.ItemOfNode(head)->childCount(), 0);
    // Mode 0 on a page of supplement kind 0: the head and sub-head items come back.
    doc.SetHeadCaptions(0, head, QStringLiteral("1"), QStringLiteral("2"));
    ASSERT_NE(doc.ItemOfNode(sub), nullptr);
    EXPECT_EQ(doc.ItemOfNode(sub)->text(0), QStringLiteral("1/2 t:Alrovat"));
}

// A summary that writes an amount in words is the sub-head's label field: the amount typed and
// left (Tab, a click elsewhere) renames the sub-head's item; emptied, the item shows the
// sub-head's own name again.
TEST_F(StructureTreeTest, WordsSummaryRenamesItsSubheadItemWhenTheAmountIsLeft)
{
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* page = SectionPage(1, QStringLiteral("Tőke"));
    Head(page, 100, QStringLiteral("t:Tőke"), QStringLiteral("5"), QStringLiteral("2"), &sub);
    const auto field = [&](std::uint16_t id, const QString& xmlName, const QString& name, int top) {
        CVyxCtrlEdit* f = Edit(page, id, xmlName);
        f->m_strName = name;
        page->m_ControlByName.insert(name, f);
        f->m_bReadOnly = false;
        f->m_rcPos = CVyxRect{2540, 29700 - top, 12000, 29700 - top - 700};
        sub->AddChild(f);
        return f;
    };
    CVyxCtrlEdit* words = field(110, QStringLiteral("szovegesen:Szövegesen"), QStringLiteral("Szovegesen"), 2540);
    CVyxCtrlEdit* amount = field(111, QStringLiteral("r11:Összeg"), QStringLiteral("Osszeg"), 4000);
    amount->m_strSummary = QStringLiteral("Szovegesen");
    // As the page's load does: the words field names the sub-head as its label's owner.
    sub->m_strNameOnTree = QStringLiteral("szovegesen:Szövegesen");
    KvrSetLabelOwner(words, sub->m_ControlId);
    sub->BuildNameOnTree(false);
    m_doc->ResetOutlookBar(0);
    CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
    ASSERT_NE(Doc().ItemOfNode(sub), nullptr);
    const QString own = Doc().ItemOfNode(sub)->text(0); // the sub-head's readable XML name
    EXPECT_EQ(own, QStringLiteral("5/2 ") + CbVbLabels(QStringLiteral("t:Alrovat")));

    const auto inWords = [](double x) {
        QString text;
        NumberToWords(x, 0, text);
        return text;
    };
    const QPoint inAmount(200, 4300 * 96 / 2540);
    const QPoint empty(200, 20000 * 96 / 2540);
    struct Row
    {
        const char* typed;
        bool byTab;
        QString label;
    } rows[] = {
        {"12", true, QStringLiteral("5/2 ") + inWords(12)},
        {"3", false, QStringLiteral("5/2 ") + inWords(3)},
        {"", true, own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        w.OnLButtonDown(inAmount);
        w.OnLButtonUp(inAmount);
        ASSERT_NE(amount->m_pEditor, nullptr);
        QWidget* editor = amount->m_pEditor;
        editor->setFocus();
        const auto key = [editor](int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
            QApplication::sendEvent(editor, &release);
        };
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        for (const QChar c : QString::fromUtf8(row.typed))
            key(Qt::Key_0 + c.digitValue(), {}, QString(c));
        if (row.byTab) {
            key(Qt::Key_Tab);
        } else {
            w.OnLButtonDown(empty);
            w.OnLButtonUp(empty);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(amount->GetValue(), QString::fromUtf8(row.typed));
        ASSERT_NE(Doc().ItemOfNode(sub), nullptr);
        EXPECT_EQ(Doc().ItemOfNode(sub)->text(0), row.label);
    }
    EXPECT_TRUE(words->GetValue().isEmpty());
}

// A numeric summary is the sub-head's label field: a contributor typed and left gives the summary
// a new total, and the sub-head's item shows it at once.
TEST_F(StructureTreeTest, NumericSummaryRenamesItsSubheadItemWithTheNewTotal)
{
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* page = SectionPage(1, QStringLiteral("Tőke"));
    Head(page, 100, QStringLiteral("t:Tőke"), QStringLiteral("5"), QStringLiteral("2"), &sub);
    const auto field = [&](std::uint16_t id, const QString& xmlName, const QString& name, int top) {
        CVyxCtrlEdit* f = Edit(page, id, xmlName);
        f->m_strName = name;
        page->m_ControlByName.insert(name, f);
        f->m_bReadOnly = false;
        f->m_bNumeric = true;
        f->m_nTextLength = 12;
        f->m_rcPos = CVyxRect{2540, 29700 - top, 12000, 29700 - top - 700};
        sub->AddChild(f);
        return f;
    };
    CVyxCtrlEdit* total = field(110, QStringLiteral("r11:Összesen"), QStringLiteral("Osszesen"), 2540);
    CVyxCtrlEdit* amount = field(111, QStringLiteral("r11:Összeg"), QStringLiteral("Osszeg"), 4000);
    amount->m_strSummary = QStringLiteral("Osszesen");
    sub->m_strNameOnTree = QStringLiteral("r11:Összesen");
    KvrSetLabelOwner(total, sub->m_ControlId);
    sub->BuildNameOnTree(false);
    m_doc->ResetOutlookBar(0);
    CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
    ASSERT_NE(Doc().ItemOfNode(sub), nullptr);

    const QPoint inAmount(200, 4300 * 96 / 2540);
    for (const char* typed : {"12", "30"}) {
        SCOPED_TRACE(typed);
        w.OnLButtonDown(inAmount);
        w.OnLButtonUp(inAmount);
        ASSERT_NE(amount->m_pEditor, nullptr);
        QWidget* editor = amount->m_pEditor;
        editor->setFocus();
        const auto key = [editor](int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
            QApplication::sendEvent(editor, &press);
            QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
            QApplication::sendEvent(editor, &release);
        };
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        for (const QChar c : QString::fromUtf8(typed))
            key(Qt::Key_0 + c.digitValue(), {}, QString(c));
        key(Qt::Key_Tab);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(total->GetValue().trimmed(), QString::fromUtf8(typed));
        ASSERT_NE(Doc().ItemOfNode(sub), nullptr);
        EXPECT_EQ(Doc().ItemOfNode(sub)->text(0), QStringLiteral("5/2 ") + QString::fromUtf8(typed));
    }
}

// ---------------------------------------------------------------------------------------------
// The pane

TEST_F(StructureTreeTest, PaneHasBothTabsOnOneBarPageAndRemembersTheTab)
{
    Head(SectionPage(1, QStringLiteral("Tagok")), 100, QStringLiteral("t:Tag"));
    m_doc->SetTitle(QStringLiteral("Cégbejegyzés"));
    m_services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ActiveTab"), 7);
    m_doc->ResetOutlookBar(0);
    CKvrEditorDocCbVb& doc = Doc();
    CTabbedPaneX* pane = doc.Pane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->objectName(), QStringLiteral("372"));
    EXPECT_EQ(pane->tabPosition(), QTabWidget::North);
    ASSERT_EQ(pane->count(), 2);
    EXPECT_EQ(pane->tabText(0), QStringLiteral("Struktúra"));
    EXPECT_EQ(pane->tabText(1), QStringLiteral("Oldal térkép"));
    EXPECT_EQ(pane->widget(1), m_doc->PageBar()->Widget());
    // One navigation-bar page: the pane, with the title; a stored tab out of range is clamped.
    ASSERT_EQ(m_shell.pages.size(), 1u);
    EXPECT_EQ(m_shell.pages[0], pane);
    EXPECT_EQ(m_shell.labels[0], QStringLiteral("Cégbejegyzés"));
    EXPECT_EQ(m_doc->m_nShortcutsPage, 10);
    EXPECT_EQ(pane->currentIndex(), 1);
    EXPECT_FALSE(doc.StructureTreeCtrl()->GetImageList().isEmpty());
    // A second reset builds no second page.
    m_doc->ResetOutlookBar(0);
    EXPECT_EQ(m_shell.pages.size(), 1u);
    // The title relabels the bar page.
    m_doc->SetTitle(QStringLiteral("Másik"));
    EXPECT_TRUE(m_shell.relabels.contains(QStringLiteral("10:Másik")));

    // Closing keeps the tab for the next document and removes the tree.
    pane->setCurrentIndex(0);
    m_doc->OnCloseDocument();
    EXPECT_EQ(m_services.Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ActiveTab"), -1), 0);
    EXPECT_EQ(doc.StructureTreeCtrl(), nullptr);
    EXPECT_EQ(doc.StructureTree(), nullptr);
    EXPECT_EQ(DesignerServices()->DocumentStructureTree(m_doc.get()), nullptr);
    doc.RefreshTree(); // nothing to rebuild
}

TEST_F(StructureTreeTest, ReadOnlyDocumentShowsTheTreeWithoutImages)
{
    Head(SectionPage(1, QStringLiteral("Tagok")), 100, QStringLiteral("t:Tag"));
    m_doc->m_bReadOnly = true;
    m_doc->ResetOutlookBar(0);
    ASSERT_NE(Doc().StructureTreeCtrl(), nullptr);
    EXPECT_TRUE(Doc().StructureTreeCtrl()->GetImageList().isEmpty());
    EXPECT_GT(Paths().size(), 3);
}

TEST_F(StructureTreeTest, FilledDocumentOpensWithItsPaneBarAndTree)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A template of two pages, saved in designer mode, then filled and saved as a document.
    const QString tpl = dir.filePath(QStringLiteral("Minta.vyx"));
    {
        g_bDesignerMode = true;
        CKvrEditorDoc doc;
        doc.m_eFormDocType = kFormUnknown;
        for (int i = 0; i < 2; ++i) {
            auto record = std::make_unique<PageBackgrounds>();
            auto* page = new CDocPageSettings(i, &doc, record.get());
            page->m_strPageName = QStringLiteral("Oldal %1").arg(i + 1);
            auto* edit = new CVyxCtrlEdit(nullptr, page, std::uint16_t(1000 + i), 0);
            edit->SetName(QStringLiteral("Mező%1").arg(i));
            page->AddControl(edit);
            doc.AddDesignerPage(page, std::move(record));
        }
        ASSERT_TRUE(doc.OnSaveDocument(tpl)) << qPrintable(doc.m_strLastError);
        g_bDesignerMode = false;
    }
    const QString filled = dir.filePath(QStringLiteral("Kitöltött.vyx"));
    {
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(tpl, false)) << qPrintable(doc.m_strLastError);
        ASSERT_TRUE(doc.OnSaveDocument(filled)) << qPrintable(doc.m_strLastError);
    }
    // Only this document's pages count (the helper documents above are gone).
    m_shell.pages.clear();
    m_shell.labels.clear();
    m_shell.captions.clear();
    ASSERT_TRUE(m_doc->OnOpenDocument(filled)) << qPrintable(m_doc->m_strLastError);
    // The pane is the document's one navigation-bar page, under the document's title.
    ASSERT_NE(Doc().Pane(), nullptr);
    ASSERT_EQ(m_shell.pages.size(), 1u);
    EXPECT_EQ(m_shell.pages[0], Doc().Pane());
    EXPECT_EQ(Doc().Pane()->count(), 2);
    ASSERT_NE(Doc().StructureTreeCtrl(), nullptr);
    ASSERT_NE(m_doc->PageBar(), nullptr);
    EXPECT_EQ(m_doc->PageBar()->GetButtonCount(), 2);
    EXPECT_TRUE(m_doc->m_bTreeRefresh);
    EXPECT_FALSE(m_shell.captions.isEmpty());
    EXPECT_TRUE(m_shell.relabels.isEmpty() || m_shell.relabels.last().endsWith(m_doc->m_strFullTitle));
}

// ---------------------------------------------------------------------------------------------
// The page window's routes

TEST_F(StructureTreeTest, ClickedHeadBoxShowsTheInsertedPageWithItsBarAndTree)
{
    m_doc->m_eFormDocType = kFormPaymentOrderOld; // pages inserted by name, no filing XML
    auto* main = TemplatePage(QStringLiteral("Főlap"));
    auto* box = At<CVyxCtrlCheck>(main, 1, 100, 100, 20, 20);
    box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    box->m_strNextPageIds = QStringLiteral("Pótlap");
    box->m_bReadOnly = false;
    TemplatePage(QStringLiteral("Pótlap"), 1);
    TemplatePage(QStringLiteral("Zárólap"));
    m_doc->ResetToDefault(nullptr);
    ASSERT_EQ(m_doc->m_DocumentPages.size(), 2u);
    CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
    CCountingPanes panes;
    w.SetFramePanes(&panes);
    ASSERT_EQ(w.GetCurrentPageIndex(), 0);

    const QPoint point(110, 110);
    w.OnLButtonDown(point);
    w.OnLButtonUp(point);
    // The inserted page is shown, the bar lists it and marks it current.
    ASSERT_EQ(m_doc->m_DocumentPages.size(), 3u);
    EXPECT_EQ(m_doc->m_DocumentPages[1]->m_strPageName, QStringLiteral("Pótlap"));
    EXPECT_EQ(w.GetCurrentPageIndex(), 1);
    ASSERT_NE(m_doc->PageBar(), nullptr);
    EXPECT_EQ(m_doc->PageBar()->GetButtonCount(), 3);
    const int command = 0x4000 + m_doc->m_DocumentPages[1]->m_nPageId;
    ASSERT_NE(m_doc->PageBar()->GetButtonById(command), nullptr);
    EXPECT_EQ(m_doc->PageBar()->GetButtonById(command)->image, 190); // supplement, current
    EXPECT_TRUE(m_doc->m_DocumentPages[0]->m_bChanged); // the box's page counts as modified
    EXPECT_EQ(panes.lock, 0);
    w.SetFramePanes(nullptr);
}

TEST_F(StructureTreeTest, ReleaseOnAHeadSelectsItUnderTheLockAndPageChangesFollow)
{
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* first = SectionPage(1, QStringLiteral("Tagok"));
    CVyxCtrl* head = Head(first, 100, QStringLiteral("t:Tag"), QStringLiteral("1"), QStringLiteral("1"), &sub);
    head->m_rcPos = CVyxRect{2540, 29700 - 2540, 12000, 29700 - 8000};
    CDocPageSettings* second = SectionPage(2, QStringLiteral("Egyéb"));
    CVyxCtrl* other = Head(second, 100, QStringLiteral("t:Egyéb"));
    m_doc->SetTitle(QStringLiteral("Minta"));
    m_doc->ResetOutlookBar(0);
    CKvrEditorPageDlg& w = pagetest::ShowDocumentView(m_view, *m_doc);
    CCountingPanes panes;
    w.SetFramePanes(&panes);
    CTreeCtrlEx* tree = Doc().StructureTreeCtrl();
    ASSERT_NE(tree, nullptr);
    tree->SelectItem(nullptr);

    // A release inside the head selects its sub-head's item, the lock raised around it.
    const QPoint inside(200, 150);
    w.OnLButtonDown(inside);
    w.OnLButtonUp(inside);
    EXPECT_EQ(Doc().NodeOfItem(tree->GetSelectedItem()), sub);
    EXPECT_GE(panes.raised, 1);
    EXPECT_EQ(panes.lock, 0);
    // A page change with head selection selects the new page's first head.
    w.ChangePage(1, false, true);
    EXPECT_EQ(Doc().NodeOfItem(tree->GetSelectedItem()), other);
    w.SetFramePanes(nullptr);
}

TEST_F(StructureTreeTest, EditedSubheadNumberIsRenumberedThroughTheDocument)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    m_doc->m_strXmlName = QStringLiteral("R");
    std::vector<CVyxCtrlEdit*> serials;
    for (std::uint16_t pageId : {1, 2}) {
        CDocPageSettings* page = NewPage(pageId);
        m_doc->AddChild(page);
        auto* head = Group(page, 1000, QStringLiteral("r13:Képviselők"), kTagHead);
        auto* rovat = Edit(page, 1001, QStringLiteral("rovat"), {}, kTagAttributum);
        rovat->m_strDefault = QStringLiteral("13");
        auto* sub = Group(page, 1002, QStringLiteral("Alrovat"));
        auto* serial = Edit(page, 1003, QStringLiteral("sorszám"), QString::number(pageId), kTagAttributum);
        serial->m_strDefault = QString::number(pageId);
        page->AddChild(head);
        head->AddAttributeControl(rovat);
        head->AddChild(sub);
        sub->AddAttributeControl(serial);
        serials.push_back(serial);
    }
    m_doc->ResetOutlookBar(0);
    pagetest::ShowDocumentView(m_view, *m_doc);
    const HSTRUCTITEM before = m_doc->m_DocumentPages[0]->FindControlByID(1000)->m_hTreeItem;
    serials[0]->m_strValue = QStringLiteral("4");
    Doc().CheckSubheadNumber(serials[0]);
    EXPECT_EQ(serials[0]->GetValue(), QStringLiteral("4"));
    EXPECT_EQ(serials[1]->GetValue(), QStringLiteral("5"));
    // The tree was rebuilt: the head carries a new item id.
    EXPECT_NE(m_doc->m_DocumentPages[0]->FindControlByID(1000)->m_hTreeItem, before);
}

// Only for looking at: QUILLON_SHOTS names the folder the picture goes to.
TEST_F(StructureTreeTest, PaneBesideTheFormForTheEye)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    CVyxCtrl* sub = nullptr;
    CDocPageSettings* first = SectionPage(1, QStringLiteral("Tagok"));
    Head(first, 100, QStringLiteral("r13:KépviseletreJogosultak"), QStringLiteral("13"), QStringLiteral("1"), &sub)
        ->m_rcPos = CVyxRect{2540, 29700 - 2540, 18000, 29700 - 9000};
    Head(SectionPage(2, QStringLiteral("Tagok")), 100, QStringLiteral("r13:KépviseletreJogosultak"), QStringLiteral("13"),
         QStringLiteral("2"));
    CDocPageSettings* main = SectionPage(3, QStringLiteral("Mellékletek"));
    CDocPageSettings* more = SectionPage(4, QStringLiteral("$$Mellékletek"));
    LinkBox(main, 99, CVyxCtrlCheck::kHeadNormal, more, nullptr);
    Head(main, 100, QStringLiteral("melleklet:Mellékletek"));
    Head(more, 100, QStringLiteral("melleklet:Mellékletek"));
    m_doc->SetTitle(QStringLiteral("Cégbejegyzési kérelem"));
    m_doc->ResetOutlookBar(0);
    QSplitter window;
    window.resize(1200, 800);
    window.addWidget(Doc().Pane());
    m_view = std::make_unique<CKvrEditorView>(m_doc.get());
    window.addWidget(m_view.get());
    window.setSizes({300, 900});
    window.show();
    m_view->OnInitialUpdate();
    Doc().Pane()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    m_view->PageWindow()->OnLButtonDown(QPoint(200, 150));
    m_view->PageWindow()->OnLButtonUp(QPoint(200, 150));
    QCoreApplication::processEvents();
    EXPECT_EQ(Doc().NodeOfItem(Doc().StructureTreeCtrl()->GetSelectedItem()), sub);
    ASSERT_TRUE(window.grab().save(shots + QStringLiteral("/structure-tree.png")));
    Doc().Pane()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.grab().save(shots + QStringLiteral("/structure-pagebar.png")));
    // The pane goes with the document, the view before it.
    Doc().Pane()->setParent(nullptr);
    m_view->setParent(nullptr);
}

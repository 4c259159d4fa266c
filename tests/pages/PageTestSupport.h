#pragma once

// Small builders for the page tests: a document with pages, controls made with their type
// constructors and registered, XML text of built elements, and a recording structure tree.

#include "controls/VyxCtrl.h"
#include "controls/VyxCtrlTypes.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/IStructureTree.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace pagetest {

// A document (form type 0, version "2.9") whose pages the test makes; designer mode off.
class CDocFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        m_previous = platform::SetAppServices(&m_services);
        m_doc = std::make_unique<CKvrEditorDoc>();
        m_doc->m_eFormDocType = 0;
        m_doc->m_strVersion = QStringLiteral("2.9");
    }
    void TearDown() override
    {
        m_doc.reset();
        platform::SetAppServices(m_previous);
        g_bDesignerMode = false;
    }

    // A document page with the id (owned by the document), A4.
    CDocPageSettings* NewPage(std::uint16_t pageId = 1)
    {
        auto* page = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
        page->m_nPageId = pageId;
        page->m_bTemplate = false;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        m_doc->AddDocumentPage(page);
        return page;
    }

    // A designer page of the number with the id number + 1 (owned by the document), A4.
    CDocPageSettings* DesignerPage(int number = 0)
    {
        auto* page = new CDocPageSettings(number, m_doc.get(), m_doc->NewBackgrounds());
        page->m_nPageId = std::uint16_t(number + 1);
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        m_doc->AddDesignerPage(page, nullptr);
        return page;
    }

    // A template page at the end of the designer pages: its name, supplement kind and group; A4.
    CDocPageSettings* TemplatePage(const QString& name, int kind = 0, const QString& group = {})
    {
        auto* page = new CDocPageSettings(int(m_doc->m_DesignerPages.size()), m_doc.get(), m_doc->NewBackgrounds());
        page->m_strPageName = name;
        page->m_nSupplementType = kind;
        page->m_strGroupType = group;
        page->m_fPaperHeight = 29700;
        page->m_fPaperWidth = 21000;
        m_doc->m_DesignerPages.push_back(page);
        return page;
    }

    template <typename T>
    T* Make(CDocPageSettings* page, std::uint16_t id, const QString& xmlName = {}, int tagType = kTagNormal)
    {
        auto* control = new T(nullptr, page, id, -1);
        control->m_ControlId = CKvrNode::ControlId(id, page ? page->m_nPageId : 0);
        control->m_strXmlName = xmlName;
        control->m_eXmlTagType = tagType;
        control->m_rcPos = CVyxRect{1000, 20000, 3000, 19000};
        if (page && page->AddControl(control) < 0)
            ADD_FAILURE() << "id " << id << " refused";
        return control;
    }
    // A control (xml name "X<id>") at the pixel rectangle (x, y, w, h) of an A4 page at 96 dpi
    // and zoom 1.
    template <typename T>
    T* At(CDocPageSettings* page, std::uint16_t id, int x, int y, int w, int h)
    {
        auto* control = Make<T>(page, id, QStringLiteral("X%1").arg(id));
        const auto hm = [](int px) { return int(std::lround(px * 2540.0 / 96.0)); };
        control->m_rcPos = CVyxRect{hm(x), 29700 - hm(y), hm(x + w), 29700 - hm(y + h)};
        return control;
    }
    CVyxCtrlEdit* Edit(CDocPageSettings* page, std::uint16_t id, const QString& xmlName, const QString& value = {},
                       int tagType = kTagNormal)
    {
        auto* edit = Make<CVyxCtrlEdit>(page, id, xmlName, tagType);
        edit->m_strValue = value;
        return edit;
    }
    CVyxCtrlGroup* Group(CDocPageSettings* page, std::uint16_t id, const QString& xmlName, int tagType = kTagNormal)
    {
        auto* group = Make<CVyxCtrlGroup>(page, id, xmlName, tagType);
        group->m_eSubType = CVyxCtrlGroup::kControlBlock;
        return group;
    }

    // The element as one line of XML; "(null)" for none. The element is deleted.
    QString Text(XMLNode* element)
    {
        if (!element)
            return QStringLiteral("(null)");
        QString out;
        m_doc->Xml().ToString(element, out, {}, {}, -1);
        m_doc->Xml().DeleteNode(element);
        return Compact(out);
    }
    // Line breaks dropped and empty elements written as "<a/>".
    static QString Compact(QString text)
    {
        text.remove(QStringLiteral("\r\n"));
        static const QRegularExpression empty(QStringLiteral("<([^<>/ ]+)((?: [^<>]*[^/<>])?)></\\1>"));
        for (;;) {
            const QString before = text;
            text.replace(empty, QStringLiteral("<\\1\\2/>"));
            if (text == before)
                return text;
        }
    }
    // A full or marked build from the document root.
    QString Build(bool all) { return Text(m_doc->BuildXML(m_doc->Xml(), m_doc.get(), all)); }

    XMLNode* Parse(const QString& text)
    {
        XMLNode* root = nullptr;
        EXPECT_EQ(m_doc->Xml().Parse(text, root), 0) << text.toStdString();
        return root;
    }

    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CKvrEditorDoc> m_doc;
};

// A structure tree kept in memory: items 1, 2, ... with parents, images and nodes; every
// SetItemImage call is recorded.
class CFakeStructureTree : public IStructureTree
{
public:
    HSTRUCTITEM Add(HSTRUCTITEM parent, CKvrNode* node, int image = 0)
    {
        const HSTRUCTITEM item = m_items.size() + 1;
        m_items.push_back({parent, node, image});
        if (node)
            node->m_hTreeItem = item;
        return item;
    }
    void SetItemImage(HSTRUCTITEM item, int image, int) override
    {
        if (item && item <= m_items.size()) {
            m_items[item - 1].image = image;
            m_calls.push_back({item, image});
        }
    }
    int GetItemImage(HSTRUCTITEM item) const override { return item && item <= m_items.size() ? m_items[item - 1].image : 0; }
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override
    {
        return item && item <= m_items.size() ? m_items[item - 1].parent : 0;
    }
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override { return NextWithParent(item, 0); }
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const override
    {
        return item && item <= m_items.size() ? NextWithParent(m_items[item - 1].parent, item) : 0;
    }
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override
    {
        return item && item <= m_items.size() ? m_items[item - 1].node : nullptr;
    }
    HSTRUCTITEM InsertItem(const QString&, HSTRUCTITEM parent, HSTRUCTITEM, CKvrNode* node) override
    {
        return Add(parent, node);
    }
    void SetItemText(HSTRUCTITEM item, const QString& text) override { m_texts[item] = text; }
    std::map<HSTRUCTITEM, QString> m_texts; // the texts set after insertion
    // The item and its descendants leave the tree (their slots stay, unreachable).
    void DeleteItem(HSTRUCTITEM item) override
    {
        if (!item || item > m_items.size())
            return;
        std::vector<HSTRUCTITEM> work{item};
        while (!work.empty()) {
            const HSTRUCTITEM current = work.back();
            work.pop_back();
            for (HSTRUCTITEM i = 1; i <= m_items.size(); ++i)
                if (m_items[i - 1].parent == current)
                    work.push_back(i);
            m_items[current - 1].parent = kDeletedItem;
            m_items[current - 1].node = nullptr;
        }
    }
    static constexpr HSTRUCTITEM kDeletedItem = ~HSTRUCTITEM(0);
    void SetItemNode(HSTRUCTITEM item, CKvrNode* node) override
    {
        if (item && item <= m_items.size())
            m_items[item - 1].node = node;
    }
    // The selection: items in the order they were selected.
    bool IsItemSelected(HSTRUCTITEM item) const override
    {
        return std::find(m_selected.begin(), m_selected.end(), item) != m_selected.end();
    }
    std::vector<HSTRUCTITEM> GetSelectedItems() const override { return m_selected; }
    void Select(HSTRUCTITEM item, bool selected)
    {
        m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), item), m_selected.end());
        if (selected)
            m_selected.push_back(item);
    }
    std::vector<HSTRUCTITEM> m_selected;

    struct Item
    {
        HSTRUCTITEM parent;
        CKvrNode* node;
        int image;
    };
    std::vector<Item> m_items;
    std::vector<std::pair<HSTRUCTITEM, int>> m_calls;

private:
    HSTRUCTITEM NextWithParent(HSTRUCTITEM parent, HSTRUCTITEM after) const
    {
        for (HSTRUCTITEM i = after + 1; i <= m_items.size(); ++i)
            if (m_items[i - 1].parent == parent)
                return i;
        return 0;
    }
};

} // namespace pagetest

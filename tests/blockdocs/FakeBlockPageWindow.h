/*
 * Stands in for the real page window so a view can be tested without text layout. Paginate deals
 * the document's blocks out to pages, and the page getters answer from that list and the current
 * index. Requests from the view are mostly appended to public vectors or counted, while a valid
 * page change also moves the index. FakePageWindowFactory hooks such windows into the program's
 * factory, so a view created during the test receives one.
 */
#pragma once

// A page window that records what its view asks of it: pages are laid out by hand from the
// document's data blocks, and every page change, tree selection, zoom and redraw is kept.

#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace blockviewtest {

class FakeBlockPageWindow : public QWidget, public IBlockPageWindow
{
public:
    // The body control is created as a child of this widget, so Qt deletes it with the window. The
    // document and the view are only borrowed.
    FakeBlockPageWindow(CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent)
        : QWidget(parent), m_document(document), m_view(view), m_body(new CRichEditCtrlX(this))
    {
        setObjectName(QStringLiteral("FakeBlockPage"));
        m_body->setObjectName(QString::fromLatin1(CRichEditCtrlX::kBodyName));
        m_body->setGeometry(10, 10, 200, 100);
    }

    // Pages holding the given numbers of the document's data blocks, in order (0: a page
    // without blocks).
    void Paginate(const std::vector<int>& blocksPerPage)
    {
        // Clearing destroys the old page records, so pointers taken from PageAt before this call
        // are no longer valid.
        pages.clear();
        size_t next = 0;
        for (int count : blocksPerPage) {
            auto page = std::make_unique<CBlockPageData>();
            page->m_nPageNumber = int(pages.size()) + 1;
            // The index next runs on across pages: with three blocks, {2, 0, 1} gives the first
            // two, none, then the third. When the blocks run out, the remaining pages are still
            // made, only with fewer or none.
            for (int i = 0; i < count && next < m_document->m_DataBlocks.size(); ++i, ++next) {
                CDataBlock* block = m_document->m_DataBlocks[next];
                page->m_Blocks.push_back(block);
                page->m_BlockMap.insert(block->ID, block);
            }
            pages.push_back(std::move(page));
        }
        current = 0;
    }

    QWidget* PageWidget() override { return this; }
    CRichEditCtrlX* BodyCtrl() override { return m_body; }
    CBlockTreeDoc* Document() const override { return m_document; }
    IBlockPageView* View() const override { return m_view; }
    int PageCount() const override { return int(pages.size()); }
    CBlockPageData* PageAt(int index) const override
    {
        return index >= 0 && index < int(pages.size()) ? pages[size_t(index)].get() : nullptr;
    }
    int CurPage() const override { return current; }
    CBlockPageData* CurPageData() const override { return PageAt(current); }
    QString GetPageNumberRtf(const CBlockPageData&) const override { return {}; }
    int PageOfBlock(const CDataBlock*) const override { return -1; }
    void ChangePage(int index, bool) override
    {
        // Noted before the range check, so a request for a page that does not exist shows up in
        // changes while current stays.
        changes.push_back(index);
        if (index >= 0 && index < int(pages.size()))
            current = index;
    }
    void GoToBlock(CDataBlock* block) override { wentTo.push_back(block); }
    void RepaginateAll() override { ++repaginations; }
    void RepaginateFrom(int, int) override {}
    void CommonAddDeleteBlock(bool) override {}
    void SetEnlarge(double zoom) override { zooms.push_back(zoom); }
    void CalculateColorBlockRect(CDataBlock*) override {}
    void RefreshBlockRects() override {}
    int SetSelOnTree(int blockId) override
    {
        treeSelections.push_back(blockId);
        return 1;
    }
    CSzerCtrl* GetSelControl() override { return selControl; }
    void UpdateControlValue(CSzerCtrl* control) override { updated.push_back(control); }
    void OnEditFind() override { ++finds; }
    void UpdateBlockControls(CDataBlock* block) override { refreshedBlocks.push_back(block); }
    void ShowPageNumber() override { ++pageNumberShows; }
    bool OnPageCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    bool OnUpdatePageCommand(int id, bool& enabled) override
    {
        // One command, chosen by the test, reports as enabled, and the others as disabled;
        // returning true says the window answered for all of them.
        enabled = id == enabledCommand;
        return true;
    }

    // Owns the page records; the blocks inside them belong to the document.
    std::vector<std::unique_ptr<CBlockPageData>> pages;
    int current = 0;
    std::vector<int> changes;
    std::vector<int> treeSelections;
    std::vector<double> zooms;
    std::vector<CDataBlock*> wentTo;
    std::vector<CSzerCtrl*> updated;
    CSzerCtrl* selControl = nullptr;
    int repaginations = 0;
    int finds = 0;
    std::vector<CDataBlock*> refreshedBlocks;
    int pageNumberShows = 0;
    std::vector<int> commands;
    int enabledCommand = 0;

private:
    CBlockTreeDoc* m_document;
    IBlockPageView* m_view;
    CRichEditCtrlX* m_body;
};

// Installs a factory of fake page windows for the test's lifetime; the last one made is kept.
class FakePageWindowFactory
{
public:
    FakePageWindowFactory() { Install(); }
    // Installs this factory again (after the program installed the real page windows).
    void Install()
    {
        // The lambda captures this, so the object must stay in place while installed. That is why
        // copying is deleted and the destructor installs an empty factory.
        SetBlockPageWindowFactory([this](int templateId, CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent) {
            last = new FakeBlockPageWindow(document, view, parent);
            made.push_back({templateId, last});
            return last;
        });
    }
    ~FakePageWindowFactory() { SetBlockPageWindowFactory({}); }
    FakePageWindowFactory(const FakePageWindowFactory&) = delete;
    FakePageWindowFactory& operator=(const FakePageWindowFactory&) = delete;

    // Borrowed, as are the pointers in made: a window with a parent is deleted by that parent and
    // must not be used through here afterwards.
    FakeBlockPageWindow* last = nullptr;
    std::vector<std::pair<int, FakeBlockPageWindow*>> made;
};

} // namespace blockviewtest

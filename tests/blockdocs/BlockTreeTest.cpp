// The template and data block trees: loading, writing, copies, deletes, paths, expansion,
// the document commands, tree texts and the item model.

#include "BlockTestSupport.h"

#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "core/XMLTree.h"

#include <QAbstractItemModelTester>
#include <QFont>

#include <memory>

using namespace Qt::StringLiterals;
using blocktest::ParseBlockXml;
using blocktest::WriteBlockXml;
using blocktest::XmlPtr;

namespace {

// Root 0 > TársaságiSzerződés 1 > Tagok 2 (type 1) > [TagAdatai 3 (type 2, copyable, before 7) > Lakcím 4 (copyable)],
// [Megjegyzés 5 (type 3, copyable)], Záró 7 (type 0).
const QString kTemplate = uR"(<Template><Block ID="0" Type="0"><Controls/><Blocks>
<Block ID="1" Type="0"><Settings><Name>TársaságiSzerződés</Name></Settings><Controls/>
<Blocks><Block ID="2" Type="1"><Settings><Name>Tagok</Name><TextOnTree>Tagok</TextOnTree></Settings><Controls/><Blocks>
<Block ID="3" Type="2" EnableCopy="1" InsertBefore="7"><Settings><Name>TagAdatai</Name><TextOnTree>!Tag: !%Név%|Új tag</TextOnTree></Settings>
<Controls><Control ID="0" Name="Szám" Type="2"><Text>1.</Text></Control><Control ID="1" Name="Név" Type="1"><Text>......</Text></Control></Controls>
<Blocks><Block ID="4" Type="3" EnableCopy="1"><Settings><Name>Lakcím</Name></Settings><Controls><Control ID="0" Name="Cím" Type="1"><Text>cím</Text></Control></Controls></Block></Blocks></Block>
<Block ID="5" Type="3" EnableCopy="1"><Settings><Name>Megjegyzés</Name><TextOnTree>%IDX%. megjegyzés</TextOnTree></Settings><Controls/></Block>
<Block ID="7" Type="0"><Settings><Name>Záró</Name></Settings><Controls/></Block>
</Blocks></Block></Blocks></Block></Blocks></Block></Template>)"_s;

// Stands in for the window side of a document. The counters and the caption, flag and page number
// fields record what the document asked for, while saveAnswer and preview are inputs a test sets
// to steer the document.
class RecordingHost : public IBlockDocHost
{
public:
    bool SaveModified() override { return saveAnswer; }
    void ResetCreationTime() override { ++resets; }
    void SaveFocus() override { ++focusSaved; }
    void RestoreFocus() override { ++focusRestored; }
    void RefreshControls(CDataBlock*) override { ++refreshed; }
    void CommonAddDeleteBlock(int flag) override { lastAddDeleteFlag = flag; }
    bool RebuildPages() override
    {
        ++rebuilt;
        return true;
    }
    void RemoveAllMembers() override { ++membersRemoved; }
    // The parameter hides the field of the same name, so the assignment needs "this->".
    void SetFrameCaption(const QString& caption) override { this->caption = caption; }
    void ShowPageNumber(bool show) override { pageNumberShown = show; }
    bool IsInPrintPreview() const override { return preview; }

    // False plays the user who keeps on editing at the save question; the delete of the whole
    // document then changes nothing.
    bool saveAnswer = true;
    bool preview = false;
    bool pageNumberShown = true;
    // The counts include the calls made in SetUp: one accepted delete of the whole document has
    // already raised resets and membersRemoved to 1 when a test body starts.
    int resets = 0, focusSaved = 0, focusRestored = 0, refreshed = 0, rebuilt = 0, membersRemoved = 0;
    // Starts at -1, so a flag handed over by the document, such as 3, can be told from no call.
    int lastAddDeleteFlag = -1;
    QString caption;
};

// Gives each test a document with the template above and a fresh, unfilled data tree. The helpers
// read the tree directly, so a test can compare its shape with the array and the ID map.
class BlockTreeTest : public ::testing::Test
{
protected:
    // The order matters: data blocks are made from the template, so it is loaded first, and the
    // host and title are in place before the delete because that call already reports the member
    // removal and the caption to the host.
    void SetUp() override
    {
        XmlPtr templ = ParseBlockXml(kTemplate);
        ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
        doc.SetHost(&host);
        doc.m_strBaseTitle = u"szerződés.vyx2"_s;
        // Besides clearing, this builds the data tree anew from the template; without it the tests
        // would have no blocks to find.
        doc.OnDeleteWholeDocument();
    }

    // Looks in the data tree and gives null when a name on the path is not found. Paths start
    // below the root, whose own name is not part of them.
    CDataBlock* Path(const QString& path) const { return doc.FindBlockByPath(path); }
    // The direct children in tree order. The pointers are borrowed from the document and must not
    // be used after a delete or load that frees the blocks; parent must not be null.
    std::vector<CDataBlock*> ChildBlocks(const CDataBlock* parent) const
    {
        std::vector<CDataBlock*> result;
        for (HBLOCKITEM item : doc.m_BlockTree.Children(parent->TreeItem))
            result.push_back(static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(item)));
        return result;
    }
    // Reduces the children to their template IDs, which makes placement easy to compare: the fresh
    // "Tagok" gives {3, 5, 7}, and one more member block gives {3, 5, 3, 7}.
    std::vector<int> ChildTemplates(const CDataBlock* parent) const
    {
        std::vector<int> ids;
        for (CDataBlock* block : ChildBlocks(parent))
            ids.push_back(block->TemplateID);
        return ids;
    }
    // Checks the invariants that every operation must keep.
    void ExpectConsistent() const
    {
        // Collected by walking the tree with a stack of its own, independent of the document's
        // array, so that the two orders can be compared at the end.
        std::vector<CDataBlock*> preorder;
        std::vector<HBLOCKITEM> stack;
        // A tree without a root leaves the list empty, and the checks at the end then demand an
        // empty array and an empty map.
        if (HBLOCKITEM root = doc.m_BlockTree.GetRootItem())
            stack.push_back(root);
        while (!stack.empty()) {
            HBLOCKITEM item = stack.back();
            stack.pop_back();
            auto* block = static_cast<CDataBlock*>(doc.m_BlockTree.GetItemData(item));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->TreeItem, item);
            EXPECT_EQ(block->Template, doc.m_TemplateMap.value(block->TemplateID));
            EXPECT_EQ(doc.m_DataMap.value(block->ID), block);
            // The counter is the next free ID and so stands above the used ones. Blocks stored at
            // 65535 or beyond break this because the counter is capped, so a test that loads them
            // can't use this check.
            EXPECT_LT(block->ID, doc.m_nLastBlockID);
            preorder.push_back(block);
            const auto& children = doc.m_BlockTree.Children(item);
            // Pushed last to first, so the first child is popped next: for children A and B the
            // stack gets B, then A, and A with its whole subtree is visited before B.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
        // The array must hold the blocks in preorder, parents before children and siblings in tree
        // order; a block added to the tree but not yet put into the array fails here.
        EXPECT_EQ(preorder, doc.m_DataBlocks);
        // Each block in the tree was found in the map above, so equal sizes also rule out entries
        // left behind by removed blocks.
        EXPECT_EQ(doc.m_DataMap.size(), qsizetype(preorder.size()));
    }

    // Declared before the document and therefore destroyed after it, so the host pointer held by
    // the document stays valid through its destructor.
    RecordingHost host;
    CSzerzodesmintaDoc doc;
};

} // namespace

TEST_F(BlockTreeTest, FreshTreeInstantiatesEveryTemplateBlockOnce)
{
    EXPECT_EQ(doc.m_DataBlocks.size(), 7u);
    // Seven blocks but a counter of 8: the template IDs skip 6 and their largest is 7, and the
    // next free ID is one above the largest in use.
    EXPECT_EQ(doc.m_nLastBlockID, 8);
    EXPECT_TRUE(doc.m_bEmpty);
    EXPECT_EQ(doc.GetTitle(), u"szerződés.vyx2"_s);
    EXPECT_EQ(host.membersRemoved, 1);
    EXPECT_EQ(host.caption, u"szerződés.vyx2"_s);
    ExpectConsistent();
    CDataBlock* member = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->ID, 3);
    EXPECT_EQ(doc.GetBlockPath(member), u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    // The root's path is empty, yet looking up an empty path gives null, so a path can't be turned
    // back into the root.
    EXPECT_EQ(doc.GetBlockPath(doc.m_DataBlocks.front()), QString());
    // Created blocks start with the template item text ("L|R": L before "%" and R).
    EXPECT_EQ(doc.m_BlockTree.GetItemText(member->TreeItem), u"Új tag"_s);
    // The template tree keeps the marks: "!Tag: !" stands before the first "%" and "Új tag" after
    // the "|". The data item above shows only "Új tag", as the same pattern gives for an unfilled
    // "Név".
    EXPECT_EQ(doc.m_TemplateTree.GetItemText(member->Template->TreeItem), u"!Tag: !Új tag"_s);

    // Empty parts of a path are skipped, so a doubled or trailing slash changes nothing.
    EXPECT_EQ(Path(u"TársaságiSzerződés//Tagok/"_s), Path(u"TársaságiSzerződés/Tagok"_s));
    // Keeps the comparison above from passing with null on both sides.
    EXPECT_NE(Path(u"TársaságiSzerződés/Tagok"_s), nullptr);
    EXPECT_EQ(Path(u""_s), nullptr);
    EXPECT_EQ(Path(u"///"_s), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(Path(u"társaságiSzerződés/Tagok"_s), nullptr);
    EXPECT_EQ(Path(u"TársaságiSzerződés/Nincs"_s), nullptr);
}

TEST_F(BlockTreeTest, BlockIdCounterStopsBelowTheMarkerLimit)
{
    // A stored ID at or past the four-hex-digit limit still opens; the counter holds at 0xFFFF
    // (no signed overflow for the largest int) and adding a block is refused without a trace.
    struct Case
    {
        const char* stored;
        // The same number as in stored: the text goes into the XML, this value finds the loaded
        // block in the map.
        int storedId;
    };
    // One above 65535 would no longer fit four hex digits, and one above 2147483647 would no
    // longer fit an int.
    const Case cases[] = {{"65535", 0xFFFF}, {"2147483647", 2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        XmlPtr data = ParseBlockXml(uR"(<Data><Block ID="0" TemplateID="0"><Controls/><Blocks>
            <Block ID="1" TemplateID="1"><Controls/><Blocks><Block ID="2" TemplateID="2"><Controls/><Blocks>
            <Block ID="%1" TemplateID="3"><Controls/></Block></Blocks></Block></Blocks></Block></Blocks></Block></Data>)"_s
                                        .arg(QString::fromLatin1(c.stored)));
        // Each load replaces the tree of the case before, so both cases start from the same four
        // blocks and the pointers have to be looked up again.
        ASSERT_TRUE(doc.LoadDataFromXML(data.get()));
        EXPECT_EQ(doc.m_nLastBlockID, 0xFFFF);
        CDataBlock* member = doc.m_DataMap.value(c.storedId);
        ASSERT_NE(member, nullptr);
        CDataBlock* tagok = Path(u"TársaságiSzerződés/Tagok"_s);
        // Template 3 is copyable, so the refusal can only come from the exhausted counter.
        EXPECT_EQ(doc.AddBlock(member), nullptr);
        EXPECT_EQ(doc.m_BlockTree.GetChildCount(tagok->TreeItem), 1);
        EXPECT_EQ(doc.m_DataBlocks.size(), 4u);
        EXPECT_EQ(doc.m_DataMap.size(), 4);
        EXPECT_EQ(doc.m_nLastBlockID, 0xFFFF);
    }

    // Counting up from below the limit gives 0xFFFE last and then refuses.
    XmlPtr data = ParseBlockXml(uR"(<Data><Block ID="0" TemplateID="0"><Controls/><Blocks>
        <Block ID="1" TemplateID="1"><Controls/><Blocks><Block ID="2" TemplateID="2"><Controls/><Blocks>
        <Block ID="65532" TemplateID="5"><Controls/></Block></Blocks></Block></Blocks></Block></Blocks></Block></Data>)"_s);
    ASSERT_TRUE(doc.LoadDataFromXML(data.get()));
    // 65532 is 0xFFFC, so the next free ID is 0xFFFD. Template 5 has no child blocks and a copy of
    // it uses up one ID: the two copies get 0xFFFD and 0xFFFE, and the third finds the counter at
    // the limit.
    EXPECT_EQ(doc.m_nLastBlockID, 0xFFFD);
    CDataBlock* note = doc.m_DataMap.value(65532);
    CDataBlock* copy = doc.AddBlock(note);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ID, 0xFFFD);
    copy = doc.AddBlock(note);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ID, 0xFFFE);
    EXPECT_EQ(doc.AddBlock(note), nullptr);
    EXPECT_EQ(doc.m_DataBlocks.size(), 6u);
    ExpectConsistent();
}

TEST_F(BlockTreeTest, AddBlockPlacesCopiesAndNumbersRepeatables)
{
    CDataBlock* first = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    CDataBlock* tagok = Path(u"TársaságiSzerződés/Tagok"_s);
    CDataBlock* second = doc.AddBlock(first);
    ASSERT_NE(second, nullptr);
    // The mark of an added copy; DeleteBlock removes only blocks that carry it and merely clears
    // or shifts the values of others.
    EXPECT_TRUE(second->AddOn);
    // The copy takes the counter's old value 8 and its address child takes 9.
    EXPECT_EQ(second->ID, 8);
    EXPECT_EQ(doc.m_nLastBlockID, 10); // the copy and its address child
    // A, A, Megjegyzés, X: the copy goes before the first block of template 7.
    EXPECT_EQ(ChildTemplates(tagok), (std::vector<int>{3, 5, 3, 7}));
    ASSERT_EQ(doc.m_BlockTree.GetChildCount(second->TreeItem), 1);
    // Adding numbers the copy among the member blocks alone: it is the third child of "Tagok", but
    // "Megjegyzés" between the two does not count, so the text is "2." and not "3.".
    EXPECT_EQ(second->FindControl(u"Szám"_s)->EditText, u"2."_s);
    EXPECT_EQ(first->FindControl(u"Szám"_s)->EditText, u"1."_s);
    // A save of the focus without its restore, or the reverse, would leave the two counts apart.
    EXPECT_EQ(host.focusSaved, host.focusRestored);
    ExpectConsistent();

    // Without an end marker the copy goes last.
    CDataBlock* note = Path(u"TársaságiSzerződés/Tagok/Megjegyzés"_s);
    CDataBlock* noteCopy = doc.AddBlock(note);
    ASSERT_NE(noteCopy, nullptr);
    EXPECT_EQ(ChildTemplates(tagok), (std::vector<int>{3, 5, 3, 7, 5}));
    ExpectConsistent();

    // A block whose template is not copyable is refused and changes nothing.
    const int last = doc.m_nLastBlockID;
    // Template 7 has no EnableCopy attribute.
    EXPECT_EQ(doc.AddBlock(Path(u"TársaságiSzerződés/Tagok/Záró"_s)), nullptr);
    EXPECT_EQ(doc.m_nLastBlockID, last);
    EXPECT_EQ(ChildTemplates(tagok).size(), 5u);
    ExpectConsistent();
}

TEST_F(BlockTreeTest, DeletesShiftValuesOrRemoveAddedCopies)
{
    CDataBlock* tagok = Path(u"TársaságiSzerződés/Tagok"_s);
    CDataBlock* a = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    CDataBlock* b = doc.AddBlock(a);
    CDataBlock* c = doc.AddBlock(a);
    ASSERT_TRUE(b && c);
    // Copies go before "Záró", so each new copy follows the earlier ones.
    auto members = ChildBlocks(tagok);
    ASSERT_EQ(ChildTemplates(tagok), (std::vector<int>{3, 5, 3, 3, 7}));
    // Make the three copies look like loaded, non-added blocks with values.
    std::vector<CDataBlock*> run;
    // Picks the member blocks in tree order and passes over "Megjegyzés" in second place, so run
    // holds a, b and c.
    for (CDataBlock* block : members) {
        if (block->TemplateID == 3)
            run.push_back(block);
    }
    const QStringList names = {u"Anna"_s, u"Béla"_s, u"Cecil"_s};
    for (int i = 0; i < 3; ++i) {
        // Without the mark a delete takes the other way: the block stays and the values move.
        run[i]->AddOn = false;
        run[i]->FindControl(u"Név"_s)->SetValue(names[i]);
        doc.UpdateTreeText(run[i]);
    }
    // "Név" is filled now, so the text between the exclamation marks is shown in front of it.
    EXPECT_EQ(doc.m_BlockTree.GetItemText(run[0]->TreeItem), u"Tag: Anna"_s);

    // The values of the rest of the run move up one place; the last is reset to its template.
    doc.DeleteBlock(run[1]);
    EXPECT_TRUE(doc.IsModified());
    // "Béla" is gone and "Cecil" has moved from the third member block into the second; "Anna",
    // before the deleted block, is not part of the shift.
    EXPECT_EQ(run[1]->FindControl(u"Név"_s)->EditText, u"Cecil"_s);
    EXPECT_TRUE(run[2]->FindControl(u"Név"_s)->IsUnchanged());
    EXPECT_EQ(ChildBlocks(tagok).size(), 5u); // nothing removed: none was an added copy
    // After a delete every child is numbered, whatever its type.
    EXPECT_EQ(run[2]->FindControl(u"Szám"_s)->EditText, u"4."_s);
    ExpectConsistent();

    // An added copy is removed and the siblings renumbered.
    run[2]->AddOn = true;
    // The block itself is freed here, so run[2] must not be used from this point on.
    doc.DeleteBlock(run[2]);
    EXPECT_EQ(ChildTemplates(tagok), (std::vector<int>{3, 5, 3, 7}));
    EXPECT_EQ(run[1]->FindControl(u"Szám"_s)->EditText, u"3."_s);
    ExpectConsistent();

    // Types 0 and 1 and null are ignored and leave the document unmodified.
    doc.SetModifiedFlag(false);
    // The flag was cleared just before, so an ignored delete that still marked the document as
    // modified would show below.
    doc.DeleteBlock(nullptr);
    doc.DeleteBlock(tagok);
    doc.DeleteBlock(Path(u"TársaságiSzerződés/Tagok/Záró"_s));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ChildBlocks(tagok).size(), 4u);

    // A block created but not yet reorganised into the array is freed with its map entry
    // (the sanitizer build reports a leak otherwise).
    CDataBlock* fresh = doc.CreateDataBlock(tagok->TreeItem, run[0]->Template->TreeItem);
    ASSERT_NE(fresh, nullptr);
    // Kept aside because the block is gone after RemoveTreeItem, and its ID is needed for the look
    // into the map.
    const int freshId = fresh->ID;
    doc.RemoveTreeItem(fresh->TreeItem);
    EXPECT_FALSE(doc.m_DataMap.contains(freshId));
    ExpectConsistent();

    // RemoveDataBlock hands the refresh to the page dialog.
    doc.RemoveDataBlock(nullptr, 3);
    EXPECT_EQ(host.lastAddDeleteFlag, 3);
}

TEST_F(BlockTreeTest, SavesAndLoadsDataWithValuesIdsAndTexts)
{
    CDataBlock* a = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    CDataBlock* b = doc.AddBlock(a);
    // The ampersand and the angle brackets must come back unchanged, which takes escaping on
    // writing and unescaping on reading.
    b->FindControl(u"Név"_s)->SetValue(u"Kovács & Társa <Kft>"_s);
    doc.UpdateTreeText(b);
    // A null item stands for the whole tree. The returned element belongs to the caller, hence the
    // smart pointer.
    XmlPtr data(doc.GetXMLFromData(nullptr));
    XmlPtr templ(doc.GetXMLFromTemplate(nullptr));
    ASSERT_TRUE(data && templ);
    // The writer returns the root block without an enclosing element, while the loader looks for
    // the block inside one, so the wrapper is added by hand.
    const QString dataText = u"<Data>"_s + WriteBlockXml(data.get()) + u"</Data>"_s;
    const QString templateText = u"<Template>"_s + WriteBlockXml(templ.get()) + u"</Template>"_s;
    EXPECT_TRUE(dataText.contains(u"</Controls><Blocks>"_s));

    CSzerzodesmintaDoc copy;
    XmlPtr templAgain = ParseBlockXml(templateText);
    XmlPtr dataAgain = ParseBlockXml(dataText);
    // The template must come first, since data blocks find their template block by its ID while
    // they are loaded. No host is set on this document, and loading works without one.
    ASSERT_TRUE(copy.LoadTemplateFromXML(templAgain.get()));
    ASSERT_TRUE(copy.LoadDataFromXML(dataAgain.get()));
    // Being loaded is not what clears the flag: this data holds an added copy with a filled field,
    // whereas data without values loads with the flag still true.
    EXPECT_FALSE(copy.m_bEmpty);
    EXPECT_EQ(copy.m_nLastBlockID, doc.m_nLastBlockID);
    XmlPtr rewritten(copy.GetXMLFromData(nullptr));
    // Compared as text, so a change in IDs, order, values or marks between the two writings is
    // caught.
    EXPECT_EQ(WriteBlockXml(rewritten.get()), WriteBlockXml(data.get()));
    XmlPtr templRewritten(copy.GetXMLFromTemplate(nullptr));
    EXPECT_EQ(WriteBlockXml(templRewritten.get()), WriteBlockXml(templ.get()));
    CDataBlock* loaded = copy.m_DataMap.value(b->ID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->AddOn);
    EXPECT_EQ(copy.m_BlockTree.GetItemText(loaded->TreeItem), u"Tag: Kovács & Társa <Kft>"_s);
    // A loaded block without "%" in its pattern shows the raw pattern.
    EXPECT_EQ(copy.m_BlockTree.GetItemText(copy.FindBlockByPath(u"TársaságiSzerződés/Tagok"_s)->TreeItem), u"Tagok"_s);
    EXPECT_TRUE(copy.m_BlockTree.IsExpanded(copy.m_BlockTree.GetRootItem()));
}

TEST_F(BlockTreeTest, LoadDataKeepsLargestIdAndRefusesBrokenData)
{
    // Ids out of order: the largest is 41.
    XmlPtr good = ParseBlockXml(uR"(<Data><Block ID="1" TemplateID="1"><Controls/><Blocks>
        <Block ID="41" TemplateID="2"><Controls/><Blocks><Block ID="5" TemplateID="3"><Controls/></Block></Blocks></Block>
        </Blocks></Block></Data>)"_s);
    // The data begins with a block of template 1 instead of the template's root, and that is
    // accepted.
    ASSERT_TRUE(doc.LoadDataFromXML(good.get()));
    // One above the largest ID, not above the last one read, which is 5.
    EXPECT_EQ(doc.m_nLastBlockID, 42);
    EXPECT_TRUE(doc.m_bEmpty);
    EXPECT_EQ(doc.m_DataBlocks.size(), 3u);
    ExpectConsistent();

    const QString broken[] = {
        u"<Data/>"_s,
        u"<Data><Controls/></Data>"_s,
        // A template that does not exist.
        uR"(<Data><Block ID="1" TemplateID="1"><Controls/><Blocks><Block ID="2" TemplateID="99"/></Blocks></Block></Data>)"_s,
        // Two blocks with one ID.
        uR"(<Data><Block ID="1" TemplateID="1"><Controls/><Blocks><Block ID="1" TemplateID="2"/></Blocks></Block></Data>)"_s,
    };
    for (const QString& text : broken) {
        SCOPED_TRACE(text.toStdString());
        XmlPtr element = ParseBlockXml(text);
        EXPECT_FALSE(doc.LoadDataFromXML(element.get()));
        // A refused load has to leave the earlier three blocks, the counter and the map as they
        // were, even when the error only turns up in the second block after a good first one.
        EXPECT_EQ(doc.m_DataBlocks.size(), 3u);
        EXPECT_EQ(doc.m_nLastBlockID, 42);
        ExpectConsistent();
    }
    XmlPtr noBlock = ParseBlockXml(u"<Template><X/></Template>"_s);
    EXPECT_FALSE(doc.LoadTemplateFromXML(noBlock.get()));
    EXPECT_EQ(doc.m_TemplateBlocks.size(), 7u);
}

TEST_F(BlockTreeTest, CopyControlsFromDataMatchesChildCountsAndEnds)
{
    CDataBlock* tagok = Path(u"TársaságiSzerződés/Tagok"_s);
    CDataBlock* a = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    CDataBlock* b = doc.AddBlock(a);
    // b's address child gets a value; a gets b's values and subtree values.
    CDataBlock* bAddress = ChildBlocks(b).front();
    bAddress->FindControl(u"Cím"_s)->SetValue(u"Szeged"_s);
    b->FindControl(u"Név"_s)->SetValue(u"Béla"_s);
    // The first item receives, the second gives; values go down the subtree too, matched child by
    // child.
    doc.CopyControlsFromData(a->TreeItem, b->TreeItem);
    EXPECT_EQ(a->FindControl(u"Név"_s)->EditText, u"Béla"_s);
    EXPECT_EQ(ChildBlocks(a).front()->FindControl(u"Cím"_s)->EditText, u"Szeged"_s);
    ExpectConsistent();

    // Tagok has more children than the root, and its last ("Záró", type 0) cannot be deleted:
    // the matching stops instead of looping.
    CDataBlock* root = doc.m_DataBlocks.front();
    const auto before = ChildTemplates(tagok);
    // "Tagok" has four children by now and the root only one. DeleteBlock ignores types 0 and 1,
    // so deleting until the counts agree would not end here.
    doc.CopyControlsFromData(tagok->TreeItem, root->TreeItem);
    EXPECT_EQ(ChildTemplates(tagok), before);
    ExpectConsistent();

    // Sets the block and everything below it back to the template texts.
    doc.CopyControlsFromTemplate(a->TreeItem);
    EXPECT_TRUE(a->FindControl(u"Név"_s)->IsUnchanged());
    EXPECT_TRUE(ChildBlocks(a).front()->FindControl(u"Cím"_s)->IsUnchanged());
    EXPECT_GT(host.refreshed, 0);
}

TEST_F(BlockTreeTest, ExpansionIsRecordedUnlessGuarded)
{
    CDataBlock* tagok = Path(u"TársaságiSzerződés/Tagok"_s);
    CDataBlock* member = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    doc.m_BlockTree.Expand(tagok->TreeItem, true);
    EXPECT_TRUE(tagok->Expanded);
    // While true is on top of the guard, opening and closing items changes the tree only and not
    // the blocks' Expanded. The matching pop is needed, or later changes would go unrecorded as
    // well.
    doc.m_ExpandGuard.push_back(true);
    doc.m_BlockTree.Expand(tagok->TreeItem, false);
    doc.m_BlockTree.Expand(member->TreeItem, true);
    doc.m_ExpandGuard.pop_back();
    EXPECT_TRUE(tagok->Expanded);
    EXPECT_FALSE(member->Expanded);
    EXPECT_FALSE(doc.m_BlockTree.IsExpanded(tagok->TreeItem));
    // Brings the tree back to what the blocks recorded: "Tagok" opens again and the member block,
    // opened only under the guard, closes.
    doc.RestoreExpansion(nullptr);
    EXPECT_TRUE(doc.m_BlockTree.IsExpanded(tagok->TreeItem));
    EXPECT_FALSE(doc.m_BlockTree.IsExpanded(member->TreeItem));
}

TEST_F(BlockTreeTest, CommandsAndTheirStates)
{
    CBlockCmdState state;
    EXPECT_TRUE(doc.OnUpdateCommand(CBlockTreeDoc::kCmdDeleteWholeDocument, state));
    EXPECT_FALSE(state.enabled); // untouched and not modified
    // A modified document is enough to enable the command even though no field has been filled.
    doc.SetModifiedFlag(true);
    doc.OnUpdateDeleteWholeDocument(state);
    EXPECT_TRUE(state.enabled);
    // The print preview disables the command whatever the document's state.
    host.preview = true;
    doc.OnUpdateDeleteWholeDocument(state);
    EXPECT_FALSE(state.enabled);
    host.preview = false;

    // Keeping on editing at the save question leaves the document as it was.
    CDataBlock* added = doc.AddBlock(Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s));
    host.saveAnswer = false;
    // True tells that the command is known, not that it was carried out: the save question was
    // answered with false and the added block is still there.
    EXPECT_TRUE(doc.OnCommand(CBlockTreeDoc::kCmdDeleteWholeDocument));
    EXPECT_EQ(doc.m_DataMap.value(added->ID), added);
    host.saveAnswer = true;
    doc.OnDeleteWholeDocument();
    EXPECT_EQ(doc.m_DataBlocks.size(), 7u);
    EXPECT_EQ(doc.m_nLastBlockID, 8);
    EXPECT_TRUE(doc.m_bEmpty);
    // One from SetUp and one from the accepted delete; the refused one does not count.
    EXPECT_EQ(host.resets, 2);
    ExpectConsistent();

    // The command toggles: the numbers are shown at the start, the first call hides them and the
    // one below shows them again.
    EXPECT_TRUE(doc.OnCommand(CBlockTreeDoc::kCmdUsePageNumbering));
    EXPECT_FALSE(host.pageNumberShown);
    doc.OnUpdateUsePageNumbering(state);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    doc.OnUsePageNumbering();
    EXPECT_TRUE(host.pageNumberShown);
    EXPECT_FALSE(doc.OnCommand(1));
}

TEST_F(BlockTreeTest, TreeTextPatterns)
{
    CDataBlock* member = Path(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    // Goes through SetValue, so an empty string puts the field back to unfilled.
    auto set = [&](const QString& name, const QString& value) { member->FindControl(name)->SetValue(value); };
    // A field "Lakcím" for the patterns that need it.
    auto* address = new CSzerCtrl;
    address->Name = u"Lakcím"_s;
    address->Type = 1;
    address->Text = u"..."_s;
    address->EditText = address->Text;
    member->Controls.append(address);

    struct Case
    {
        QString pattern;
        QString name;    // value of "Név" (empty: unfilled)
        QString address; // value of "Lakcím"
        QString text;
    };
    // A "|" gives the text for an unfilled field, and braces limit its reach: in
    // "{%Név%|?}%Lakcím%" an empty name yields "?" and the address "Pécs" still follows. A lone
    // "%", "!" or "{" stays as it is, values are trimmed, and an unknown field yields nothing.
    const Case cases[] = {
        {u"%Név%"_s, {}, {}, {}},
        {u"%Név%|Tag"_s, {}, {}, u"Tag"_s},
        {u"%Név%|Tag"_s, u"Anna"_s, {}, u"Anna"_s},
        {u"!Tag: !%Név%|Új tag"_s, u"  Anna "_s, {}, u"Tag: Anna"_s},
        {u"!Tag: !%Név%|Új tag"_s, {}, {}, u"Új tag"_s},
        {u"{%Név%|?}%Lakcím%"_s, {}, u"Pécs"_s, u"?Pécs"_s},
        {u"{%Név%|?}%Lakcím%"_s, u"Anna"_s, u"Pécs"_s, u"AnnaPécs"_s},
        {u"%IDX%. tag"_s, {}, {}, u"1. tag"_s},
        {u"50% kedvezmény"_s, {}, {}, u"50% kedvezmény"_s},
        {u"a ! b"_s, {}, {}, u"a ! b"_s},
        {u"{nyitott"_s, {}, {}, u"{nyitott"_s},
        {u"{{%Név%}}"_s, u"Anna"_s, {}, u"Anna"_s},
        {u"%Nincs%x"_s, {}, {}, u"x"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        set(u"Név"_s, c.name);
        set(u"Lakcím"_s, c.address);
        EXPECT_EQ(doc.ExpandTreeTextPattern(c.pattern, member), c.text);
    }

    // "%IDX%" counts only the type-2 siblings before the block.
    CDataBlock* second = doc.AddBlock(member);
    CDataBlock* third = doc.AddBlock(member);
    // The block is the fourth child, but "Megjegyzés" is of type 3 and does not count.
    EXPECT_EQ(doc.ExpandTreeTextPattern(u"%IDX%"_s, third), u"3"_s);
    EXPECT_EQ(doc.ExpandTreeTextPattern(u"%IDX%"_s, second), u"2"_s);
    // "Megjegyzés" follows only the first member block.
    CDataBlock* note = Path(u"TársaságiSzerződés/Tagok/Megjegyzés"_s);
    EXPECT_TRUE(doc.UpdateTreeText(note));
    // One member block stands before it, so the number is 1 + 1, although the block itself is not
    // of type 2.
    EXPECT_EQ(doc.m_BlockTree.GetItemText(note->TreeItem), u"2. megjegyzés"_s);

    EXPECT_FALSE(doc.UpdateTreeText(nullptr));
    // "Záró" has no tree text in the template, so there is nothing to expand.
    EXPECT_FALSE(doc.UpdateTreeText(Path(u"TársaságiSzerződés/Tagok/Záró"_s)));

    EXPECT_EQ(CBlockTreeDoc::GetTemplateItemText(u"%Név%|Tag"_s), u"Tag"_s);
    EXPECT_EQ(CBlockTreeDoc::GetTemplateItemText(u"Tag: %Név%|Új"_s), u"Tag: Új"_s);
    // Without a "%" the pattern is returned raw, with its "|".
    EXPECT_EQ(CBlockTreeDoc::GetTemplateItemText(u"|Tag"_s), u"|Tag"_s);
    EXPECT_EQ(CBlockTreeDoc::GetTemplateItemText(u"Tagok"_s), u"Tagok"_s);

    // Deep nesting and long runs of unmatched marks run without a stack overflow.
    const QString deep = QString(100000, u'{') + u"%Név%"_s + QString(100000, u'}');
    set(u"Név"_s, u"Anna"_s);
    EXPECT_EQ(doc.ExpandTreeTextPattern(deep, member), u"Anna"_s);
    EXPECT_EQ(doc.ExpandTreeTextPattern(QString(100000, u'{'), member), QString(100000, u'{'));
    const QString nested = QString(50000, u'{') + u"x"_s + QString(50000, u'}') + u"{"_s;
    EXPECT_EQ(doc.ExpandTreeTextPattern(u"{a{b}c}"_s, member), u"abc"_s);
    // The 50000 pairs vanish around "x", and the last brace, which has no partner, stays.
    EXPECT_EQ(doc.ExpandTreeTextPattern(nested, member), u"x{"_s);
}

TEST(BlockTreeDeepTest, DeepTemplateLoadsWritesAndFrees)
{
    // Deep enough that a function calling itself once for each level would be likely to exhaust
    // the stack, in loading, writing, path building or freeing alike.
    const int depth = 100000;
    QString text = u"<Template>"_s;
    for (int i = 0; i < depth; ++i)
        text += u"<Block ID=\""_s + QString::number(i) + u"\" Type=\"3\"><Controls/><Blocks>"_s;
    for (int i = 0; i < depth; ++i)
        text += u"</Blocks></Block>"_s;
    text += u"</Template>"_s;
    XmlPtr element = ParseBlockXml(text);
    ASSERT_TRUE(element);
    {
        // The inner scope ends the document's life inside the test, so freeing the deep trees is
        // exercised as well.
        CNonprofitNyomtatvanyDoc doc;
        ASSERT_TRUE(doc.LoadTemplateFromXML(element.get()));
        EXPECT_EQ(doc.m_TemplateBlocks.size(), std::size_t(depth));
        doc.OnDeleteWholeDocument();
        EXPECT_EQ(doc.m_DataBlocks.size(), std::size_t(depth));
        XmlPtr written(doc.GetXMLFromData(nullptr));
        ASSERT_TRUE(written);
        CDataBlock* deepest = doc.m_DataBlocks.back();
        // The root is left out of the path, so 99999 names are joined by 99998 slashes, even
        // though these blocks have no names.
        EXPECT_EQ(doc.GetBlockPath(deepest).count(u'/'), depth - 2);
        doc.RestoreExpansion(nullptr);
        doc.CopyControlsFromTemplate(nullptr);
        // The second block in preorder is the root's only child, so its removal takes everything
        // but the root.
        doc.RemoveTreeItem(doc.m_DataBlocks[1]->TreeItem);
        EXPECT_EQ(doc.m_DataBlocks.size(), 1u);
    }
}

TEST(BlockTreeModelTest, ModelFollowsTreeChanges)
{
    CSzerzodesmintaDoc doc;
    // Attached while the tree is still empty, so the load below reaches the model as changes. It
    // points into the document and is declared after it, so it is destroyed first.
    CBlockTreeModel model(&doc.m_BlockTree);
    // Checks the model's consistency at its change signals, and in this mode a violation ends the
    // test program at once.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    XmlPtr templ = ParseBlockXml(kTemplate);
    ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
    doc.OnDeleteWholeDocument();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid()); // a view showing its header shows no "1"
    CDataBlock* member = doc.FindBlockByPath(u"TársaságiSzerződés/Tagok/TagAdatai"_s);
    const QModelIndex index = model.IndexFromItem(member->TreeItem);
    EXPECT_EQ(model.data(index).toString(), u"Új tag"_s);
    EXPECT_EQ(model.data(index, CBlockTreeModel::kBlockRole).value<void*>(), member);
    CDataBlock* added = doc.AddBlock(member);
    ASSERT_NE(added, nullptr);
    // Makes the delete further down remove the row instead of shifting values, so that the model
    // sees a removal.
    added->AddOn = true;
    member->FindControl(u"Név"_s)->SetValue(u"Anna"_s);
    doc.UpdateTreeText(member);
    // The index is asked for again because a plain QModelIndex must not be kept across changes of
    // the model.
    EXPECT_EQ(model.data(model.IndexFromItem(member->TreeItem)).toString(), u"Tag: Anna"_s);
    doc.DeleteBlock(added);
    doc.m_BlockTree.SetItemStyle(member->TreeItem, {0x0000FF, true});
    EXPECT_TRUE(model.data(model.IndexFromItem(member->TreeItem), Qt::FontRole).value<QFont>().bold());
    XmlPtr data(doc.GetXMLFromData(nullptr));
    XmlPtr wrapper = ParseBlockXml(u"<Data>"_s + WriteBlockXml(data.get()) + u"</Data>"_s);
    // Replaces the whole tree under the live model, which must end up with a single root row
    // again.
    ASSERT_TRUE(doc.LoadDataFromXML(wrapper.get()));
    EXPECT_EQ(model.rowCount(), 1);
}

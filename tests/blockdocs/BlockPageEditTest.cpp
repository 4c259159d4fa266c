// Editing the fields of a block page: keys and the clipboard on the body, options, amounts in
// words, automatic dates, blocks under a point, the frame's pick-list panes and a field that
// grows past its page.

#include "BlockTestSupport.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "controls/VyxCtrlDate.h"
#include "core/GeneralHelpers.h"
#include "platform/HungarianLocale.h"
#include "platform/NamedMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QWidget>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using blocktest::BlockMarker;
using blocktest::EscapeXml;
using blocktest::FieldRtf;
using blocktest::PageRtf;
using blocktest::ParseBlockXml;
using blocktest::XmlPtr;

namespace {

// The view's widget records the named messages the page posts or sends to it.
class RecordingViewWidget : public QWidget
{
public:
    // Named messages are caught before QWidget sees them and are stored by name, so the tests need
    // not know their numbers. A message that was posted, not sent, turns up here only after the
    // event loop has run.
    bool event(QEvent* event) override
    {
        if (event->type() == platform::CNamedMessageEvent::EventType()) {
            const auto* message = static_cast<platform::CNamedMessageEvent*>(event);
            messages.push_back({platform::NamedMessageName(message->Message()), int(message->WParam())});
            return true;
        }
        return QWidget::event(event);
    }
    std::vector<std::pair<QString, int>> messages;
};

// Always at 100 %, with a real widget behind it that can take messages. The scroll position can be
// set from both sides, so a test can see whether the page restores it.
class EditPageView : public IBlockPageView
{
public:
    double Zoom() const override { return 1.0; }
    QSize ClientSize() const override { return {1000, 1200}; }
    QPoint ScrollPosition() const override { return scroll; }
    void ScrollTo(const QPoint& position) override { scroll = position; }
    int GetChangedPage() override { return -1; }
    void TreeSelChanged() override {}
    QWidget* ViewWidget() override { return &widget; }

    QPoint scroll{0, 0};
    RecordingViewWidget widget;
};

// An empty list that finds nothing. It records the searches made and the owners cleared; the owner
// pointers are only compared, so they may outlive their fields.
class EditPickList : public IBlockPickList
{
public:
    QString GetItemText(int, int) const override { return {}; }
    std::uint32_t GetItemData(int) const override { return 0; }
    void SetFocus() override {}
    void ClearOwner(const CVyxCtrlCommon* owner) override { cleared.push_back(owner); }
    CDataBlock* FindMemberBlock(std::uint16_t) const override { return nullptr; }
    void FocusActivePage() override {}
    void FillEditedBlockFromMember(CDataBlock*) override {}
    int FindItemByPrefix(const QString& text, int column) override
    {
        searches.push_back({text, column});
        return -1;
    }
    std::vector<const CVyxCtrlCommon*> cleared;
    std::vector<std::pair<QString, int>> searches;
};

// Plays the frame's two pick-list panes. Activities is index 0 and Members index 1 in the arrays,
// and the tests set the switches that decide whether a click may link a list or show a pane.
class EditPaneLinks : public IBlockPaneLinks
{
public:
    explicit EditPaneLinks(EditPageView& view) : m_view(view) {}
    IBlockPickList* PickList(Pane pane) override { return pane == Pane::Activities ? &activities : &members; }
    // The activity list always claims rows; only the member list can be made empty, because the
    // tests use its row count as a condition for linking.
    int RowCount(Pane pane) const override { return pane == Pane::Members ? memberRows : 5; }
    void SetCurrentControl(Pane pane, CSzerCtrl* control) override { current[int(pane)] = control; }
    bool ShowsAutomatically(Pane) const override { return automatic; }
    bool IsShown(Pane pane) const override { return shown[int(pane)]; }
    void RunShowCommand(Pane pane) override
    {
        // From now on IsShown answers true, so a second show command for the same pane would be
        // the page's mistake and the counter would reveal it.
        shown[int(pane)] = true;
        ++showCommands[int(pane)];
        m_view.scroll = QPoint(0, 0); // the docking moved the view
    }
    void MaximiseMainWindow() override { ++maximised; }

    EditPickList activities, members;
    int memberRows = 1;
    bool automatic = true;
    bool shown[2] = {false, false};
    int showCommands[2] = {0, 0};
    CSzerCtrl* current[2] = {nullptr, nullptr};
    int maximised = 0;

private:
    EditPageView& m_view;
};

// While links is null the document has no panes; a test sets it to offer some and must set it back
// before its own EditPaneLinks object dies.
class EditDocHost : public blocktest::QuietDocHost
{
public:
    IBlockPaneLinks* PaneLinks() override { return links; }
    IBlockPaneLinks* links = nullptr;
};





// One field of a template block: its Type, name, template text and extra elements.
struct FieldDef
{
    int type;
    QString name;
    // Serves twice: as the template's Text and as the text between the markers in the header. A
    // field whose EditText equals it counts as unfilled.
    QString text = u"......"_s;
    // Goes into the Control element unescaped, for elements such as NextControl and Collaborated.
    QString extra = {};
};

// A parent must stand before its children in the list, because Build finds the parent's data block
// in the map while it adds the blocks in list order.
struct BlockDef
{
    int id;
    int parent; // 0: below the root
    QString name;
    std::vector<FieldDef> fields;
    int lines = 0; // filler lines after the fields
    QString textOnTree = {};
};

// Builds a document from a short description and opens a page on it for editing. A test calls
// Build, then changes values or paper, then Open; Click and Select play the user and Shown reads
// back what the body displays. Tests with several cases reset the page themselves before the next
// Build.
class BlockPageEditTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // These two hooks are global and may hold references to a test's locals. The page goes
        // before the document it points to, and the document is reset here by hand because, as the
        // first member, it would otherwise outlive the host it was given.
        SetBlockAutomaticDateGetter(nullptr);
        CVyxCtrlDate::s_currentPlaceHook = nullptr;
        page.reset();
        doc.reset();
    }

    // The template (root 0 above the blocks) and one data block per template block.
    void Build(const std::vector<BlockDef>& defs, std::unique_ptr<CBlockTreeDoc> document = nullptr)
    {
        // Without a document of its own, a test gets an ordinary contract document. Replacing doc
        // destroys the previous one, so no page may still be open on it.
        doc = document ? std::move(document) : std::make_unique<CSzerzodesmintaDoc>(18);
        // Writes the blocks below one parent and calls itself for each of them, which nests the
        // XML as deep as the list describes. It is a std::function because a lambda cannot refer
        // to itself by an auto name.
        const std::function<QString(int)> children = [&](int parent) {
            QString xml;
            for (const BlockDef& def : defs) {
                if (def.parent != parent)
                    continue;
                QString body;
                QString controls;
                for (int k = 0; k < int(def.fields.size()); ++k) {
                    const FieldDef& f = def.fields[std::size_t(k)];
                    // The loop index k is both the field's number in the header marker and its
                    // Control ID in the XML; the two must agree for the page to pair them.
                    body += f.name + u": "_s + FieldRtf(def.id, k, f.text) + u" "_s;
                    controls += QString::asprintf("<Control ID=\"%d\" Type=\"%d\" Name=\"", k, f.type) + f.name +
                                u"\"><Text>"_s + EscapeXml(f.text) + u"</Text>"_s + f.extra + u"</Control>"_s;
                }
                for (int l = 0; l < def.lines; ++l)
                    body += QString::asprintf("\\par Sor %d.", l + 1);
                // The block's marker comes last, after the fields and filler lines, on a line of
                // its own.
                xml += QString::asprintf("<Block ID=\"%d\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>", def.id) +
                       def.name + u"</Name><TextOnTree>"_s + def.textOnTree + u"</TextOnTree><Header>"_s +
                       EscapeXml(PageRtf(body + u"\\par "_s + BlockMarker(def.id))) + u"</Header></Settings><Controls>"_s +
                       controls + u"</Controls><Blocks>"_s + children(def.id) + u"</Blocks></Block>"_s;
            }
            return xml;
        };
        const QString xml = u"<Template><Block ID=\"0\" Type=\"0\"><Settings><Name>Gyökér</Name><Header>"_s +
                            EscapeXml(PageRtf(BlockMarker(0))) + u"</Header></Settings><Controls/><Blocks>"_s + children(0) +
                            u"</Blocks></Block></Template>"_s;
        XmlPtr templ = ParseBlockXml(xml);
        ASSERT_TRUE(doc->LoadTemplateFromXML(templ.get()));
        CDataBlock* root = AddData(0, nullptr);
        // Data blocks take the IDs of their templates, so one number names both in this fixture.
        // Parent 0 means the root, which was added just before.
        for (const BlockDef& def : defs)
            AddData(def.id, def.parent ? doc->m_DataMap.value(def.parent) : root);
    }

    CDataBlock* AddData(int id, CDataBlock* parent)
    {
        CTemplateBlock* templ = doc->m_TemplateMap.value(id);
        // The caller gives the parent block and not the tree item, and null puts the block on the
        // top level. The new block then goes into the tree, the ordered list and the map alike.
        HBLOCKITEM item = doc->m_BlockTree.InsertItem(QString::number(id), parent ? parent->TreeItem : nullptr);
        auto* block = new CDataBlock(id, item, templ);
        doc->m_BlockTree.SetItemData(item, block);
        doc->m_DataBlocks.push_back(block);
        doc->m_DataMap.insert(id, block);
        return block;
    }

    void Open()
    {
        // The host must be in place before the page exists, since the page reaches the panes
        // through the document.
        doc->SetHost(&docHost);
        // The window class follows the document class, so a test picks nonprofit behaviour just by
        // handing Build a nonprofit document.
        const bool nonprofit = dynamic_cast<CNonprofitNyomtatvanyDoc*>(doc.get()) != nullptr;
        if (nonprofit)
            page = std::make_unique<CNonprofitNyomtatvanyPageDlg>(doc.get(), &view, &host);
        else
            page = std::make_unique<CSzerzodesmintaPageDlg>(doc.get(), &view, &host);
        page->OnInitDialog();
        page->ChangePage(0, true);
        // Loading may touch the flag; clearing it here means that a modified document later on is
        // the result of the test's own edits.
        doc->SetModifiedFlag(false);
    }

    CSzerCtrl* Ctrl(int block, int index) const { return doc->m_DataMap.value(block)->Controls[index]; }
    CRichEditCtrlX* Body() const { return page->findChild<CRichEditCtrlX*>(u"11119"_s); }
    // Searches the body from position 0 and returns the whole range, opening and closing markers
    // included. It covers the page shown only, so the control's block must be on it.
    TextRange FieldOf(const CSzerCtrl* control) const { return Body()->FindControlMarkerOf(0, control); }
    int ValueStart(const CSzerCtrl* control) const { return FieldOf(control).first + CRichEditCtrlX::kOpeningLength; }
    int ValueEnd(const CSzerCtrl* control) const { return FieldOf(control).second - CRichEditCtrlX::kClosingLength; }
    QString Shown(const CSzerCtrl* control) const
    {
        const TextRange f = FieldOf(control);
        // The opening marker takes 11 characters and the closing one 3, hence 14. With "Kiss" the
        // range is 18 long and the 4 characters from first + 11 are returned. The raw text keeps
        // special characters, such as no-break spaces, that toPlainText would replace.
        return Body()->document()->toRawText().mid(f.first + 11, f.second - f.first - 14);
    }
    QTextCharFormat FormatIn(const CSzerCtrl* control) const
    {
        QTextCursor cursor(Body()->document());
        // charFormat describes the character before the cursor, so one step past the start gives
        // the format of the value's first character and not that of the opening bracket.
        cursor.setPosition(ValueStart(control) + 1);
        return cursor.charFormat();
    }
    bool Underlined(const CSzerCtrl* control) const { return FormatIn(control).underlineStyle() != QTextCharFormat::NoUnderline; }
    // A click into a field as the body reports it.
    void Click(const CSzerCtrl* control, int offset = 1)
    {
        // Calls the handler directly with the block's ID and a text position. An offset of 1 lies
        // inside the value, past its first character.
        page->OnSetSelOnTree(control->BlockID, ValueStart(control) + offset);
    }
    void Select(int start, int end)
    {
        // The anchor goes to start and the caret to end; with equal arguments this just places the
        // caret.
        QTextCursor cursor(Body()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        Body()->setTextCursor(cursor);
    }

    std::unique_ptr<CBlockTreeDoc> doc;
    EditPageView view;
    EditDocHost docHost;
    QWidget host;
    std::unique_ptr<CBlockPageDlg> page;
};

// ---------------------------------------------------------------------------------------------
// Keys and the clipboard

TEST_F(BlockPageEditTest, KeysAndClipboardEditTheSelectedField)
{
    enum Sel { Caret, Whole, Part }; // the caret at the value's end, the whole value, its last 4
    const struct
    {
        // Only names the case in a failure message, through SCOPED_TRACE.
        const char* name;
        QString start;         // the field's value before (the template text: unfilled)
        Sel selection;
        QString typed;         // characters typed, or empty
        Qt::Key key;           // a further key, Qt::Key_unknown: none
        Qt::KeyboardModifiers modifiers;
        QString clipboard;
        QString value;         // EditText afterwards
        bool bold;
        QString clipboardAfter;
        bool viaPage = false;  // the key goes to the page window instead of the body
    } cases[] = {
        {"typing into an unfilled field", u"......"_s, Caret, u"Kis"_s, Qt::Key_unknown, {}, {}, u"Kis"_s, true, {}},
        {"typing into a filled field", u"Kiss"_s, Caret, u" A"_s, Qt::Key_unknown, {}, {}, u"Kiss A"_s, true, {}},
        {"deleting all", u"Kiss Anna"_s, Whole, {}, Qt::Key_Backspace, {}, {}, u"......"_s, false, {}},
        {"deleting all by Delete", u"Kiss Anna"_s, Whole, {}, Qt::Key_Delete, {}, {}, u"......"_s, false, {}},
        {"cutting a part", u"Kiss Anna"_s, Part, {}, Qt::Key_X, Qt::ControlModifier, {}, u"Kiss "_s, true, u"Anna"_s},
        {"cutting all", u"Kiss Anna"_s, Whole, {}, Qt::Key_X, Qt::ControlModifier, {}, u"......"_s, false,
         u"Kiss Anna"_s},
        {"pasting over the whole value", u"Kiss Anna"_s, Whole, {}, Qt::Key_V, Qt::ControlModifier, u"Nagy Éva"_s,
         u"Nagy Éva"_s, true, u"Nagy Éva"_s},
        {"pasting at the caret", u"Kiss"_s, Caret, {}, Qt::Key_V, Qt::ControlModifier, u" Anna"_s, u"Kiss Anna"_s,
         true, u" Anna"_s},
        {"pasting into an unfilled field", u"......"_s, Caret, {}, Qt::Key_V, Qt::ControlModifier, u"Tóth"_s,
         u"Tóth"_s, true, u"Tóth"_s},
        {"Ctrl+V on the page window", u"Kiss"_s, Whole, {}, Qt::Key_V, Qt::ControlModifier, u"Szabó"_s, u"Szabó"_s,
         true, u"Szabó"_s, true},
        {"copying leaves the value", u"Kiss Anna"_s, Part, {}, Qt::Key_C, Qt::ControlModifier, u"x"_s,
         u"Kiss Anna"_s, true, u"Anna"_s},
        {"Ctrl+Shift+V pastes nothing", u"Kiss"_s, Whole, {}, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier,
         u"Szabó"_s, u"Kiss"_s, true, u"Szabó"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second field is there to show that an edit in the first does not spill over. The
        // tree text %Név% makes the tree item repeat the first field's value.
        Build({{1, 0, u"Tag"_s, {{1, u"Név"_s}, {1, u"Cím"_s}}, 0, u"%Név%"_s}});
        Ctrl(1, 0)->EditText = c.start;
        Open();
        // Set after Open, so that the check below shows whether the edit itself cleared it.
        doc->m_bEmpty = true;
        CSzerCtrl* field = Ctrl(1, 0);
        QGuiApplication::clipboard()->setText(c.clipboard);
        // The selection must come after the click, because a click sets one of its own: on an
        // unfilled field it selects the dots, which the first typed letter then replaces. That is
        // why the Caret case leaves an unfilled field alone.
        Click(field);
        if (c.selection == Whole)
            Select(ValueStart(field), ValueEnd(field));
        else if (c.selection == Part)
            Select(ValueEnd(field) - 4, ValueEnd(field));
        else if (field->EditText != field->Text)
            Select(ValueEnd(field), ValueEnd(field));
        // Typing comes first and the single key second, so a case could use both.
        if (!c.typed.isEmpty())
            QTest::keyClicks(Body(), c.typed);
        if (c.key != Qt::Key_unknown) {
            if (c.viaPage)
                QTest::keyClick(page.get(), c.key, c.modifiers);
            else
                QTest::keyClick(Body(), c.key, c.modifiers);
        }
        // A value that has been emptied falls back to the template's dots. The stored value and
        // the text in the body must agree, and only a real value is bold.
        EXPECT_EQ(field->EditText, c.value);
        EXPECT_EQ(Shown(field), c.value);
        EXPECT_EQ(FormatIn(field).fontWeight() == QFont::Bold, c.bold);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
        // Copying and the ignored Ctrl+Shift+V leave the value equal to the start, so they must
        // not mark the document as modified.
        EXPECT_EQ(doc->IsModified(), c.value != c.start);
        // The document stays empty when nothing changed, and also when the field is back at its
        // template text, as after deleting all of it.
        EXPECT_EQ(doc->m_bEmpty, c.value == c.start || c.value == field->Text);
        // The block's tree text follows the value; the other field stays as it was.
        EXPECT_EQ(doc->m_BlockTree.GetItemText(doc->m_DataMap.value(1)->TreeItem),
                  c.value == field->Text ? QString() : c.value.trimmed());
        EXPECT_EQ(Ctrl(1, 1)->EditText, u"......"_s);
        EXPECT_TRUE(Body()->document()->toPlainText().contains(u"@B0001~"_s));
        // Must go before the next round's Build replaces the document this page points to.
        page.reset();
    }
}

TEST_F(BlockPageEditTest, CopyWithoutAFieldGoesToTheViewAndAHugeClipboardIsCapped)
{
    Build({{1, 0, u"Tag"_s, {{1, u"Név"_s}}}});
    Open();
    // No field selected: the view copies the block.
    QTest::keyClick(Body(), Qt::Key_C, Qt::ControlModifier);
    // The page has no selected control here, so the key is not used on the body's text but handed
    // to the view with the key code as its parameter.
    ASSERT_EQ(view.widget.messages.size(), 1u);
    EXPECT_EQ(view.widget.messages[0], std::make_pair(u"RM_CHANGECONTROL"_s, int(Qt::Key_C)));

    CSzerCtrl* field = Ctrl(1, 0);
    // 1,048,576 letters, then a line break and a last word. The paste has to stop at 65,536
    // characters, long before the break, so that word cannot appear.
    QGuiApplication::clipboard()->setText(QString(1 << 20, u'a') + u"\r\nvége"_s);
    Click(field);
    QTest::keyClick(Body(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->EditText.size(), 1 << 16);
    EXPECT_FALSE(field->EditText.contains(u"vége"_s));
}

// ---------------------------------------------------------------------------------------------
// Choosing fields by Type

TEST_F(BlockPageEditTest, OptionalTextsExcludeBySharedNamePrefixInContractTemplatesOnly)
{
    // Each case lists clicks by field index and the choice expected after the last one. A_1 and
    // A_2 share the part before the underscore and exclude each other, while B_1 may be chosen
    // beside either. In a nonprofit document no choice removes another.
    const struct
    {
        bool nonprofit;
        std::vector<int> clicks;
        std::vector<bool> chosen; // A_1, A_2, B_1, C, _D
    } cases[] = {
        {false, {0}, {true, false, false, false, false}},
        {false, {0, 1}, {false, true, false, false, false}},
        {false, {0, 2}, {true, false, true, false, false}},
        // No underscore, or a leading one: every other option of the block goes.
        {false, {0, 2, 3}, {false, false, false, true, false}},
        {false, {0, 2, 4}, {false, false, false, false, true}},
        // A second click takes the choice back.
        {false, {0, 0}, {false, false, false, false, false}},
        {true, {0, 1, 2, 3}, {true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "nonprofit " << c.nonprofit << " clicks " << c.clicks.size());
        // Left null for a contract, which makes Build fall back on its default document.
        std::unique_ptr<CBlockTreeDoc> document;
        if (c.nonprofit)
            document = std::make_unique<CNonprofitNyomtatvanyDoc>();
        Build({{1, 0, u"Opciók"_s,
                {{0, u"A_1"_s, u"egy"_s}, {0, u"A_2"_s, u"kettő"_s}, {0, u"B_1"_s, u"három"_s}, {0, u"C"_s, u"négy"_s},
                 {0, u"_D"_s, u"öt"_s}}}},
              std::move(document));
        Open();
        // Forced to true so that the check below proves that choosing an option alone counts as a
        // value.
        doc->m_bEmpty = true;
        for (int k : c.clicks)
            Click(Ctrl(1, k));
        // Choosing is an edit, and the first choice is the document's first value.
        EXPECT_TRUE(doc->IsModified());
        EXPECT_FALSE(doc->m_bEmpty);
        for (int k = 0; k < 5; ++k) {
            // Looks at the stored flag and at the drawn underline, since the two are kept
            // separately and could drift apart.
            EXPECT_EQ(Ctrl(1, k)->Underline, c.chosen[std::size_t(k)]) << k;
            EXPECT_EQ(Underlined(Ctrl(1, k)), c.chosen[std::size_t(k)]) << k;
        }
        page.reset();
    }
}

TEST_F(BlockPageEditTest, TabOntoAnOptionalTextDoesNotToggleIt)
{
    // The exclusive option names itself as its next control, a ring of one, so choosing it has no
    // other option to clear.
    Build({{1, 0, u"Opciók"_s, {{1, u"Név"_s}, {0, u"A_1"_s, u"egy"_s}, {11, u"X"_s, u"kettő"_s, u"<NextControl>2</NextControl>"_s}}}});
    Open();
    Click(Ctrl(1, 0));
    QTest::keyClick(Body(), Qt::Key_Tab);
    EXPECT_FALSE(Ctrl(1, 1)->Underline);
    // The caret lands inside the option's text, after its first character, just where a click
    // would put it. The option is still not toggled, or moving through the form by keyboard would
    // change it.
    EXPECT_EQ(Body()->textCursor().position(), ValueStart(Ctrl(1, 1)) + 1);
    // An exclusive option is chosen by arriving on it.
    QTest::keyClick(Body(), Qt::Key_Tab);
    EXPECT_TRUE(Ctrl(1, 2)->Underline);
    // Space on the optional text chooses it.
    QTest::keyClick(Body(), Qt::Key_Tab, Qt::ShiftModifier);
    // Going back with Shift+Tab has again left the optional text unchosen, so one Space chooses
    // it; had the tab toggled it, this key would take the choice away.
    QTest::keyClick(Body(), Qt::Key_Space);
    EXPECT_TRUE(Ctrl(1, 1)->Underline);
}

TEST_F(BlockPageEditTest, ExclusiveOptionsShowTheStoredChoiceAndAClickMovesIt)
{
    // Ring 0 → 1 → 2 → 0; option 1 has partner 3 (an optional text chosen with it).
    Build({{1, 0, u"Választás"_s,
            {{11, u"V"_s, u"első"_s, u"<NextControl>1</NextControl>"_s},
             {11, u"V"_s, u"második"_s, u"<NextControl>2</NextControl><Collaborated>3</Collaborated>"_s},
             {11, u"V"_s, u"harmadik"_s, u"<NextControl>0</NextControl>"_s},
             {0, u"P"_s, u"társ"_s}}}});
    // The choice is stored before the page opens, as in a loaded document, and the page only has
    // to display it.
    Ctrl(1, 1)->Underline = true;
    Open();
    CDataBlock* block = doc->m_DataMap.value(1);
    // Two rounds show that refreshing the block is repeatable: it displays the stored choice and
    // does not treat it as a new click, which would move or toggle it.
    for (int round = 0; round < 2; ++round) {
        page->UpdateBlockControls(block);
        EXPECT_EQ(std::vector<bool>({Ctrl(1, 0)->Underline, Ctrl(1, 1)->Underline, Ctrl(1, 2)->Underline}),
                  std::vector<bool>({false, true, false}));
        EXPECT_TRUE(Underlined(Ctrl(1, 1)));
        // The partner was never chosen by the test; its underline follows from option 1 being
        // chosen.
        EXPECT_TRUE(Underlined(Ctrl(1, 3)));
        EXPECT_FALSE(Underlined(Ctrl(1, 0)));
    }
    // Moving the choice has to clear the old option and its partner as well, both in the stored
    // flags and on the page.
    Click(Ctrl(1, 2));
    EXPECT_EQ(std::vector<bool>({Ctrl(1, 0)->Underline, Ctrl(1, 1)->Underline, Ctrl(1, 2)->Underline, Ctrl(1, 3)->Underline}),
              std::vector<bool>({false, false, true, false}));
    EXPECT_FALSE(Underlined(Ctrl(1, 1)));
    EXPECT_FALSE(Underlined(Ctrl(1, 3)));
    EXPECT_TRUE(Underlined(Ctrl(1, 2)));
    // Clicking the chosen option keeps it chosen.
    Click(Ctrl(1, 2));
    // Unlike an optional text, an exclusive option is not taken back by a second click.
    EXPECT_TRUE(Ctrl(1, 2)->Underline);
}

TEST_F(BlockPageEditTest, BrokenRingsAndPartnersAreSurvived)
{
    // Each field has a fault in its links: a next control of 99 or -5, an option pointing to
    // itself, a partner numbered 42 in a block of five. Following such a link must neither leave
    // the block's controls nor go round for ever.
    Build({{1, 0, u"Rossz"_s,
            {{11, u"V"_s, u"első"_s, u"<NextControl>1</NextControl>"_s},
             {11, u"V"_s, u"második"_s, u"<NextControl>99</NextControl>"_s},
             {11, u"V"_s, u"harmadik"_s, u"<NextControl>2</NextControl>"_s},
             {0, u"O"_s, u"opció"_s, u"<Collaborated>42</Collaborated>"_s},
             {11, u"W"_s, u"kör"_s, u"<Collaborated>0</Collaborated><NextControl>-5</NextControl>"_s}}}});
    Ctrl(1, 1)->Underline = true;
    Open();
    Click(Ctrl(1, 0)); // the ring runs into 99
    EXPECT_TRUE(Ctrl(1, 0)->Underline);
    // The walk goes 0 → 1 → 99: option 1 is reached and cleared before the ring breaks off.
    EXPECT_FALSE(Ctrl(1, 1)->Underline);
    Click(Ctrl(1, 2)); // a ring of itself
    EXPECT_TRUE(Ctrl(1, 2)->Underline);
    Click(Ctrl(1, 3)); // a partner out of range
    Click(Ctrl(1, 4));
    page->UpdateBlockControls(doc->m_DataMap.value(1));
    EXPECT_TRUE(Ctrl(1, 4)->Underline);
    // The block's marker is still in the text, so the formatting done by these clicks has not
    // damaged the body.
    EXPECT_TRUE(Body()->document()->toPlainText().contains(u"@B0001~"_s));
}

TEST_F(BlockPageEditTest, AmountInWordsFillsTheFollowingWordsField)
{
    QString millions;
    NumberToWords(1500000, 0, millions);
    // The expected words come from NumberToWords itself. If it returned nothing, the comparisons
    // below would pass on empty text, so the test stops here.
    ASSERT_FALSE(millions.isEmpty());
    QString decimal;
    // The second argument is the number of decimals: 1 for 12.5, which the field writes with a
    // Hungarian decimal comma, and 0 for whole amounts.
    NumberToWords(12.5, 1, decimal);
    const struct
    {
        QString amount;
        QString words;
    } cases[] = {
        {u"1 500 000 Ft"_s, millions + u" Ft"_s},
        {u"12,5 euró"_s, decimal + u" euró"_s},
        {u"1500000"_s, millions},
        // Not a number: the words field shows its template text.
        {u"sok pénz"_s, u"(betűvel)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        // The amount is Type 6 and the words field right after it Type 7. The last Type 7 field
        // follows an ordinary field, so it has no amount to read.
        Build({{1, 0, u"Tőke"_s,
                {{6, u"Összeg"_s}, {7, u"Betűvel"_s, u"(betűvel)"_s}, {1, u"Egyéb"_s}, {7, u"Magányos"_s, u"(szó)"_s}}}});
        Ctrl(1, 0)->EditText = c.amount;
        Open();
        Click(Ctrl(1, 0));
        // Leaving the amount is what fills the words. They stand before the clicked field and
        // change its place in the text, so a position taken at the time of the click is out of
        // date afterwards.
        Click(Ctrl(1, 2), 2);
        EXPECT_EQ(Ctrl(1, 1)->EditText, c.words);
        EXPECT_EQ(Shown(Ctrl(1, 1)), c.words);
        // The clicked field, moved by the words, is the one selected for typing.
        EXPECT_EQ(Body()->textCursor().selectionStart(), ValueStart(Ctrl(1, 2)));
        EXPECT_EQ(Body()->textCursor().selectedText(), u"......"_s);
        EXPECT_EQ(page->GetSelControl(), Ctrl(1, 2));
        // A words field without an amount before it is left alone.
        Click(Ctrl(1, 3));
        EXPECT_EQ(Ctrl(1, 3)->EditText, u"(szó)"_s);
        page.reset();
    }
}

TEST_F(BlockPageEditTest, DatesFillOnAClickOnlyWhenSwitchedOnAndAllowed)
{
    const QString today = platform::HungarianLocale::FormatLongDate(QDateTime::currentDateTime().date());
    const struct
    {
        // A date is filled in only if the user's setting and the field's LPARAM both allow it, so
        // just one of the four combinations fills anything.
        bool setting;
        int lparam;
        bool filled;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}, {false, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.setting << " " << c.lparam);
        SetBlockAutomaticDateGetter([&] { return c.setting; });
        // Supplies a fixed place name, which the Type 8 field puts before the date; Type 10 takes
        // the date alone.
        CVyxCtrlDate::s_currentPlaceHook = [] { return u"Győr"_s; };
        const QString lparam = QString::asprintf(" LPARAM=\"%d\"", c.lparam);
        Build({{1, 0, u"Keltezés"_s, {{8, u"Kelt"_s}, {10, u"Dátum"_s}}}});
        // LPARAM is set on the data controls after Build and before the page opens, so that the
        // clicks already see it.
        for (CSzerCtrl* control : doc->m_DataMap.value(1)->Controls)
            control->LPARAM = c.lparam;
        Open();
        Click(Ctrl(1, 0));
        Click(Ctrl(1, 1));
        EXPECT_EQ(Ctrl(1, 0)->EditText, c.filled ? u"Győr, "_s + today : u"......"_s);
        EXPECT_EQ(Ctrl(1, 1)->EditText, c.filled ? today : u"......"_s);
        EXPECT_EQ(Shown(Ctrl(1, 1)), Ctrl(1, 1)->EditText);
        // Looking at a date field must not count as an edit; only a date really filled in does.
        EXPECT_EQ(doc->IsModified(), c.filled);
        page.reset();
    }
    // A filled date stays; an invalid date fills in nothing; other Types take no date.
    Build({{1, 0, u"Keltezés"_s, {{10, u"Dátum"_s}, {1, u"Név"_s}}}});
    Ctrl(1, 0)->EditText = u"2020. május 1."_s;
    // Filling is allowed in this part, so the stored date survives only because the field already
    // has a value.
    Ctrl(1, 0)->LPARAM = 1;
    SetBlockAutomaticDateGetter([] { return true; });
    Open();
    Click(Ctrl(1, 0));
    EXPECT_EQ(Ctrl(1, 0)->EditText, u"2020. május 1."_s);
    // A default-constructed QDate is invalid.
    const QDate invalid;
    page->SetDateValue(&invalid, Ctrl(1, 0));
    EXPECT_EQ(Ctrl(1, 0)->EditText, u"2020. május 1."_s);
    const QDate day(2026, 3, 15);
    page->SetDateValue(&day, Ctrl(1, 1));
    EXPECT_EQ(Ctrl(1, 1)->EditText, u"......"_s);
    // An explicit date replaces the one already there; only the automatic filling holds back from
    // a field with a value.
    page->SetDateValue(&day, Ctrl(1, 0));
    EXPECT_EQ(Shown(Ctrl(1, 0)), u"2026. március 15."_s);
}

TEST_F(BlockPageEditTest, AddressFieldsAskTheViewForTheAddressDialog)
{
    Build({{1, 0, u"Székhely"_s, {{5, u"Cím"_s}, {9, u"Külföldi"_s}, {1, u"Név"_s}}}});
    Open();
    Click(Ctrl(1, 0));
    Click(Ctrl(1, 2));
    Click(Ctrl(1, 1));
    // The requests are posted, so they reach the recording widget only when the event loop runs.
    QCoreApplication::processEvents();
    // Two messages for three clicks: the fields of Type 5 and Type 9 each ask for the dialog, and
    // the plain text field between them does not.
    const std::vector<std::pair<QString, int>> expected{{u"WM_COMMAND"_s, 992}, {u"WM_COMMAND"_s, 992}};
    EXPECT_EQ(view.widget.messages, expected);
}

// ---------------------------------------------------------------------------------------------
// Blocks under a point

TEST_F(BlockPageEditTest, BlockFromPointCountsFromTheBodyTop)
{
    Build({{1, 0, u"Első"_s, {{1, u"Név"_s}}, 3}, {2, 0, u"Második"_s, {{1, u"Név"_s}}, 3}});
    // Margins push the body away from the page's corner. Without them page and body coordinates
    // would nearly agree, and mixing them up would go unnoticed.
    doc->m_TopMargin = doc->m_LeftMargin = 2000;
    Open();
    CDataBlock* first = doc->m_DataMap.value(1);
    CDataBlock* second = doc->m_DataMap.value(2);
    const QRect body = Body()->geometry();
    ASSERT_GT(body.y(), 0);
    ASSERT_GT(second->Top, first->Top);
    const int x = body.x() + 10;
    // One pixel below a block's top is safely inside it. The block's Top counts from the body,
    // hence the sum.
    EXPECT_EQ(page->BlockFromPoint(QPoint(x, body.y() + first->Top + 1), false), first);
    EXPECT_EQ(page->BlockFromPoint(QPoint(x, body.y() + second->Top + 1), false), second);
    // Body offsets taken as page points would name the block above.
    EXPECT_EQ(page->BlockFromPoint(QPoint(x, second->Top + 1), false), first);
    // Just above or left of the body there is no block, so the result is null and not the nearest
    // block.
    EXPECT_EQ(page->BlockFromPoint(QPoint(x, body.y() - 1), false), nullptr);
    EXPECT_EQ(page->BlockFromPoint(QPoint(body.x() - 1, body.y() + 1), false), nullptr);
    // With false as the second argument the call only looks; the next one, with true, also posts
    // the block's ID to the view.
    EXPECT_TRUE(view.widget.messages.empty());
    EXPECT_EQ(page->BlockFromPoint(QPoint(x, body.y() + second->Top + 1), true), second);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.widget.messages.size(), 1u);
    EXPECT_EQ(view.widget.messages[0], std::make_pair(u"RM_SETSELONTREE"_s, 2));
}

TEST_F(BlockPageEditTest, AClickBesideABlockSelectsItsTreeItem)
{
    Build({{1, 0, u"Első"_s, {{1, u"Név"_s}}, 3}, {2, 0, u"Második"_s, {{1, u"Név"_s}}, 3}});
    // The tree window has to exist for a selection to be seen; without this call there would be
    // nothing to check.
    doc->ShowBlockTree();
    Open();
    QTreeView* tree = doc->BlockTreeWindow();
    ASSERT_NE(tree, nullptr);
    CDataBlock* second = doc->m_DataMap.value(2);
    const int y = Body()->y() + second->Top + 2;
    // The click goes to the page window itself, at the left edge and level with the second block.
    // The item's text is "2" because AddData names items by ID.
    QTest::mouseClick(page.get(), Qt::LeftButton, {}, QPoint(5, y));
    EXPECT_EQ(tree->currentIndex().data().toString(), u"2"_s);
    // Below the text: nothing is selected any more.
    page->CurPageData()->m_pSelBlock = second;
    // The handler is called directly with a point close to the page's bottom edge, far below the
    // two short blocks. The selection has to go from the page record and from the tree.
    page->OnLButtonUp(QPoint(5, page->height() - 2));
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, nullptr);
    EXPECT_FALSE(tree->selectionModel()->hasSelection());
    // (0, 0) is no click.
    page->CurPageData()->m_pSelBlock = second;
    // The selected block was set again just before, so it would be lost if this point were handled
    // as an empty spot.
    page->OnLButtonUp(QPoint(0, 0));
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, second);
}

// ---------------------------------------------------------------------------------------------
// The frame's panes

TEST_F(BlockPageEditTest, ActivityFieldsLinkToThePaneAndShowItOnce)
{
    EditPaneLinks links(view);
    docHost.links = &links;
    Build({{1, 0, u"Tevékenység"_s, {{4, u"TEÁOR"_s}, {1, u"Egyéb"_s}}}});
    Open();
    // The fake show command sets the scroll to (0, 0), so finding 40 again after the click proves
    // that the page put the position back.
    view.scroll = QPoint(0, 40);
    CSzerCtrl* activity = Ctrl(1, 0);
    Click(activity);
    EXPECT_EQ(activity->ListCtrl, &links.activities);
    // Linking works both ways: the field knows its list and the window to report to, and the pane
    // knows the field.
    EXPECT_EQ(activity->EditWnd, static_cast<IBlockEditWindow*>(page.get()));
    EXPECT_EQ(links.current[0], activity);
    EXPECT_EQ(links.showCommands[0], 1);
    EXPECT_EQ(view.scroll, QPoint(0, 40));
    EXPECT_EQ(links.maximised, 1);
    // Typing asks the list for the name typed so far.
    QTest::keyClick(Body(), Qt::Key_S, {}, 10);
    ASSERT_FALSE(links.activities.searches.empty());
    EXPECT_EQ(links.activities.searches.back(), std::make_pair(u"s"_s, 1));
    // Shown already: no second show command; another field unlinks the list.
    Click(activity);
    EXPECT_EQ(links.showCommands[0], 1);
    Click(Ctrl(1, 1));
    EXPECT_EQ(activity->ListCtrl, nullptr);
    EXPECT_EQ(activity->EditWnd, nullptr);
    // The list itself is told to forget the field as well, or it could go on writing into a field
    // that is no longer selected.
    EXPECT_EQ(links.activities.cleared.back(), activity);
    // A value the list chose shows in the field and counts as an edit.
    Click(activity);
    // Imitates the list: it writes the value straight into the control and then notifies the
    // window, which has to bring the body and the document's flags up to date.
    activity->EditText = u"6201'08 Számítógépes programozás"_s;
    doc->SetModifiedFlag(false);
    page->OnControlValueChosen();
    EXPECT_EQ(Shown(activity), activity->EditText);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->m_bEmpty);
    // Without panes nothing is linked.
    docHost.links = nullptr;
    Click(Ctrl(1, 1));
    Click(activity);
    EXPECT_EQ(activity->ListCtrl, nullptr);
}

TEST_F(BlockPageEditTest, MemberNamesLinkOutsideTheMemberBlocks)
{
    const struct
    {
        // The kind of contract matters: a name below "Tagok" is linked in a Bt contract and not in
        // a Kft one, while in a Bt "Beltagok" and "Kültagok" are the excluded containers. An empty
        // member list is never linked.
        bool bt;
        QString container; // the block's parent below "TársaságiSzerződés"
        int rows;
        bool linked;
    } cases[] = {
        {false, u"Ügyvezetés"_s, 1, true},
        {false, u"Ügyvezetés"_s, 0, false},
        {false, u"Tagok"_s, 1, false},
        {true, u"Tagok"_s, 1, true},
        {true, u"Beltagok"_s, 1, false},
        {true, u"Kültagok"_s, 1, false},
        {false, u"TagokTörzsbetétje"_s, 1, false},
        {true, u"TársaságTaggyűlése"_s, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.container + (c.bt ? u" Bt"_s : u" Kft"_s)).toStdString());
        EditPaneLinks links(view);
        links.memberRows = c.rows;
        links.automatic = true;
        docHost.links = &links;
        std::unique_ptr<CBlockTreeDoc> document;
        if (c.bt)
            document = std::make_unique<CBtSzerzodesmintaDoc>();
        // Three levels are needed, because the decision depends on the name of the block's parent
        // and on that parent standing below the contract block.
        Build({{1, 0, u"TársaságiSzerződés"_s, {}}, {2, 1, c.container, {}}, {3, 2, u"Adatok"_s, {{1, u"Név"_s}}}},
              std::move(document));
        Open();
        view.scroll = QPoint(0, 40);
        Click(Ctrl(3, 0));
        // Opening the pane leaves the page where it was under the click.
        EXPECT_EQ(view.scroll, QPoint(0, 40));
        EXPECT_EQ(Ctrl(3, 0)->ListCtrl, c.linked ? &links.members : nullptr);
        // The pane is given the field and shown only when the link is made; in the other cases it
        // must not open at all.
        EXPECT_EQ(links.current[1], c.linked ? Ctrl(3, 0) : nullptr);
        EXPECT_EQ(links.showCommands[1], c.linked ? 1 : 0);
        // The field may still point at this pane's list.
        page.reset();
        doc.reset();
        // The panes live for one round of the loop and the host for the whole test, so the pointer
        // is cleared before they go.
        docHost.links = nullptr;
    }
}

TEST_F(BlockPageEditTest, NonprofitActivityFieldsOnlyMaximiseTheWindow)
{
    EditPaneLinks links(view);
    docHost.links = &links;
    Build({{1, 0, u"Tevékenység"_s, {{4, u"TEÁOR"_s}, {1, u"Név"_s}}}}, std::make_unique<CNonprofitNyomtatvanyDoc>());
    Open();
    Click(Ctrl(1, 0));
    Click(Ctrl(1, 1));
    // One for two clicks: the activity field maximises the window, the name field does not. The
    // field gets no list, even though the host offers panes.
    EXPECT_EQ(links.maximised, 1);
    EXPECT_EQ(Ctrl(1, 0)->ListCtrl, nullptr);
    EXPECT_EQ(Ctrl(1, 1)->ListCtrl, nullptr);
    EXPECT_EQ(links.showCommands[0] + links.showCommands[1], 0);
    // Nonprofit forms select a filled field's text for typing too.
    Ctrl(1, 1)->EditText = u"Kiss"_s;
    // The value was written into the control behind the page's back, so it has to be brought into
    // the body before the click can select it.
    page->UpdateControlValue(Ctrl(1, 1));
    Click(Ctrl(1, 1));
    EXPECT_EQ(Body()->textCursor().selectedText(), u"Kiss"_s);
}

// ---------------------------------------------------------------------------------------------
// A field that grows past its page

TEST_F(BlockPageEditTest, AGrownFieldPushesTheNextBlockToTheFollowingPage)
{
    Build({{1, 0, u"Első"_s, {{1, u"Név"_s}}, 4}, {2, 0, u"Második"_s, {{1, u"Név"_s}}, 4}});
    doc->m_PaperWidth = 21000;
    doc->m_TopMargin = doc->m_BottomMargin = 1000;
    // A text area just tall enough for both blocks.
    {
        Open();
        // The first opening only measures: with default paper both blocks fit, and the body's
        // height is what they need at this text width.
        const int needed = Body()->height();
        page.reset();
        // Converts pixels back to paper units, with 4 px to spare and both margins of 1000 added.
        // A needed height of 200 px gives 204 × 2540 / 96 = 5397, plus 2000, so 7397.
        doc->m_PaperHeight = float((needed + 4) * 2540 / 96 + 2000);
    }
    Open();
    ASSERT_EQ(page->PageCount(), 1);
    CSzerCtrl* field = Ctrl(1, 0);
    Click(field);
    // 14 characters repeated 30 times, 420 in all, which wraps over several lines and uses up far
    // more than the 4 px to spare.
    const QString typed = QString(u"hosszu szoveg "_s).repeated(30);
    // The keys arrive one by one, so the page break happens in the middle of the typing. The
    // remaining letters must still go into the same field, which the comparison of the full text
    // proves.
    QTest::keyClicks(Body(), typed);
    EXPECT_EQ(field->EditText, typed);
    ASSERT_EQ(page->PageCount(), 2);
    EXPECT_EQ(page->PageOfBlock(doc->m_DataMap.value(2)), 1);
    // Laying the pages out again must not turn the page or drop the selected field while the user
    // is typing.
    EXPECT_EQ(page->CurPage(), 0);
    EXPECT_EQ(page->GetSelControl(), field);
    EXPECT_EQ(Shown(field), typed);
    // Moving the block means that it is gone from this page's body, not merely listed on the next
    // page as well.
    EXPECT_FALSE(Body()->document()->toPlainText().contains(u"@B0002~"_s));
    // The caret stayed at the end of the typed text.
    EXPECT_EQ(Body()->textCursor().position(), ValueEnd(field));
    EXPECT_TRUE(FormatIn(field).fontWeight() == QFont::Bold);
}

} // namespace

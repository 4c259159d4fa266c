// Which value a key changes, on the shipped contract template in the program's frame: after a
// click on another block the caret stands where the user clicked, so a key changes only a value of
// the clicked block or is refused on label text; an address's text is made from its parts and no
// key changes it, nor does a row's sequence number, which its list's numbering sets; choosing a
// row in the tree puts the caret into its first value to type into; and a removed letter's accent
// is painted away.

#include "BlockFrameFixture.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/BlockTreeModel.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/XMLTree.h"
#include "patterns/TaggedAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using blockframetest::BlockFrameFixture;

namespace {

// Every value of a document: (block ID, control ID) → the value.
using Values = std::map<std::pair<int, int>, QString>;

Values AllValues(const CBlockTreeDoc& doc)
{
    Values values;
    for (auto it = doc.m_DataMap.cbegin(); it != doc.m_DataMap.cend(); ++it)
        for (const CSzerCtrl* control : std::as_const(it.value()->Controls))
            if (control)
                values[{it.key(), control->ID}] = control->EditText;
    return values;
}

// The values that differ between two readings, for a failure message.
std::string Changed(const Values& before, const Values& after)
{
    std::string changed;
    for (const auto& [key, value] : after) {
        const auto old = before.find(key);
        if (old == before.end() || old->second != value)
            changed += QString::asprintf("block %d field %d: ", key.first, key.second).toStdString() +
                       (old == before.end() ? std::string("<new>") : old->second.toStdString()) + " -> " +
                       value.toStdString() + "; ";
    }
    return changed;
}

class BlockKeyTarget : public BlockFrameFixture
{
protected:
    void SetUp() override
    {
        BlockFrameFixture::SetUp();
        m_path = Sample(u"minta.vyx"_s);
        OpenAgain();
    }
    void OpenAgain()
    {
        m_doc = Open(m_path);
        ASSERT_NE(m_doc, nullptr);
        m_page = ActivePage();
        ASSERT_NE(m_page, nullptr);
        Body()->setFocus();
        QCoreApplication::processEvents();
    }
    CRichEditCtrlX* Body() const { return m_page->BodyCtrl(); }
    CSzerCtrl* Field(int block, int control) const
    {
        CDataBlock* data = m_doc->m_DataMap.value(block, nullptr);
        return data ? data->Controls.value(control) : nullptr;
    }
    TextRange FieldRange(const CSzerCtrl* control) const { return Body()->FindControlMarkerOf(0, control); }
    int ValueStart(const CSzerCtrl* control) const { return FieldRange(control).first + CRichEditCtrlX::kOpeningLength; }
    int ValueEnd(const CSzerCtrl* control) const { return FieldRange(control).second - CRichEditCtrlX::kClosingLength; }
    // A click on the caret's place at a position of the body, dx pixels beside it.
    void ClickAt(int position, int dx = 0)
    {
        QTextCursor cursor(Body()->document());
        cursor.setPosition(position);
        QTest::mouseClick(Body()->viewport(), Qt::LeftButton, {}, Body()->cursorRect(cursor).center() + QPoint(dx, 0));
        QCoreApplication::processEvents();
    }
    // A click into the middle of the first occurrence of a text on the shown page.
    void ClickOn(const QString& text)
    {
        const int at = int(Body()->toPlainText().indexOf(text));
        ASSERT_GE(at, 0) << text.toStdString();
        ClickAt(at + int(text.size()) / 2);
    }
    CDataBlock* SelBlock() const { return m_page->CurPageData() ? m_page->CurPageData()->m_pSelBlock : nullptr; }
    // A click on the block's row of the structure tree (its parents opened, the row scrolled into
    // view).
    void ChooseInTree(const CDataBlock* block)
    {
        QTreeView* tree = m_doc->BlockTreeWindow();
        auto* model = tree ? qobject_cast<CBlockTreeModel*>(tree->model()) : nullptr;
        ASSERT_NE(model, nullptr);
        const QModelIndex index = model->IndexFromItem(block->TreeItem);
        ASSERT_TRUE(index.isValid());
        tree->scrollTo(index);
        QCoreApplication::processEvents();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(tree->currentIndex(), index);
    }
    // A right click at a position of the body; when the body's menu shows, its entry of that text
    // is chosen (a disabled one, or none, closes the menu).
    void ChooseFromMenu(int position, const QString& entry)
    {
        QTextCursor cursor(Body()->document());
        cursor.setPosition(position);
        const QPoint point = Body()->cursorRect(cursor).center();
        QTimer popup;
        popup.setInterval(10);
        QObject::connect(&popup, &QTimer::timeout, &popup, [&] {
            // An address dialog the click may open is closed unchanged.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            popup.stop();
            for (QAction* action : menu->actions())
                if (action->text() == entry && action->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        });
        popup.start();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, Body()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(Body()->viewport(), &event);
        QCoreApplication::processEvents();
    }
    // The text start..end selected with the arrow keys from where the caret stands.
    void SelectWithKeys(int start, int end)
    {
        for (int k = 0; k < 200 && Body()->textCursor().position() > start; ++k)
            QTest::keyClick(Body(), Qt::Key_Left);
        for (int k = 0; k < 200 && Body()->textCursor().position() < start; ++k)
            QTest::keyClick(Body(), Qt::Key_Right);
        for (int k = 0; k < 200 && Body()->textCursor().selectionEnd() < end; ++k)
            QTest::keyClick(Body(), Qt::Key_Right, Qt::ShiftModifier);
    }
    // Every way a user changes text at the caret: keys, the clipboard keys, composed text and the
    // body's menu over the value start..end, selected first.
    std::vector<std::pair<const char*, std::function<void()>>> Edits(std::function<std::pair<int, int>()> value)
    {
        const auto menu = [this, value](const QString& entry) {
            const auto [start, end] = value();
            SelectWithKeys(start, end);
            ChooseFromMenu((start + end) / 2, entry);
        };
        const auto compose = [this](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(Body(), &event);
        };
        return {
            {"a letter", [this] { QTest::keyClicks(Body(), u"Q"_s); }},
            {"Backspace", [this] { QTest::keyClick(Body(), Qt::Key_Backspace); }},
            {"Delete", [this] { QTest::keyClick(Body(), Qt::Key_Delete); }},
            {"Ctrl+V", [this] { QTest::keyClick(Body(), Qt::Key_V, Qt::ControlModifier); }},
            {"Shift+Left, Ctrl+X",
             [this] {
                 QTest::keyClick(Body(), Qt::Key_Left, Qt::ShiftModifier);
                 QTest::keyClick(Body(), Qt::Key_X, Qt::ControlModifier);
             }},
            {"composed text", [compose] { compose(u"Ű"_s); }},
            {"the menu's Beilleszt", [menu] { menu(u"Beilleszt"_s); }},
            {"the menu's Kivág", [menu] { menu(u"Kivág"_s); }},
            {"the menu's Töröl", [menu] { menu(u"Töröl"_s); }},
        };
    }
    // Saves through the menu command and opens the file again.
    void SaveAndReopen()
    {
        m_doc->m_strDocId = u"azonosito"_s;
        EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
        EXPECT_FALSE(m_doc->IsModified());
        CloseActive();
        OpenAgain();
    }

    QString m_path;
    CBlockTreeDoc* m_doc = nullptr;
    CBlockPageDlg* m_page = nullptr;
};

} // namespace

// The caret at the end of the short name, then a click on another block (its label text, just
// left of its "......", a label on another page), then a letter, Backspace and Delete: the short
// name and every other block's value stay as they were, the clicked block is the selected one and
// the file saved afterwards holds the values as before the click.
TEST_F(BlockKeyTarget, AKeyAfterAClickOnAnotherBlockChangesNoValueOfTheBlockLeft)
{
    CSzerCtrl* shortName = Field(3, 1);
    CSzerCtrl* memberCompany = Field(6, 3);
    ASSERT_NE(shortName, nullptr);
    ASSERT_NE(memberCompany, nullptr);
    ASSERT_TRUE(memberCompany->IsUnchanged());
    // Typed at the short name's end.
    ClickAt(ValueEnd(shortName), 2);
    QTest::keyClicks(Body(), u" Xlet"_s);
    const QString typed = shortName->EditText;
    ASSERT_TRUE(typed.endsWith(u" Xlet"_s)) << typed.toStdString();

    const struct
    {
        const char* click;
        int block; // the block clicked
        bool onLabel;
        std::function<void()> run;
    } rows[] = {
        {"the word Vagyoni of the member block", 6, true, [&] { ClickOn(u"Vagyoni"_s); }},
        {"just left of the member block's ......", 6, false, [&] { ClickAt(ValueStart(memberCompany), -2); }},
        {"the label Kelt of the clause on the last page", 9, true,
         [&] {
             for (int k = 0; k < 10 && !Body()->toPlainText().contains(u"Kelt:"_s); ++k)
             {
                 QTest::keyClick(Body(), Qt::Key_PageDown);
                 QCoreApplication::processEvents();
             }
             ASSERT_NE(m_page->CurPage(), 0) << "the clause stands on the first page";
             ClickOn(u"Kelt:"_s);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.click);
        if (m_page->CurPage() != 0)
            m_page->ChangePage(0, false);
        // The caret at the end of the short name, as a click just right of it leaves it.
        ClickAt(ValueEnd(shortName), 2);
        ASSERT_EQ(m_page->GetSelControl(), shortName);
        m_doc->SetModifiedFlag(false);
        const Values before = AllValues(*m_doc);

        row.run();
        CDataBlock* clicked = m_doc->m_DataMap.value(row.block, nullptr);
        ASSERT_NE(clicked, nullptr);
        EXPECT_EQ(SelBlock(), clicked);
        for (const auto& [key, text] : std::initializer_list<std::pair<Qt::Key, QString>>{
                 {Qt::Key_K, u"K"_s}, {Qt::Key_Backspace, QString()}, {Qt::Key_Delete, QString()}}) {
            QTest::keyClick(Body(), key, {});
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            // A key changes a value of the clicked block only.
            EXPECT_EQ(SelBlock(), clicked);
            if (CSzerCtrl* selected = m_page->GetSelControl())
                EXPECT_EQ(selected->BlockID, row.block);
            Values now = AllValues(*m_doc);
            for (auto& [id, value] : now)
                if (id.first == row.block)
                    value = before.at(id);
            EXPECT_EQ(now, before) << Changed(before, now);
        }
        // "K", Backspace and Delete leave even the clicked block as it was.
        EXPECT_EQ(AllValues(*m_doc), before) << Changed(before, AllValues(*m_doc));
        if (row.onLabel)
            EXPECT_FALSE(m_doc->IsModified());
    }

    // Saved as the page holds it now (a save writes only a modified document).
    const Values saved = AllValues(*m_doc);
    m_doc->SetModifiedFlag(true);
    SaveAndReopen();
    EXPECT_EQ(AllValues(*m_doc), saved) << Changed(saved, AllValues(*m_doc));
    EXPECT_EQ(Field(3, 1)->EditText, typed);
}

// A tree row chosen after typing into a value: the caret leaves the value, so the next key changes
// none of the block left.
TEST_F(BlockKeyTarget, AKeyAfterChoosingAnotherBlocksTreeRowChangesNoValueOfTheBlockLeft)
{
    CSzerCtrl* shortName = Field(3, 1);
    ASSERT_NE(shortName, nullptr);
    ClickAt(ValueEnd(shortName), 2);
    QTest::keyClicks(Body(), u"Xlet"_s);
    m_doc->SetModifiedFlag(false);
    const Values before = AllValues(*m_doc);
    CDataBlock* seat = m_doc->m_DataMap.value(4, nullptr);
    ASSERT_NE(seat, nullptr);
    QTreeView* tree = m_doc->BlockTreeWindow();
    auto* model = tree ? qobject_cast<CBlockTreeModel*>(tree->model()) : nullptr;
    ASSERT_NE(model, nullptr);
    tree->setCurrentIndex(model->IndexFromItem(seat->TreeItem));
    QCoreApplication::processEvents();
    EXPECT_EQ(SelBlock(), seat);
    QTest::keyClick(Body(), Qt::Key_Backspace);
    QTest::keyClicks(Body(), u"K"_s);
    EXPECT_EQ(AllValues(*m_doc), before) << Changed(before, AllValues(*m_doc));
    EXPECT_FALSE(m_doc->IsModified());
}

// An address value (the company's seat, Type 5; the manager's address for service, Type 9),
// reached by a click (which opens the address dialog) and by keys from the label: no key, paste,
// cut, composed text or entry of the body's menu changes it, its address or its shown text, and
// the document stays unmodified; the shown text is the one made from the parts, before and after a save and reopen.
TEST_F(BlockKeyTarget, AnAddressValueTakesNoKeyAndShowsTheTextOfItsParts)
{
    const struct
    {
        int block, control;
        QString parts;
    } addresses[] = {
        {4, 0,
         u"<tc:TagoltCím><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Kossuth Lajos</tc:Terület>"
         u"<tc:Jelleg>tér</tc:Jelleg><tc:Hsz>12</tc:Hsz></tc:TagoltCím>"_s},
        {24, 2,
         u"<tc:TagoltCím><orszag:Ország>AT</orszag:Ország><tc:Irsz>1010</tc:Irsz><tc:Hely>Wien</tc:Hely>"
         u"<tc:Terület>Graben</tc:Terület><tc:Hsz>3</tc:Hsz></tc:TagoltCím>"_s},
    };
    // The addresses as the dialog stores them, saved and read back.
    for (const auto& a : addresses) {
        auto* address = dynamic_cast<CSzerCtrlAddress*>(Field(a.block, a.control));
        ASSERT_NE(address, nullptr);
        XMLNode* element = nullptr;
        ASSERT_EQ(BlockXmlTree().Parse(a.parts, element), 0);
        address->SetAddress(element);
        delete element;
    }
    m_doc->SetModifiedFlag(true);
    SaveAndReopen();

    const auto partsText = [](const CSzerCtrlAddress* address) {
        std::unique_ptr<XMLNode> element(address->GetAddress(false));
        QString line;
        EXPECT_TRUE(FormatTagoltCim(element.get(), line));
        return line;
    };
    const auto shown = [this](const CSzerCtrl* control) {
        const int start = ValueStart(control);
        return Body()->document()->toRawText().mid(start, ValueEnd(control) - start);
    };
    const auto toPageOf = [this](int block) {
        m_page->GoToBlock(m_doc->m_DataMap.value(block, nullptr));
        QCoreApplication::processEvents();
    };
    QGuiApplication::clipboard()->setText(u"Beillesztett"_s);
    for (const auto& a : addresses) {
        auto* address = dynamic_cast<CSzerCtrlAddress*>(Field(a.block, a.control));
        ASSERT_NE(address, nullptr);
        const QString text = partsText(address);
        ASSERT_FALSE(text.isEmpty());
        const QString stored = address->Address;
        toPageOf(a.block);
        const auto edits = Edits([&] { return std::pair(ValueStart(address), ValueEnd(address)); });
        ASSERT_EQ(address->EditText, text);
        ASSERT_EQ(shown(address), text);
        const struct
        {
            const char* way;
            std::function<void()> reach;
        } ways[] = {
            {"a click on the value (the dialog closed)",
             [&] {
                 blockframetest::AnswerNextModal<QDialog>([](QDialog& dialog) { dialog.reject(); });
                 ClickAt(ValueStart(address) + 4);
                 EXPECT_EQ(m_page->GetSelControl(), address);
             }},
            {"keys from the label",
             [&] {
                 // A click on the label text before the value, then Right into it.
                 const QString before = Body()->toPlainText().left(FieldRange(address).first).trimmed();
                 ClickAt(int(before.size()) - 2);
                 for (int k = 0; k < 12 && Body()->textCursor().position() < ValueStart(address) + 3; ++k)
                     QTest::keyClick(Body(), Qt::Key_Right);
                 ASSERT_GT(Body()->textCursor().position(), ValueStart(address));
             }},
        };
        for (const auto& way : ways) {
            for (const auto& [name, edit] : edits) {
                SCOPED_TRACE(QString::asprintf("block %d: ", a.block).toStdString() + way.way + ", " + name);
                m_doc->SetModifiedFlag(false);
                way.reach();
                edit();
                QCoreApplication::processEvents();
                EXPECT_EQ(address->EditText, text);
                EXPECT_EQ(address->Address, stored);
                EXPECT_EQ(shown(address), text);
                EXPECT_FALSE(m_doc->IsModified());
            }
        }
    }

    SaveAndReopen();
    for (const auto& a : addresses) {
        auto* address = dynamic_cast<CSzerCtrlAddress*>(Field(a.block, a.control));
        ASSERT_NE(address, nullptr);
        toPageOf(a.block);
        EXPECT_EQ(address->EditText, partsText(address));
        EXPECT_EQ(shown(address), partsText(address));
    }
}

// A row's sequence number (an activity's "1.", a clause's "a)") is set by its list's numbering:
// a click on it selects nothing; reached by choosing the row in the tree and arrows, by a click
// or by a selection, no key, paste, cut, composed text or menu entry changes it or any other
// value, and the document stays unmodified. Choosing the row puts the caret at the start of its
// first value to type into, so a letter typed then goes there; the saved file keeps the numbers.
TEST_F(BlockKeyTarget, ASequenceNumberTakesNoKeyOnAnyRoad)
{
    const struct
    {
        const char* row;
        int block;
    } rows[] = {{"an activity of Egyéb tevékenységek", 15}, {"a clause of Különös kikötések", 20}};
    CSzerCtrl* shortName = Field(3, 1);
    ASSERT_NE(shortName, nullptr);
    QGuiApplication::clipboard()->setText(u"Beillesztett"_s);
    std::map<int, QString> numbers;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        CDataBlock* block = m_doc->m_DataMap.value(row.block, nullptr);
        ASSERT_NE(block, nullptr);
        CSzerCtrl* number = Field(row.block, 0);
        CSzerCtrl* value = Field(row.block, 1);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(number->Type == 2 || number->Type == 3);
        numbers[row.block] = number->EditText;
        const auto shown = [this](const CSzerCtrl* control) {
            const int start = ValueStart(control);
            return Body()->document()->toRawText().mid(start, ValueEnd(control) - start);
        };
        // Chosen in the tree while the caret stands in another block's value.
        const auto choose = [&] {
            m_page->ChangePage(0, false);
            ClickAt(ValueStart(shortName) + 2);
            ASSERT_EQ(m_page->GetSelControl(), shortName);
            ChooseInTree(block);
            EXPECT_EQ(SelBlock(), block);
            EXPECT_EQ(Body()->textCursor().position(), ValueStart(value));
            EXPECT_FALSE(Body()->textCursor().hasSelection());
        };
        choose();
        const QString numberShown = shown(number);
        ASSERT_EQ(numberShown, number->EditText);
        const struct
        {
            const char* way;
            std::function<void()> reach;
        } ways[] = {
            {"the row chosen in the tree, then Left onto the number",
             [&] {
                 choose();
                 for (int k = 0; k < 12 && Body()->textCursor().position() > ValueEnd(number); ++k)
                     QTest::keyClick(Body(), Qt::Key_Left);
                 ASSERT_GE(Body()->textCursor().position(), ValueStart(number));
                 ASSERT_LE(Body()->textCursor().position(), ValueEnd(number));
             }},
            {"a click on the number",
             [&] {
                 ClickAt(ValueStart(number) + 1);
                 // The click selects nothing: the number is no template text to type over.
                 EXPECT_FALSE(Body()->textCursor().hasSelection());
             }},
            {"the number selected with Shift+Right",
             [&] {
                 ClickAt(ValueStart(number));
                 for (int k = 0; k < 6 && Body()->textCursor().selectionEnd() < ValueEnd(number); ++k)
                     QTest::keyClick(Body(), Qt::Key_Right, Qt::ShiftModifier);
                 ASSERT_TRUE(Body()->textCursor().hasSelection());
             }},
        };
        const auto edits = Edits([&] { return std::pair(ValueStart(number), ValueEnd(number)); });
        for (const auto& way : ways) {
            for (const auto& [name, edit] : edits) {
                SCOPED_TRACE(std::string(way.way) + ", " + name);
                way.reach();
                m_doc->SetModifiedFlag(false);
                const Values before = AllValues(*m_doc);
                edit();
                QCoreApplication::processEvents();
                EXPECT_EQ(AllValues(*m_doc), before) << Changed(before, AllValues(*m_doc));
                EXPECT_EQ(shown(number), numberShown);
                EXPECT_FALSE(m_doc->IsModified());
            }
        }
        // A letter right after the choice goes to the row's value, never to its number.
        choose();
        QTest::keyClicks(Body(), u"K"_s);
        EXPECT_TRUE(value->EditText.startsWith(u"K"_s)) << value->EditText.toStdString();
        EXPECT_EQ(number->EditText, numbers[row.block]);
        EXPECT_EQ(shown(number), numberShown);
    }

    SaveAndReopen();
    for (const auto& [block, text] : numbers)
        EXPECT_EQ(Field(block, 0)->EditText, text) << block;
}

// Choosing in the tree the block the caret already stands in (reached by Shift+Tab from the
// next block, whose row the tree still shows) leaves the caret where it is, and the next letter
// goes there.
TEST_F(BlockKeyTarget, ChoosingTheCaretsOwnBlockInTheTreeKeepsTheCaret)
{
    CDataBlock* names = m_doc->m_DataMap.value(3, nullptr);
    CDataBlock* seat = m_doc->m_DataMap.value(4, nullptr);
    CSzerCtrl* shortName = Field(3, 1);
    ASSERT_NE(names, nullptr);
    ASSERT_NE(seat, nullptr);
    ASSERT_NE(shortName, nullptr);
    ChooseInTree(seat);
    QTest::keyClick(Body(), Qt::Key_Backtab);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_page->GetSelControl(), shortName);
    const QTextCursor before = Body()->textCursor();
    ASSERT_GT(before.position(), ValueStart(shortName));
    ASSERT_LT(before.position(), ValueEnd(shortName));

    ChooseInTree(names);
    EXPECT_EQ(SelBlock(), names);
    EXPECT_EQ(Body()->textCursor().position(), before.position());
    EXPECT_EQ(Body()->textCursor().anchor(), before.anchor());
    const QString text = shortName->EditText;
    const int offset = before.position() - ValueStart(shortName);
    QTest::keyClicks(Body(), u"K"_s);
    EXPECT_EQ(shortName->EditText, QString(text).insert(offset, u'K'));
}

namespace {

// Collects the regions the viewport paints.
class CPaintRecorder : public QObject
{
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

// A capital with a rising accent removed with Backspace: the whole glyph's place is painted again,
// the accent above the line included, so no "˝" stays drawn.
TEST_F(BlockKeyTarget, ALettersAccentIsPaintedAwayWithIt)
{
    CSzerCtrl* shortName = Field(3, 1);
    ASSERT_NE(shortName, nullptr);
    ASSERT_EQ(Body()->EffectiveZoom(), 1.0);
    // "Ű" as a dead key types it: composed text at the value's end.
    ClickAt(ValueEnd(shortName), 2);
    QInputMethodEvent composed;
    composed.setCommitString(u"Ű"_s);
    QApplication::sendEvent(Body(), &composed);
    const QString typed = shortName->EditText;
    ASSERT_TRUE(typed.endsWith(u"Ű"_s)) << typed.toStdString();
    QCoreApplication::processEvents();

    // Where "Ű" is drawn: its glyph's ink box in the viewport.
    const int at = ValueEnd(shortName) - 1;
    QTextDocument* doc = Body()->document();
    const QTextBlock block = doc->findBlock(at);
    QTextLayout* layout = block.layout();
    ASSERT_NE(layout, nullptr);
    const QPointF blockTop = doc->documentLayout()->blockBoundingRect(block).topLeft();
    QRectF ink;
    for (const QGlyphRun& run : layout->glyphRuns(at - block.position(), 1)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (int i = 0; i < glyphs.size(); ++i)
            ink |= run.rawFont().boundingRect(glyphs[i]).translated(places[i]);
    }
    ASSERT_FALSE(ink.isEmpty());
    const QPointF scroll(Body()->horizontalScrollBar()->value(), Body()->verticalScrollBar()->value());
    ink.translate(blockTop - scroll);
    const QTextLine line = layout->lineForTextPosition(at - block.position());
    const double lineTop = blockTop.y() + line.y() - scroll.y();
    // The fixture shows the fault only with an accent that rises above its line.
    ASSERT_LT(ink.top(), lineTop);

    CPaintRecorder recorder;
    Body()->viewport()->installEventFilter(&recorder);
    QTest::keyClick(Body(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    Body()->viewport()->removeEventFilter(&recorder);
    EXPECT_EQ(shortName->EditText, typed.chopped(1));
    const QRegion unpainted = QRegion(ink.toAlignedRect()) - recorder.painted;
    EXPECT_TRUE(unpainted.isEmpty()) << "not painted again: " << unpainted.boundingRect().y() << ".."
                                     << unpainted.boundingRect().bottom() << ", the line's top at " << lineTop;
}

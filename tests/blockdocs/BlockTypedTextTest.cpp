// Text typed into the fields of a page as a user types it (keys on the focused body): a value
// that looks like a marker ("]C~", "@B0001~") is stored and shown whole, in templates with hidden
// and with plain markers; Enter in a nonprofit field keeps the caret in the value. Each value
// survives a new layout of the page, a save and a reopen. The arrow keys pass hidden markers one
// visible character a key, and a value stored with CR LF shows and prints one break a line.
// Typing over a selection at a value's edge, however the caret came there, is the value's, in
// its format, stored and saved; the editor's own moves never leave the caret inside marker text.

#include "BlockFrameFixture.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockRender.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "widgets/RtfCodec.h"

#include <QFont>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>

using namespace Qt::StringLiterals;
using blockframetest::BlockFrameFixture;

namespace {

// A contract template whose root block holds one block: the root's header, the block's name, tree
// text and header, and its controls as template and as data.
QString OneBlockDocumentXml(const QString& rootHeader, const QString& name, const QString& treeText,
                            const QString& header, const QString& templates, const QString& data)
{
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.01.15" Version="3.12.21" DocType="Szerződésminta" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Minta</Name><TextOnTree>Minta</TextOnTree><Header>)"_s +
           rootHeader + uR"(</Header></Settings><Controls></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>)"_s +
           name + u"</Name><TextOnTree>"_s + treeText + u"</TextOnTree><Header>"_s + header.toHtmlEscaped() +
           u"</Header></Settings><Controls>"_s + templates +
           uR"(</Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls></Controls><Blocks><Block ID="1" TemplateID="1"><Controls>)"_s + data +
           uR"(</Controls></Block></Blocks></Block></Data>
</Document>
)"_s;
}

// A contract template of one block with three text fields; its markers hidden and protected, or
// plain text. The third field's template text may be empty.
QString FieldsXml(bool hiddenMarkers, const QString& third = u"harmadik"_s)
{
    const auto marker = [hiddenMarkers](const QString& text) {
        return hiddenMarkers ? u"{\\v\\protect "_s + text + u"}"_s : text;
    };
    const auto field = [&](int control, const QString& text) {
        return marker(QString::asprintf("@C0001%04x[", unsigned(control))) + text + marker(u"]C~"_s);
    };
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )"_s;
    const QString header = rtf + u"Első: "_s + field(0, u"elso"_s) + u"\\par Második: "_s + field(1, u"masodik"_s) +
                           u"\\par Harmadik: "_s + field(2, third) + u"\\par "_s + marker(u"@B0001~"_s) + u"}"_s;
    const QString control = uR"(<Control ID="%1" Name="Mezo%1" Length="0" Type="1" LPARAM="0"><Text>%2</Text></Control>)"_s;
    const QString controls = control.arg(0).arg(u"elso"_s) + control.arg(1).arg(u"masodik"_s) +
                             control.arg(2).arg(third);
    return OneBlockDocumentXml(rtf + marker(u"@B0000~"_s) + u"}"_s, u"Mezok"_s, u"Mezők"_s, header, controls, controls);
}

// A nonprofit form of one block with one field.
const QString kNonprofitXml = uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.02.01" Version="3.17" DocType="Nonprofit nyomtatvány" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Nyomtatvány</Name><TextOnTree>Kérelem</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 \qc\b K\'c9RELEM\b0\par\ql {\v\protect @B0000~}}</Header></Settings><Controls></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>Szervezet</Name><TextOnTree>Szervezet</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 Megjegyz\'e9s: {\v\protect @C00010000[}......{\v\protect ]C~}\par Ut\'e1na: v\'e9ge.\par {\v\protect @B0001~}}</Header></Settings><Controls><Control ID="0" Name="Megjegyzés" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls></Controls><Blocks><Block ID="1" TemplateID="1"><Controls><Control ID="0" Name="Megjegyzés" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls></Block></Blocks></Block></Data>
</Document>
)"_s;

// The value between a field's markers in the body, paragraph ends as line feeds.
QString ShownValue(CRichEditCtrlX& body, const CSzerCtrl* control)
{
    const TextRange field = body.FindControlMarkerOf(0, control);
    if (field.first < 0 || field.second - field.first < CRichEditCtrlX::kOpeningLength + CRichEditCtrlX::kClosingLength)
        return u"<no field>"_s;
    const int start = field.first + CRichEditCtrlX::kOpeningLength;
    const int end = field.second - CRichEditCtrlX::kClosingLength;
    return body.document()->toRawText().mid(start, end - start).replace(QChar::ParagraphSeparator, u'\n');
}

// How a field's value looks in the body, character by character: "b" bold, "n" regular, "!" a
// marker's format (tagged, hidden or protected) on typed text; paragraph ends are skipped.
QString ValueLook(CRichEditCtrlX& body, const CSzerCtrl* control)
{
    const TextRange field = body.FindControlMarkerOf(0, control);
    if (field.first < 0)
        return u"<no field>"_s;
    QString look;
    const QString text = body.document()->toRawText();
    const int end = field.second - CRichEditCtrlX::kClosingLength;
    for (int at = field.first + CRichEditCtrlX::kOpeningLength; at < end; ++at) {
        if (text[at] == QChar::ParagraphSeparator)
            continue;
        QTextCursor cursor(body.document());
        cursor.setPosition(at + 1); // the format of the character before the cursor
        const QTextCharFormat format = cursor.charFormat();
        if (format.boolProperty(CRichEditCtrlX::kMarkerTagProperty) || format.boolProperty(rtf::HiddenProperty) ||
            format.boolProperty(rtf::ProtectedProperty))
            look += u'!';
        else
            look += format.fontWeight() >= QFont::Bold ? u'b' : u'n';
    }
    return look;
}

class BlockTypedText : public BlockFrameFixture
{
protected:
    // A click into the middle of the first occurrence of the text on the shown page.
    void ClickInto(CBlockPageDlg& page, const QString& text)
    {
        CRichEditCtrlX* body = page.BodyCtrl();
        const int at = int(body->toPlainText().indexOf(text));
        ASSERT_GE(at, 0) << text.toStdString();
        QTextCursor cursor(body->document());
        cursor.setPosition(at + int(text.size()) / 2);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(cursor).center());
        QCoreApplication::processEvents();
    }
    CDataBlock* Block1(CBlockTreeDoc& doc) { return doc.m_DataMap.value(1, nullptr); }
    // Saves the active document and opens it again; the reopened document.
    CBlockTreeDoc* SaveAndReopen(const QString& path)
    {
        auto* doc = dynamic_cast<CBlockTreeDoc*>(ActiveBlockFrame()->View()->GetDocument());
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return nullptr;
        doc->m_strDocId = u"azonosito"_s;
        EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
        EXPECT_FALSE(doc->IsModified());
        CloseActive();
        return dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(path, {}, 12011));
    }
};

} // namespace

TEST_F(BlockTypedText, ValuesThatLookLikeMarkersAreStoredAndShownWhole)
{
    const QString first = u"@C00010002[x]C~"_s;
    const QString second = u"@B0001~ es ]C~ vege"_s;
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden markers" : "plain markers");
        const QString path = WriteDocument(hidden ? u"rejtett.vyx"_s : u"nyilt.vyx"_s, FieldsXml(hidden));
        auto* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        CBlockPageDlg* page = ActivePage();
        ASSERT_NE(page, nullptr);
        CDataBlock* block = Block1(*doc);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->Controls.size(), 3);

        // Typed into the first and the second field; the third stays as it was.
        ClickInto(*page, u"elso"_s);
        ASSERT_EQ(page->GetSelControl(), block->Controls[0]);
        QTest::keyClicks(page->BodyCtrl(), first);
        EXPECT_EQ(block->Controls[0]->EditText, first);
        ClickInto(*page, u"masodik"_s);
        ASSERT_EQ(page->GetSelControl(), block->Controls[1]);
        QTest::keyClicks(page->BodyCtrl(), second);
        EXPECT_EQ(block->Controls[1]->EditText, second);
        EXPECT_EQ(block->Controls[2]->EditText, u"harmadik"_s);

        // Laid out again: each field shows its own value whole.
        page->RepaginateAll();
        CRichEditCtrlX* body = page->BodyCtrl();
        EXPECT_EQ(ShownValue(*body, block->Controls[0]), first);
        EXPECT_EQ(ShownValue(*body, block->Controls[1]), second);
        EXPECT_EQ(ShownValue(*body, block->Controls[2]), u"harmadik"_s);
        // A click into the typed look-alike selects the field it stands in.
        ClickInto(*page, u"x]C~"_s);
        EXPECT_EQ(page->GetSelControl(), block->Controls[0]);
        EXPECT_EQ(block->Controls[0]->EditText, first);

        CBlockTreeDoc* reopened = SaveAndReopen(path);
        ASSERT_NE(reopened, nullptr);
        block = Block1(*reopened);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Controls[0]->EditText, first);
        EXPECT_EQ(block->Controls[1]->EditText, second);
        page = ActivePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls[0]), first);
        EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls[1]), second);
        EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls[2]), u"harmadik"_s);
        // The block without markers (the copy and the export): the values as typed, the
        // template's own markers gone.
        CRichEditCtrlX edit;
        ASSERT_TRUE(blockrender::PrepareTmpEdit(reopened, block, &edit, nullptr));
        const QString rendered = edit.toPlainText();
        EXPECT_TRUE(rendered.contains(u"Első: "_s + first)) << rendered.toStdString();
        EXPECT_TRUE(rendered.contains(u"Második: "_s + second)) << rendered.toStdString();
        EXPECT_TRUE(rendered.contains(u"Harmadik: harmadik\n"_s)) << rendered.toStdString();
        for (const QString& marker : {u"@C00010000["_s, u"@C00010001["_s, u"@B0000~"_s})
            EXPECT_FALSE(rendered.contains(marker)) << marker.toStdString();
        CloseActive();
    }
}

TEST_F(BlockTypedText, EnterInANonprofitFieldKeepsTheCaretInTheValue)
{
    const QString path = WriteDocument(u"alapitvany.vyx"_s, kNonprofitXml, true);
    auto* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CDataBlock* block = Block1(*doc);
    ASSERT_NE(block, nullptr);
    CSzerCtrl* field = block->Controls.value(0);
    ASSERT_NE(field, nullptr);

    ClickInto(*page, u"......"_s);
    ASSERT_EQ(page->GetSelControl(), field);
    QTest::keyClicks(page->BodyCtrl(), u"A"_s);
    QTest::keyClick(page->BodyCtrl(), Qt::Key_Return);
    QTest::keyClicks(page->BodyCtrl(), u"masodik sor"_s);
    EXPECT_EQ(field->EditText, u"A\nmasodik sor"_s);
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), field), u"A\nmasodik sor"_s);
    // The text after Enter shows in the value's own format at once, as the next layout shows it.
    EXPECT_EQ(ValueLook(*page->BodyCtrl(), field), QString(12, u'b'));
    // Enter at the value's end and more text: still in the value.
    QTest::keyClick(page->BodyCtrl(), Qt::Key_Return);
    QTest::keyClicks(page->BodyCtrl(), u"C"_s);
    EXPECT_EQ(field->EditText, u"A\nmasodik sor\nC"_s);
    // The text after the field is the template's, untouched.
    EXPECT_TRUE(page->BodyCtrl()->toPlainText().contains(u"Utána: vége."_s));

    EXPECT_EQ(ValueLook(*page->BodyCtrl(), field), QString(13, u'b'));
    page->RepaginateAll();
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), field), u"A\nmasodik sor\nC"_s);
    EXPECT_EQ(ValueLook(*page->BodyCtrl(), field), QString(13, u'b'));

    CBlockTreeDoc* reopened = SaveAndReopen(path);
    ASSERT_NE(reopened, nullptr);
    block = Block1(*reopened);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Controls.value(0)->EditText, u"A\nmasodik sor\nC"_s);
    page = ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls.value(0)), u"A\nmasodik sor\nC"_s);
}

// Where the caret takes the marker's format: at a value's first position (Home in a filled value)
// and in an empty value (between the two markers, reached by Tab). The typed text carries no
// marker's format, stays in the value, and survives a new layout, for hidden and plain markers.
TEST_F(BlockTypedText, TextTypedNextToAMarkerStaysAValue)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden markers" : "plain markers");
        const QString name = hidden ? u"elso_rejtett.vyx"_s : u"elso_nyilt.vyx"_s;
        auto* doc = Open(WriteDocument(name, FieldsXml(hidden, QString())));
        ASSERT_NE(doc, nullptr);
        CBlockPageDlg* page = ActivePage();
        ASSERT_NE(page, nullptr);
        CDataBlock* block = Block1(*doc);
        ASSERT_NE(block, nullptr);
        CRichEditCtrlX* body = page->BodyCtrl();
        ASSERT_EQ(ShownValue(*body, block->Controls[2]), QString());

        // A filled value, then text at its first position.
        ClickInto(*page, u"masodik"_s);
        ASSERT_EQ(page->GetSelControl(), block->Controls[1]);
        QTest::keyClicks(body, u"Kovacs"_s);
        QTest::keyClick(body, Qt::Key_Home);
        QTest::keyClicks(body, u"Dr. "_s);
        EXPECT_EQ(block->Controls[1]->EditText, u"Dr. Kovacs"_s);
        EXPECT_EQ(ShownValue(*body, block->Controls[1]), u"Dr. Kovacs"_s);
        EXPECT_EQ(ValueLook(*body, block->Controls[1]), QString(10, u'b'));

        // Tab to the empty value and typed into it.
        QTest::keyClick(body, Qt::Key_Tab);
        ASSERT_EQ(page->GetSelControl(), block->Controls[2]);
        QTest::keyClicks(body, u"Pecs"_s);
        EXPECT_EQ(block->Controls[2]->EditText, u"Pecs"_s);
        EXPECT_EQ(ShownValue(*body, block->Controls[2]), u"Pecs"_s);
        EXPECT_EQ(ValueLook(*body, block->Controls[2]), u"bbbb"_s);
        EXPECT_EQ(block->Controls[0]->EditText, u"elso"_s);

        // Laid out again, each value where it was; a click into the typed text selects its field.
        page->RepaginateAll();
        body = page->BodyCtrl();
        EXPECT_EQ(ShownValue(*body, block->Controls[1]), u"Dr. Kovacs"_s);
        EXPECT_EQ(ShownValue(*body, block->Controls[2]), u"Pecs"_s);
        ClickInto(*page, u"Pecs"_s);
        EXPECT_EQ(page->GetSelControl(), block->Controls[2]);
        ClickInto(*page, u"Dr. K"_s);
        EXPECT_EQ(page->GetSelControl(), block->Controls[1]);
        CloseActive();
    }
}

// ---------------------------------------------------------------------------------------------
// The page after an open and its context menu

TEST_F(BlockTypedText, AfterAnOpenThePageHasTheKeyboard)
{
    ASSERT_NE(Open(Sample(u"Minta.vyx"_s)), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->PageCount(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == page || page->isAncestorOf(focus))
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
    // Page Down typed at once turns the page.
    QTest::keyClick(focus, Qt::Key_PageDown);
    EXPECT_EQ(page->CurPage(), 1);
}

// The block tree as the sample shows it at 100 %: the rows starting with an accented capital
// ("Általános…", "Ügyvezető") hold the accent's ink, drawn in the middle of the row as the
// style draws it, inside their own row.
TEST_F(BlockTypedText, TheBlockTreeRowsHoldTheAccentsOfCapitals)
{
    auto* doc = Open(Sample(u"Minta.vyx"_s));
    ASSERT_NE(doc, nullptr);
    QTreeView* tree = doc->BlockTreeWindow();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->isVisible());
    tree->expandAll();
    QCoreApplication::processEvents();
    int rows = 0;
    for (QModelIndex index = tree->model()->index(0, 0); index.isValid(); index = tree->indexBelow(index)) {
        const QString text = index.data().toString();
        if (text.isEmpty() || !QStringLiteral("ÁÉÍÓÖŐÚÜŰ").contains(text.front()))
            continue;
        ++rows;
        QFont font = tree->font();
        if (const QVariant own = index.data(Qt::FontRole); own.canConvert<QFont>())
            font = qvariant_cast<QFont>(own).resolve(font);
        const QFontMetrics metrics(font);
        const QRect row = tree->visualRect(index);
        const int baseline = row.top() + (row.height() - metrics.height()) / 2 + metrics.ascent();
        const QRect ink = metrics.boundingRect(text.left(1)).translated(0, baseline);
        EXPECT_GE(ink.top(), row.top()) << text.toStdString() << ": row " << row.top() << "-" << row.bottom();
    }
    EXPECT_GE(rows, 2);
}

TEST_F(BlockTypedText, TheContextMenuKeepsItsNormalColours)
{
    ASSERT_NE(Open(WriteDocument(u"menu.vyx"_s, FieldsXml(true))), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    ClickInto(*page, u"elso"_s);
    QTest::keyClicks(page->BodyCtrl(), u"Kiss Anna"_s);
    CRichEditCtrlX* body = page->BodyCtrl();
    const int at = int(body->toPlainText().indexOf(u"Kiss Anna"_s));
    ASSERT_GE(at, 0);
    QTextCursor cursor(body->document());
    cursor.setPosition(at + 3);
    const std::unique_ptr<QMenu> menu = body->ContextMenuAt(body->cursorRect(cursor).center());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{u"Másol"_s, u"Kivág"_s, u"Töröl"_s, u"Beilleszt"_s}));
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The menu's own background, opaque and light, as every other menu of the program.
    const QColor background = image.pixelColor(image.width() - 4, image.height() / 2);
    EXPECT_EQ(background.alpha(), 255);
    EXPECT_GT(background.lightness(), 160) << background.name().toStdString();
    EXPECT_EQ(menu->palette().color(QPalette::Window), QApplication::palette(menu.get()).color(QPalette::Window));
}

// ---------------------------------------------------------------------------------------------
// The caret over hidden markers

namespace {

// The character at a position is hidden (a paragraph end never is).
bool Hidden(CRichEditCtrlX& body, int at)
{
    const QString text = body.document()->toRawText();
    if (at < 0 || at >= text.size() - 1 || text[at] == QChar::ParagraphSeparator)
        return false;
    QTextCursor cursor(body.document());
    cursor.setPosition(at + 1); // the format of the character before the cursor
    return cursor.charFormat().boolProperty(rtf::HiddenProperty);
}

// The characters of start..end that show (hidden marker text left out), paragraph ends as "\n".
QString VisibleText(CRichEditCtrlX& body, int start, int end)
{
    const QString text = body.document()->toRawText();
    QString visible;
    for (int at = start; at < end; ++at)
        if (!Hidden(body, at))
            visible += text[at] == QChar::ParagraphSeparator ? QChar(u'\n') : text[at];
    return visible;
}

// Neither end of the body's selection stands between two hidden characters, where nothing shows
// which side of them it is on; an empty field's value (between its two markers) excepted.
::testing::AssertionResult OnCaretStops(CRichEditCtrlX& body)
{
    const QTextCursor cursor = body.textCursor();
    for (const int at : {cursor.anchor(), cursor.position()}) {
        if (Hidden(body, at - 1) && Hidden(body, at) && body.document()->toRawText().mid(at - 1, 2) != u"[]"_s)
            return ::testing::AssertionFailure() << "an end at " << at << " inside \""
                                                 << body.document()->toRawText().mid(at - 3, 6).toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Shift+Right from just left of a field selects one visible character a key, over the hidden
// opening and closing markers and the paragraph end; Shift+Left walks back the same way.
TEST_F(BlockTypedText, ArrowsPassOneVisibleCharacterAKeyOverHiddenMarkers)
{
    ASSERT_NE(Open(WriteDocument(u"nyilak.vyx"_s, FieldsXml(true))), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CRichEditCtrlX* body = page->BodyCtrl();
    body->setFocus();
    const int start = int(body->toPlainText().indexOf(u"@C00010000["_s));
    ASSERT_GT(start, 0);
    const QString after = u"elso\nMásodik: masodik\nHarmadik"_s; // what shows from there on
    for (const int presses : {1, 4, 5, 15, 22, 24}) {
        SCOPED_TRACE(presses);
        QTextCursor cursor = body->textCursor();
        cursor.setPosition(start);
        body->setTextCursor(cursor);
        for (int k = 0; k < presses; ++k) {
            QTest::keyClick(body, Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_TRUE(OnCaretStops(*body)) << "after " << k + 1;
        }
        const QTextCursor selection = body->textCursor();
        EXPECT_EQ(VisibleText(*body, selection.selectionStart(), selection.selectionEnd()), after.left(presses));
        for (int k = 0; k < presses; ++k)
            QTest::keyClick(body, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_FALSE(body->textCursor().hasSelection());
        EXPECT_EQ(body->textCursor().position(), start);
    }
    // Without Shift each Right passes one visible character too: four from just left of the
    // field reach the end of its value "Kiss", and typing there extends the value.
    CDataBlock* block = Block1(*page->Document());
    ASSERT_NE(block, nullptr);
    ClickInto(*page, u"elso"_s);
    ASSERT_EQ(page->GetSelControl(), block->Controls[0]);
    QTest::keyClicks(body, u"Kiss"_s);
    ASSERT_EQ(block->Controls[0]->EditText, u"Kiss"_s);
    QTextCursor cursor = body->textCursor();
    cursor.setPosition(int(body->toPlainText().indexOf(u"@C00010000["_s)));
    body->setTextCursor(cursor);
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(body, Qt::Key_Right);
    QTest::keyClicks(body, u"X"_s);
    EXPECT_EQ(block->Controls[0]->EditText, u"KissX"_s);
}

// No moving key leaves the caret or the selection's anchor inside marker text, from any place of
// the page; a click on a field's edge neither.
TEST_F(BlockTypedText, NoKeyOrClickLeavesTheCaretInsideMarkerText)
{
    ASSERT_NE(Open(WriteDocument(u"billentyuk.vyx"_s, FieldsXml(true, QString()))), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CRichEditCtrlX* body = page->BodyCtrl();
    body->setFocus();
    const int length = body->document()->characterCount() - 1;
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {Qt::Key_Right, {}}, {Qt::Key_Left, {}}, {Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier}, {Qt::Key_Up, {}}, {Qt::Key_Down, Qt::ShiftModifier},
        {Qt::Key_End, {}}, {Qt::Key_Home, Qt::ShiftModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        for (int at = 0; at <= length; ++at) {
            QTextCursor cursor(body->document());
            cursor.setPosition(at);
            body->setTextCursor(cursor);
            if (!OnCaretStops(*body))
                continue; // only places a user can stand on
            QTest::keyClick(body, key, modifiers);
            ASSERT_TRUE(OnCaretStops(*body)) << "key " << key << " with " << int(modifiers) << " from " << at;
        }
    }
    // Clicks on the left and the right edge of the second field's value.
    const QString text = body->toPlainText();
    for (const int at : {int(text.indexOf(u"masodik"_s)), int(text.indexOf(u"masodik"_s)) + 7}) {
        QTextCursor cursor(body->document());
        cursor.setPosition(at);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(cursor).center());
        QCoreApplication::processEvents();
        EXPECT_TRUE(OnCaretStops(*body)) << "click at " << at;
    }
}

// ---------------------------------------------------------------------------------------------
// Line ends as other systems write them

// A value stored with CR LF and with a lone CR (as documents made elsewhere carry them) shows one
// line break for each on the page and in print, and is written back as it was read.
TEST_F(BlockTypedText, CrLfInAValueIsOneLineBreakShownPrintedAndSaved)
{
    const QString stored = u"Első sor\r\nMásodik sor\rHarmadik sor"_s;
    QString xml = kNonprofitXml;
    xml.replace(u"<Text>......</Text></Control></Controls></Block></Blocks></Block></Data>"_s,
                u"<Text>......</Text><EditText>Első sor&#13;&#10;Második sor&#13;Harmadik sor</EditText></Control>"
                u"</Controls></Block></Blocks></Block></Data>"_s);
    const QString path = WriteDocument(u"sorvegek.vyx"_s, xml, true);
    auto* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CDataBlock* block = Block1(*doc);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Controls.value(0)->EditText, stored);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls.value(0)), u"Első sor\nMásodik sor\nHarmadik sor"_s);

    // In print the lines follow each other as the template's lines do: the step from the first
    // to the second value line is the step from the last value line to the template's next line.
    const QStringList pages = PrintToPdf(u"sorvegek.pdf"_s);
    ASSERT_EQ(pages.size(), 1) << pages.join(u" | "_s).toStdString();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(m_folder.Path(u"sorvegek.pdf"_s)), QPdfDocument::Error::None);
    const QString all = pdf.getAllText(0).text();
    const auto top = [&](const QString& words) {
        const qsizetype at = all.indexOf(words);
        EXPECT_GE(at, 0) << words.toStdString() << " in " << all.toStdString();
        return at < 0 ? 0.0 : pdf.getSelectionAtIndex(0, int(at), int(words.size())).boundingRectangle().top();
    };
    const double first = top(u"Első sor"_s);
    const double second = top(u"Második sor"_s);
    const double third = top(u"Harmadik sor"_s);
    const double next = top(u"Utána"_s);
    EXPECT_GT(second, first);
    EXPECT_NEAR(second - first, next - third, 1.5);
    EXPECT_NEAR(third - second, next - third, 1.5);

    // Saved and opened again: the value as it was stored, shown the same way.
    CBlockTreeDoc* reopened = SaveAndReopen(path);
    ASSERT_NE(reopened, nullptr);
    block = Block1(*reopened);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Controls.value(0)->EditText, stored);
    page = ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls.value(0)), u"Első sor\nMásodik sor\nHarmadik sor"_s);
}

// ---------------------------------------------------------------------------------------------
// Typing at a value's edge, however the caret reached it

namespace {

// A contract template of one block whose values came from a download (filled, not the template
// texts): a value after label text, one in the middle of a sentence ending in a full stop, one at
// a line's start, and an empty one. Markers hidden and protected.
QString EdgesXml()
{
    const auto marker = [](const QString& text) { return u"{\\v\\protect "_s + text + u"}"_s; };
    const auto field = [&](int control, const QString& text) {
        return marker(QString::asprintf("@C0001%04x[", unsigned(control))) + text + marker(u"]C~"_s);
    };
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )"_s;
    const QString header = rtf + u"A társaság cégneve: "_s + field(0, u"cégnév"_s) + u"\\par A társaság rövidített cégneve: "_s +
                           field(1, u"rövid cégnév"_s) + u" (a továbbiakban: Társaság).\\par "_s + field(2, u"székhely"_s) +
                           u" székhellyel.\\par Kelt: "_s + field(3, QString()) + u"\\par "_s + marker(u"@B0001~"_s) + u"}"_s;
    const QString control = uR"(<Control ID="%1" Name="Mezo%1" Length="0" Type="1" LPARAM="0"><Text>%2</Text>%3</Control>)"_s;
    const QString templates = control.arg(0).arg(u"cégnév"_s, QString()) + control.arg(1).arg(u"rövid cégnév"_s, QString()) +
                              control.arg(2).arg(u"székhely"_s, QString()) + control.arg(3).arg(QString(), QString());
    const QString data = control.arg(0).arg(u"cégnév"_s, u"<EditText>Xlet Kereskedelmi Kft.</EditText>"_s) +
                         control.arg(1).arg(u"rövid cégnév"_s, u"<EditText>Xlet Kft.</EditText>"_s) +
                         control.arg(2).arg(u"székhely"_s, u"<EditText>Szeged</EditText>"_s) +
                         control.arg(3).arg(QString(), QString());
    return OneBlockDocumentXml(rtf + marker(u"@B0000~"_s) + u"}"_s, u"Ceg"_s, u"Cég"_s, header, templates, data);
}

// The page's text outside the values, as it shows: each field one "#", hidden text left out.
QString LabelText(CRichEditCtrlX& body)
{
    const QString text = body.document()->toRawText();
    const int length = body.document()->characterCount() - 1;
    QString labels;
    TextRange field = body.FindControlMarker(0, true);
    for (int at = 0; at < length;) {
        if (field.first >= 0 && at == field.first) {
            labels += u'#';
            at = std::max(field.second, at + 1);
            field = body.FindControlMarker(at, true);
            continue;
        }
        if (!Hidden(body, at))
            labels += text[at];
        ++at;
    }
    return labels;
}

class BlockValueEdges : public BlockTypedText
{
protected:
    void SetUp() override
    {
        BlockTypedText::SetUp();
        m_path = WriteDocument(u"szelek.vyx"_s, EdgesXml());
        m_doc = Open(m_path);
        ASSERT_NE(m_doc, nullptr);
        m_page = ActivePage();
        ASSERT_NE(m_page, nullptr);
        m_block = Block1(*m_doc);
        ASSERT_NE(m_block, nullptr);
        ASSERT_EQ(m_block->Controls.size(), 4);
        m_page->BodyCtrl()->setFocus();
    }
    CRichEditCtrlX* Body() const { return m_page->BodyCtrl(); }
    CSzerCtrl* Short() const { return m_block->Controls[1]; }
    TextRange Field(int index) const { return Body()->FindControlMarkerOf(0, m_block->Controls[index]); }
    int Caret() const { return Body()->textCursor().position(); }
    // A click on the caret's place at a position of the body, dx pixels beside it.
    void ClickAt(int position, int dx = 0)
    {
        QTextCursor cursor(Body()->document());
        cursor.setPosition(position);
        QTest::mouseClick(Body()->viewport(), Qt::LeftButton, {}, Body()->cursorRect(cursor).center() + QPoint(dx, 0));
        QCoreApplication::processEvents();
    }
    void Keys(Qt::Key key, int count, Qt::KeyboardModifiers modifiers = {})
    {
        for (int k = 0; k < count; ++k)
            QTest::keyClick(Body(), key, modifiers);
    }
    // Presses the key until the caret stands within from..to; false when 40 presses do not.
    bool KeysUntil(Qt::Key key, Qt::KeyboardModifiers modifiers, int from, int to)
    {
        for (int k = 0; k < 40 && !(Caret() >= from && Caret() <= to); ++k)
            QTest::keyClick(Body(), key, modifiers);
        return Caret() >= from && Caret() <= to;
    }
    // The short name back as downloaded, the page laid out again, nothing selected (a click on
    // the first line's label), the document unmodified.
    void Reset()
    {
        Short()->EditText = u"Xlet Kft."_s;
        m_page->RepaginateAll();
        ClickInto(*m_page, u"társaság cégneve"_s);
        m_doc->SetModifiedFlag(false);
        Body()->setFocus();
    }

    QString m_path;
    CBlockTreeDoc* m_doc = nullptr;
    CBlockPageDlg* m_page = nullptr;
    CDataBlock* m_block = nullptr;
};

} // namespace

// Every way of bringing the caret to the short name's left or right edge, a selection with the
// Shift+arrows from there over three letters (away from the edge, or back to it), then "Yz": the
// letters are replaced in the value, shown as stored, in the value's format, the document is
// modified and the label text is untouched. A selection that takes in label text is refused.
TEST_F(BlockValueEdges, TypingOverASelectionAtAValuesEdgeIsTheValuesWhicheverWayTheCaretCame)
{
    using Reach = std::function<void()>;
    const auto fieldOf = [this] { return Field(1); };
    const auto valueStart = [&] { return fieldOf().first + CRichEditCtrlX::kOpeningLength; };
    const auto valueEnd = [&] { return fieldOf().second - CRichEditCtrlX::kClosingLength; };
    const struct
    {
        const char* way;
        bool left; // the value's left edge (else its right edge)
        Reach reach;
    } ways[] = {
        {"Home in the value", true, [&] { ClickInto(*m_page, u"Xlet Kft."_s); Keys(Qt::Key_Home, 1); }},
        {"Right from the label", true,
         [&] {
             ClickInto(*m_page, u"rövidített"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Right, {}, fieldOf().first, valueStart()));
         }},
        {"Ctrl+Right from the label", true,
         [&] {
             ClickInto(*m_page, u"rövidített"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Right, Qt::ControlModifier, fieldOf().first, valueStart()));
         }},
        {"a click just left of the value", true, [&] { ClickAt(valueStart(), -2); }},
        {"a click on the label, arrows into the value, Home", true,
         [&] {
             ClickInto(*m_page, u"rövidített"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Right, {}, valueStart() + 2, valueStart() + 2));
             Keys(Qt::Key_Home, 1);
         }},
        {"End in the value", false, [&] { ClickInto(*m_page, u"Xlet Kft."_s); Keys(Qt::Key_End, 1); }},
        {"Left from the label", false,
         [&] {
             ClickInto(*m_page, u"továbbiakban"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Left, {}, valueEnd(), fieldOf().second));
         }},
        {"Ctrl+Left from the label", false,
         [&] {
             ClickInto(*m_page, u"továbbiakban"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Left, Qt::ControlModifier, valueEnd(), fieldOf().second));
         }},
        {"a click just right of the value", false, [&] { ClickAt(valueEnd(), 2); }},
        {"a click on the label, arrows into the value, End", false,
         [&] {
             ClickInto(*m_page, u"továbbiakban"_s);
             ASSERT_TRUE(KeysUntil(Qt::Key_Left, {}, valueEnd() - 2, valueEnd() - 2));
             Keys(Qt::Key_End, 1);
         }},
    };
    for (const auto& way : ways) {
        // Away from the edge with Shift, or first three letters in and back to the edge with Shift.
        for (const bool awayFromEdge : {true, false}) {
            SCOPED_TRACE(std::string(way.way) + (awayFromEdge ? ", selected away from the edge" : ", selected back to the edge"));
            Reset();
            const QString labels = LabelText(*Body());
            way.reach();
            ASSERT_TRUE(OnCaretStops(*Body()));
            const Qt::Key inwards = way.left ? Qt::Key_Right : Qt::Key_Left;
            const Qt::Key outwards = way.left ? Qt::Key_Left : Qt::Key_Right;
            if (awayFromEdge) {
                Keys(inwards, 3, Qt::ShiftModifier);
            } else {
                Keys(inwards, 3);
                Keys(outwards, 3, Qt::ShiftModifier);
            }
            const QTextCursor selection = Body()->textCursor();
            ASSERT_EQ(VisibleText(*Body(), selection.selectionStart(), selection.selectionEnd()), way.left ? u"Xle"_s : u"ft."_s);
            QTest::keyClicks(Body(), u"Yz"_s);
            const QString expected = way.left ? u"Yzt Kft."_s : u"Xlet KYz"_s;
            EXPECT_EQ(Short()->EditText, expected);
            EXPECT_EQ(ShownValue(*Body(), Short()), expected);
            EXPECT_EQ(ValueLook(*Body(), Short()), QString(expected.size(), u'b'));
            EXPECT_EQ(m_page->GetSelControl(), Short());
            EXPECT_TRUE(m_doc->IsModified());
            EXPECT_EQ(LabelText(*Body()), labels);
        }
    }

    // The whole value over its hidden edges, from either end: what is typed is the value.
    for (const bool fromEnd : {true, false}) {
        SCOPED_TRACE(fromEnd ? "End, Shift+Left over the value" : "Home, Shift+Right over the value");
        Reset();
        ClickInto(*m_page, u"Xlet Kft."_s);
        Keys(fromEnd ? Qt::Key_End : Qt::Key_Home, 1);
        Keys(fromEnd ? Qt::Key_Left : Qt::Key_Right, 9, Qt::ShiftModifier);
        QTest::keyClicks(Body(), u"Z"_s);
        QTest::keyClicks(Body(), u"ab"_s);
        EXPECT_EQ(Short()->EditText, u"Zab"_s);
        EXPECT_EQ(ShownValue(*Body(), Short()), u"Zab"_s);
        EXPECT_EQ(ValueLook(*Body(), Short()), u"bbb"_s);
    }

    // Deleted over its hidden edges: the template text comes back as the layout shows it, and
    // typing replaces it.
    for (const bool fromEnd : {true, false}) {
        SCOPED_TRACE(fromEnd ? "End, Shift+Left over the value, Delete" : "Home, Shift+Right over the value, Delete");
        Reset();
        ClickInto(*m_page, u"Xlet Kft."_s);
        Keys(fromEnd ? Qt::Key_End : Qt::Key_Home, 1);
        Keys(fromEnd ? Qt::Key_Left : Qt::Key_Right, 9, Qt::ShiftModifier);
        QTest::keyClick(Body(), Qt::Key_Delete);
        EXPECT_EQ(Short()->EditText, u"rövid cégnév"_s);
        EXPECT_EQ(ShownValue(*Body(), Short()), u"rövid cégnév"_s);
        EXPECT_EQ(ValueLook(*Body(), Short()), QString(12, u'n'));
        QTest::keyClicks(Body(), u"Pecs"_s);
        EXPECT_EQ(Short()->EditText, u"Pecs"_s);
        EXPECT_EQ(ValueLook(*Body(), Short()), u"bbbb"_s);
    }

    // A selection that takes in label text beside the value is refused, on either side.
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "a blank of the label and two letters" : "two letters and the blank after");
        Reset();
        const QString labels = LabelText(*Body());
        ClickInto(*m_page, u"Xlet Kft."_s);
        Keys(left ? Qt::Key_Home : Qt::Key_End, 1);
        Keys(left ? Qt::Key_Left : Qt::Key_Right, 1);
        Keys(left ? Qt::Key_Right : Qt::Key_Left, 3, Qt::ShiftModifier);
        QTest::keyClicks(Body(), u"Q"_s);
        QTest::keyClick(Body(), Qt::Key_Delete);
        EXPECT_EQ(Short()->EditText, u"Xlet Kft."_s);
        EXPECT_EQ(ShownValue(*Body(), Short()), u"Xlet Kft."_s);
        EXPECT_EQ(LabelText(*Body()), labels);
        EXPECT_FALSE(m_doc->IsModified());
    }
}


// A value typed after the caret walked into it from the label (no field selected by a click):
// the key selects the value's field, the document is modified, composed text and Enter-free
// typing alike take the value's format, and the save keeps what the page shows.
TEST_F(BlockValueEdges, AValueTypedAfterWalkingInFromTheLabelIsStoredSavedAndReopened)
{
    const auto valueStart = [this] { return Field(1).first + CRichEditCtrlX::kOpeningLength; };
    ClickInto(*m_page, u"rövidített"_s);
    ASSERT_EQ(m_page->GetSelControl(), nullptr);
    ASSERT_TRUE(KeysUntil(Qt::Key_Right, {}, valueStart() + 2, valueStart() + 2));
    Keys(Qt::Key_Home, 1);
    QTest::keyClicks(Body(), u"W"_s);
    EXPECT_EQ(m_page->GetSelControl(), Short());
    EXPECT_EQ(Short()->EditText, u"WXlet Kft."_s);
    EXPECT_TRUE(m_doc->IsModified());

    // Composed text at the label side of the value's start, after a click on the label again.
    ClickInto(*m_page, u"rövidített"_s);
    ASSERT_EQ(m_page->GetSelControl(), nullptr);
    m_doc->SetModifiedFlag(false);
    ASSERT_TRUE(KeysUntil(Qt::Key_Right, {}, Field(1).first, Field(1).first));
    QInputMethodEvent composed;
    composed.setCommitString(u"É"_s);
    QApplication::sendEvent(Body(), &composed);
    EXPECT_EQ(m_page->GetSelControl(), Short());
    EXPECT_EQ(Short()->EditText, u"ÉWXlet Kft."_s);
    EXPECT_EQ(ValueLook(*Body(), Short()), QString(11, u'b'));
    EXPECT_TRUE(m_doc->IsModified());
    // And over the whole value selected back to its start.
    Keys(Qt::Key_End, 1);
    Keys(Qt::Key_Left, 11, Qt::ShiftModifier);
    QInputMethodEvent over;
    over.setCommitString(u"Ő"_s);
    QApplication::sendEvent(Body(), &over);
    QTest::keyClicks(Body(), u"rs"_s);
    EXPECT_EQ(Short()->EditText, u"Őrs"_s);
    EXPECT_EQ(ShownValue(*Body(), Short()), u"Őrs"_s);
    EXPECT_EQ(ValueLook(*Body(), Short()), u"bbb"_s);

    CBlockTreeDoc* reopened = SaveAndReopen(m_path);
    ASSERT_NE(reopened, nullptr);
    CDataBlock* block = Block1(*reopened);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Controls.value(1)->EditText, u"Őrs"_s);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownValue(*page->BodyCtrl(), block->Controls.value(1)), u"Őrs"_s);
    EXPECT_EQ(ValueLook(*page->BodyCtrl(), block->Controls.value(1)), u"bbb"_s);
}

// The editor's own moves that end inside hidden marker text by themselves end on a visible stop:
// word moves over a value that ends in a full stop or past a closing marker, Up and Down onto a
// line that begins with a marker, clicks on a marker's place.
TEST_F(BlockValueEdges, TheEditorsOwnMovesEndOnAVisibleStop)
{
    const TextRange shortName = Field(1);
    const TextRange seat = Field(2);
    const int shortEnd = shortName.second - CRichEditCtrlX::kClosingLength;
    const int seatStart = seat.first + CRichEditCtrlX::kOpeningLength;
    const int lastLine = int(Body()->toPlainText().indexOf(u"Kelt"_s));
    const struct
    {
        const char* move;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {
        {"Ctrl+Right from \"Kft\" over its full stop and the closing marker", shortEnd - 1, Qt::Key_Right, Qt::ControlModifier},
        {"Ctrl+Shift+Right from \"Kft\" over its full stop and the closing marker", shortEnd - 1, Qt::Key_Right,
         Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Left from the label over the closing marker", shortName.second + 1, Qt::Key_Left, Qt::ControlModifier},
        {"Ctrl+Left from the label after a value at a line's start", seat.second + 1, Qt::Key_Left, Qt::ControlModifier},
        {"Down onto a line that begins with a marker", shortName.first - 20, Qt::Key_Down, {}},
        {"Up onto a line that begins with a marker", lastLine, Qt::Key_Up, {}},
        {"Up from the value at a line's start", seatStart, Qt::Key_Up, {}},
        {"Shift+Down from the value at a line's start", seatStart, Qt::Key_Down, Qt::ShiftModifier},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.move);
        QTextCursor cursor(Body()->document());
        cursor.setPosition(move.from);
        Body()->setTextCursor(cursor);
        ASSERT_TRUE(OnCaretStops(*Body()));
        QTest::keyClick(Body(), move.key, move.modifiers);
        EXPECT_TRUE(OnCaretStops(*Body())) << "from " << move.from << " to " << Caret();
        EXPECT_NE(Caret(), move.from);
    }
    for (int index = 0; index < 4; ++index) {
        const TextRange field = Field(index);
        for (const int at : {field.first, field.first + 5, field.second - 1, field.second}) {
            SCOPED_TRACE("a click on the marker's place at " + std::to_string(at));
            ClickAt(at);
            EXPECT_TRUE(OnCaretStops(*Body())) << Caret();
        }
    }
}

// Enter in a nonprofit value selected back to its start replaces it with a paragraph in the
// value's format, as typing there does.
TEST_F(BlockTypedText, EnterOverAValueSelectedToItsStartKeepsTheValuesFormat)
{
    auto* doc = Open(WriteDocument(u"alapitvany_enter.vyx"_s, kNonprofitXml, true));
    ASSERT_NE(doc, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CSzerCtrl* field = Block1(*doc)->Controls.value(0);
    ASSERT_NE(field, nullptr);
    CRichEditCtrlX* body = page->BodyCtrl();
    ClickInto(*page, u"......"_s);
    QTest::keyClicks(body, u"Abc"_s);
    QTest::keyClick(body, Qt::Key_End);
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(body, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(body, Qt::Key_Return);
    QTest::keyClicks(body, u"de"_s);
    EXPECT_EQ(field->EditText, u"\nde"_s);
    EXPECT_EQ(ShownValue(*body, field), u"\nde"_s);
    EXPECT_EQ(ValueLook(*body, field), u"bb"_s);
}

// A value the page writes into an empty field (a paste) shows in the value's format, never in
// that of the marker before it.
TEST_F(BlockValueEdges, AValuePastedIntoAnEmptyFieldShows)
{
    CSzerCtrl* date = m_block->Controls[3];
    const int valueStart = Field(3).first + CRichEditCtrlX::kOpeningLength;
    ASSERT_EQ(ShownValue(*Body(), date), QString());
    ClickAt(valueStart);
    ASSERT_EQ(m_page->GetSelControl(), date);
    QGuiApplication::clipboard()->setText(u"2024. május 1."_s);
    QTest::keyClick(Body(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(date->EditText, u"2024. május 1."_s);
    EXPECT_EQ(ShownValue(*Body(), date), u"2024. május 1."_s);
    EXPECT_EQ(ValueLook(*Body(), date), QString(14, u'b'));
    EXPECT_TRUE(m_doc->IsModified());
}

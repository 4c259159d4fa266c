// A block taller than the text area: its page counts as several sheets. On the screen the page is
// as many text-area heights tall, nothing clipped, the footnotes and the page number at the foot
// of its last sheet; in print the body comes in slices cut at line boundaries; the print
// dialog's range and the page numbers count sheets.

#include "BlockFrameFixture.h"

#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "core/HungarianChars.h"
#include "pages/PageDialogs.h"
#include "widgets/CHistoryCombo.h"
#include "widgets/RtfCodec.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;
using blockframetest::BlockFrameFixture;

namespace {

constexpr int kLongLines = 125;

QString LongLine(int n)
{
    return QString::asprintf("Sor %03d. A hosszú blokk egy sora.", n);
}

// A contract template whose root block (the paragraphs given; by default kLongLines one-line
// paragraphs) runs over several text areas, with a footnote on its last paragraph, followed by one
// short block.
QString LongBlockXml(const QStringList& paragraphs = {})
{
    QStringList lines = paragraphs;
    if (lines.isEmpty())
        for (int n = 1; n <= kLongLines; ++n)
            lines << LongLine(n);
    QString body;
    for (qsizetype n = 0; n < lines.size(); ++n)
        body += lines[n] + (n + 1 == lines.size() ? u"{\\super 1\\nosupersub}\\par "_s : u"\\par "_s);
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )"_s;
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.01.15" Version="3.12.21" DocType="Szerződésminta" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Hosszu</Name><TextOnTree>Hosszú blokk</TextOnTree><Header>)"_s +
           rtf + body + uR"({\v\protect @B0000~}}</Header><Footer>)"_s + rtf +
           uR"({\super 1\nosupersub} Lábjegyzet a hosszú blokkhoz.\par {\v\protect @B0000~}}</Footer></Settings><Controls></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>Zaradek</Name><TextOnTree>Záradék</TextOnTree><Header>)"_s +
           rtf + uR"(Záradék: a szerződés vége.\par {\v\protect @B0001~}}</Header></Settings><Controls></Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls></Controls><Blocks><Block ID="1" TemplateID="1"><Controls></Controls></Block></Blocks></Block></Data>
</Document>
)"_s;
}

// The PDF's text may space a line's letters apart: blanks are not compared.
QString Compact(QString text)
{
    return text.remove(u' ');
}

// The body paragraphs of the page window's records as the page shows them (markers out), compacted;
// only those with words enough not to occur inside another by chance.
QStringList RecordParagraphs(const IBlockPageWindow& page)
{
    QStringList paragraphs;
    for (int i = 0; i < page.PageCount(); ++i) {
        QTextDocument document;
        CRtfReader::Read(WideToLatin2(page.PageAt(i)->m_strBody), document);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QString text;
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (!it.fragment().charFormat().boolProperty(rtf::HiddenProperty))
                    text += it.fragment().text();
            text = Compact(text.simplified());
            if (std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); }) >= 20)
                paragraphs << text;
        }
    }
    return paragraphs;
}

// The printed body text of every sheet joined as one text: each sheet's own number (its last
// word) taken off, blanks left out.
QString JoinedSheets(const QStringList& pages)
{
    QString joined;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QString text = pages[i];
        const QString number = u' ' + QString::number(i + 1);
        if (text.endsWith(number))
            text.chop(number.size());
        joined += Compact(text);
    }
    return joined;
}

// The numbers of "5.k." paragraphs in the order they stand in the text.
std::vector<int> ParagraphNumbers(const QString& text)
{
    std::vector<int> numbers;
    static const QRegularExpression paragraph(u"\\b5\\.(\\d+)\\. A tagok"_s);
    for (auto it = paragraph.globalMatch(text); it.hasNext();)
        numbers.push_back(it.next().captured(1).toInt());
    return numbers;
}

} // namespace

class BlockSheets : public BlockFrameFixture
{
};

TEST_F(BlockSheets, TheSamplePrintsEveryParagraphOfItsLongBlockOnceInOrder)
{
    ASSERT_NE(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    const QStringList pages = PrintToPdf(u"minta.pdf"_s);
    EXPECT_EQ(pages.size(), BlockSheetTotal(*page)) << pages.join(u" | "_s).toStdString();
    EXPECT_GT(BlockSheetTotal(*page), page->PageCount()); // the long block runs over
    std::vector<int> expected;
    for (int n = 1; n <= 34; ++n)
        expected.push_back(n);
    EXPECT_EQ(ParagraphNumbers(pages.join(u' ')), expected) << pages.join(u" | "_s).toStdString();
    // Each printed page starts where the one before ended: no paragraph is cut in two, lost
    // in part or said twice. The sheets' texts joined hold each paragraph whole, as often as
    // the pages do.
    for (const QString& text : pages)
        EXPECT_FALSE(text.isEmpty());
    const QString printed = JoinedSheets(pages);
    const QStringList paragraphs = RecordParagraphs(*page);
    ASSERT_GT(paragraphs.size(), 34);
    const QString shown = paragraphs.join(QString());
    for (const QString& paragraph : paragraphs)
        EXPECT_EQ(printed.count(paragraph), shown.count(paragraph)) << paragraph.toStdString();
}

TEST_F(BlockSheets, ALongBlockRunsOverThreeSheetsOnTheScreen)
{
    ASSERT_NE(Open(WriteDocument(u"hosszu.vyx"_s, LongBlockXml())), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->PageCount(), 2);
    EXPECT_EQ(page->PageAt(0)->m_nSheets, 3);
    EXPECT_EQ(page->PageAt(0)->m_nPageNumber, 1);
    EXPECT_EQ(page->PageAt(1)->m_nSheets, 1);
    EXPECT_EQ(page->PageAt(1)->m_nPageNumber, 4);

    // Three text areas tall; the body holds every line and is not clipped.
    const int textHeight = page->m_rcTextZoomed.height();
    EXPECT_GE(page->height(), 3 * textHeight);
    CRichEditCtrlX* body = page->BodyCtrl();
    body->RequestResize();
    EXPECT_GE(body->height(), body->m_nRequestedHeight);
    EXPECT_TRUE(body->toPlainText().contains(LongLine(1)));
    EXPECT_TRUE(body->toPlainText().contains(LongLine(kLongLines)));
    // The footnotes and the page number at the foot of the last sheet, below the body.
    const QRect footnotes = page->m_Footnotes->geometry();
    EXPECT_TRUE(page->m_Footnotes->isVisible());
    EXPECT_TRUE(page->m_Footnotes->toPlainText().contains(u"Lábjegyzet a hosszú blokkhoz."_s));
    EXPECT_NEAR(footnotes.bottom() + 1, page->m_rcTextZoomed.bottom() + 1 + 2 * textHeight, 2);
    EXPECT_LE(body->geometry().bottom(), footnotes.top());
    EXPECT_EQ(page->m_PageNumber->toPlainText().trimmed(), u"3"_s);
    EXPECT_GE(page->m_PageNumber->y(), footnotes.bottom());
    EXPECT_LE(page->m_PageNumber->geometry().bottom(), page->height());

    // The view scrolls through the page: Page Down on the body moves down before it turns.
    auto* view = ActiveBlockFrame()->View();
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    body->setFocus();
    QTest::keyClick(body, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(page->CurPage(), 0);
    for (int k = 0; k < 20 && page->CurPage() == 0; ++k)
        QTest::keyClick(page->BodyCtrl(), Qt::Key_PageDown);
    ASSERT_EQ(page->CurPage(), 1);
    QCoreApplication::processEvents();
    // The next page is one sheet again, numbered after the three.
    EXPECT_LT(page->height(), 2 * textHeight);
    EXPECT_EQ(page->m_PageNumber->toPlainText().trimmed(), u"4"_s);
    EXPECT_TRUE(view->CaptionText().startsWith(u"4. oldal"_s)) << view->CaptionText().toStdString();
}

TEST_F(BlockSheets, ALongBlockPrintsInSlicesNumberedBySheets)
{
    ASSERT_NE(Open(WriteDocument(u"hosszu.vyx"_s, LongBlockXml())), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    const QStringList pages = PrintToPdf(u"hosszu.pdf"_s);
    ASSERT_EQ(pages.size(), 4) << pages.join(u" | "_s).toStdString();
    // Every line once, in order, over the first three sheets; each sheet's own number last.
    const auto compact = Compact;
    const QString all = compact(pages.join(u' '));
    int last = -1;
    for (int n = 1; n <= kLongLines; ++n) {
        const QString line = compact(LongLine(n));
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
        const int at = int(all.indexOf(line));
        EXPECT_GT(at, last) << line.toStdString();
        last = at;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pages[i].endsWith(u' ' + QString::number(i + 1))) << i << ": " << pages[i].right(60).toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(compact(pages[i]).startsWith(u"Sor"_s)) << pages[i].left(40).toStdString();
    // The first sheet ends with a whole line and the next begins with the line after it.
    for (int i = 0; i + 1 < 3; ++i) {
        static const QRegularExpression number(u"Sor(\\d{3})\\."_s);
        const auto first = number.globalMatch(compact(pages[i + 1])).next();
        QRegularExpressionMatch lastOfSheet;
        for (auto it = number.globalMatch(compact(pages[i])); it.hasNext();)
            lastOfSheet = it.next();
        EXPECT_EQ(first.captured(1).toInt(), lastOfSheet.captured(1).toInt() + 1) << i;
    }
    // The footnote only under the last slice; the short block on the fourth sheet.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pages[i].contains(u"Lábjegyzet a hosszú blokkhoz."_s), i == 2) << i;
    EXPECT_TRUE(compact(pages[3]).startsWith(u"Záradék"_s)) << pages[3].toStdString();

    // The dialog's range counts sheets: 2-3 prints the middle and the last slice.
    const QStringList range = PrintToPdf(u"tartomany.pdf"_s, u"2-3"_s);
    ASSERT_EQ(range.size(), 2) << range.join(u" | "_s).toStdString();
    EXPECT_EQ(compact(range[0]), compact(pages[1]));
    EXPECT_EQ(compact(range[1]), compact(pages[2]));
}

// Paragraphs of several lines each: the sheets begin inside paragraphs, and every line is printed
// once, in order (the words are numbered: a line said twice or lost shows).
TEST_F(BlockSheets, ALongBlockOfWrappedParagraphsPrintsEachLineOnce)
{
    constexpr int kParagraphs = 30;
    constexpr int kWords = 60; // about four lines
    QStringList paragraphs;
    for (int p = 0; p < kParagraphs; ++p) {
        QStringList words;
        for (int w = 1; w <= kWords; ++w)
            words << QString::asprintf("w%04d", p * kWords + w);
        paragraphs << words.join(u' ');
    }
    ASSERT_NE(Open(WriteDocument(u"bekezdesek.vyx"_s, LongBlockXml(paragraphs))), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    const int sheets = page->PageAt(0)->m_nSheets;
    ASSERT_GE(sheets, 2);
    const QStringList pages = PrintToPdf(u"bekezdesek.pdf"_s);
    ASSERT_EQ(pages.size(), BlockSheetTotal(*page)) << pages.join(u" | "_s).toStdString();
    const QString all = Compact(pages.join(QString()));
    qsizetype last = -1;
    for (int n = 1; n <= kParagraphs * kWords; ++n) {
        const QString word = QString::asprintf("w%04d", n);
        EXPECT_EQ(all.count(word), 1) << word.toStdString();
        const qsizetype at = all.indexOf(word);
        EXPECT_GT(at, last) << word.toStdString();
        last = at;
    }
    // The fixture sees the fault only where a sheet begins inside a paragraph.
    static const QRegularExpression word(u"w(\\d{4})"_s);
    int inside = 0;
    for (int i = 1; i < sheets; ++i) {
        const QRegularExpressionMatch first = word.match(Compact(pages[i]));
        ASSERT_TRUE(first.hasMatch()) << i;
        if ((first.captured(1).toInt() - 1) % kWords != 0)
            ++inside;
    }
    EXPECT_GT(inside, 0);
}

// Find on a page of several sheets as a user finds: Ctrl+F, the text typed into the dialog,
// "Következő" down and up. Each hit is selected and the view brings it into its visible area.
TEST_F(BlockSheets, FindBringsItsHitIntoViewOnATallPage)
{
    ASSERT_NE(Open(WriteDocument(u"hosszu.vyx"_s, LongBlockXml())), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    auto* view = ActiveBlockFrame()->View();
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(page->PageAt(0)->m_nSheets, 3);
    ASSERT_TRUE(m_frame->OnCmdMsg(57636));
    auto* dialog = page->findChild<CFindDlg*>();
    ASSERT_NE(dialog, nullptr);
    auto* up = dialog->findChild<QCheckBox*>(u"11043"_s);
    auto* next = dialog->findChild<QPushButton*>(u"11047"_s);
    ASSERT_TRUE(up && next && dialog->TextCombo()->lineEdit());
    QScrollBar* bar = view->verticalScrollBar();
    const struct
    {
        QString text;
        bool up;
        int line; // the line whose start is found
    } steps[] = {
        {u"Sor 110."_s, false, 110}, // far down the third sheet
        {u"Sor 060."_s, true, 60},   // back up into the second
        {u"Sor 10"_s, false, 100},   // on from there
    };
    int centred = 0; // hits brought into the middle of the view
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        QLineEdit* edit = dialog->TextCombo()->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, step.text);
        if (up->isChecked() != step.up)
            QTest::mouseClick(up, Qt::LeftButton, {}, QPoint(4, up->height() / 2));
        ASSERT_EQ(up->isChecked(), step.up);
        const int before = bar->value();
        QTest::mouseClick(next, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_services.MessageBoxes().empty());
        CRichEditCtrlX* body = page->BodyCtrl();
        const QTextCursor hit = body->textCursor();
        ASSERT_EQ(hit.selectedText(), step.text);
        EXPECT_TRUE(body->toPlainText().mid(hit.selectionStart()).startsWith(LongLine(step.line)));
        QTextCursor from(body->document()), to(body->document());
        from.setPosition(hit.selectionStart());
        to.setPosition(hit.selectionEnd());
        QRect rect = body->cursorRect(from).united(body->cursorRect(to));
        rect.moveTopLeft(body->viewport()->mapTo(view->viewport(), rect.topLeft()));
        EXPECT_TRUE(view->viewport()->rect().contains(rect))
            << "hit at " << rect.y() << ", visible height " << view->viewport()->height();
        EXPECT_GT(bar->value(), 0) << "the hit lies below the page's first screen";
        // A hit out of sight comes into the middle of the view, as far as the view scrolls.
        if (bar->value() != before && bar->value() < bar->maximum()) {
            EXPECT_NEAR(rect.center().y(), view->viewport()->height() / 2, rect.height() / 2 + 2);
            ++centred;
        }
    }
    EXPECT_GT(centred, 0);
}

// Pictures to look at (QUILLON_SHOTS names their folder): the long block's page on the screen,
// scrolled to its top and to its foot, a find on it, and its printed sheets.
TEST_F(BlockSheets, PicturesOfALongBlock)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS names no folder";
    ASSERT_NE(Open(WriteDocument(u"hosszu.vyx"_s, LongBlockXml())), nullptr);
    const auto settle = [] {
        for (int k = 0; k < 20; ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(10);
        }
    };
    settle();
    m_frame->grab().save(shots + u"/long_top.png"_s);
    auto* view = ActiveBlockFrame()->View();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    settle();
    m_frame->grab().save(shots + u"/long_foot.png"_s);
    // A find for a line on the last sheet: the view shows the hit.
    m_frame->OnCmdMsg(57636);
    if (auto* dialog = ActivePage() ? ActivePage()->findChild<CFindDlg*>() : nullptr) {
        dialog->TextCombo()->setEditText(u"Sor 110."_s);
        dialog->OnFindNext();
        settle();
        m_frame->grab().save(shots + u"/long_find.png"_s);
        dialog->reject();
        settle();
    }
    const auto render = [&](const QString& name, const QString& prefix) {
        PrintToPdf(name);
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(m_folder.Path(name)), QPdfDocument::Error::None);
        for (int i = 0; i < pdf.pageCount(); ++i)
            pdf.render(i, QSize(827, 1169)).save(shots + u"/%1_%2.png"_s.arg(prefix).arg(i + 1));
    };
    render(u"hosszu.pdf"_s, u"long_pdf"_s);
    m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011);
    settle();
    m_frame->grab().save(shots + u"/minta_frame.png"_s);
    if (CBlockPageDlg* sample = ActivePage(); sample && sample->Document() && sample->Document()->BlockTreeWindow())
        sample->Document()->BlockTreeWindow()->grab().save(shots + u"/minta_tree.png"_s); // its rows at 100 %
    render(u"minta.pdf"_s, u"minta_pdf"_s);
}

namespace {

// A nonprofit form whose first block holds one field "Megjegyzés" filled with the lines, followed
// by one short block.
QString TallValueXml(int lines)
{
    QStringList value;
    for (int n = 1; n <= lines; ++n)
        value << QString::asprintf("Megjegyzes %03d. sora", n);
    const QString rtf = uR"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 )"_s;
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.02.01" Version="3.17" DocType="Nonprofit nyomtatvány" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Nyomtatvany</Name><TextOnTree>Kérelem</TextOnTree><Header>)"_s +
           rtf + uR"(Megjegyz\'e9s: {\v\protect @C00000000[}......{\v\protect ]C~}\par {\v\protect @B0000~}}</Header></Settings><Controls><Control ID="0" Name="Megjegyzés" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>Zaradek</Name><TextOnTree>Záradék</TextOnTree><Header>)"_s +
           rtf + uR"(Z\'e1rad\'e9k: a k\'e9relem v\'e9ge.\par {\v\protect @B0001~}}</Header></Settings><Controls></Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls><Control ID="0" Name="Megjegyzés" Length="0" Type="1" LPARAM="0"><Text>......</Text><EditText>)"_s +
           value.join(u"&#10;"_s) + uR"(</EditText></Control></Controls><Blocks><Block ID="1" TemplateID="1"><Controls></Controls></Block></Blocks></Block></Data>
</Document>
)"_s;
}

} // namespace

// A field whose value runs over several sheets: every sheet of its page holds some of its lines
// (none only its number), on the screen and in print, and the next block's page number follows
// the last of them. The value once runs on past a sheet and once ends exactly at a sheet's foot,
// where the block's last paragraph (its hidden marker alone) would be left on a sheet by itself.
TEST_F(BlockSheets, ATallValueLeavesNoSheetWithOnlyItsNumber)
{
    // The value lines a sheet holds, as the first sheet of a 200-line value shows them.
    int perSheet = 0;
    {
        ASSERT_NE(Open(WriteDocument(u"megjegyzes.vyx"_s, TallValueXml(200), true)), nullptr);
        const QStringList pages = PrintToPdf(u"megjegyzes.pdf"_s);
        ASSERT_GE(pages.size(), 2);
        perSheet = int(Compact(pages[0]).count(u"sora"_s));
        ASSERT_GT(perSheet, 10);
        CloseActive();
    }
    for (const int lines : {200, 3 * perSheet}) {
        SCOPED_TRACE(lines);
        ASSERT_NE(Open(WriteDocument(u"megjegyzes%1.vyx"_s.arg(lines), TallValueXml(lines), true)), nullptr);
        CBlockPageDlg* page = ActivePage();
        ASSERT_NE(page, nullptr);
        QCoreApplication::processEvents();
        ASSERT_EQ(page->PageCount(), 2);
        const int sheets = page->PageAt(0)->m_nSheets;
        EXPECT_EQ(sheets, (lines + perSheet - 1) / perSheet);
        EXPECT_EQ(page->PageAt(1)->m_nPageNumber, sheets + 1);
        const QStringList pages = PrintToPdf(u"megjegyzes%1.pdf"_s.arg(lines));
        ASSERT_EQ(pages.size(), sheets + 1) << pages.join(u" | "_s).toStdString();
        for (int i = 0; i < sheets; ++i) {
            // The sheet's number last; before it, lines of the value.
            const QString number = QString::number(i + 1);
            EXPECT_TRUE(pages[i].endsWith(number)) << i << ": " << pages[i].right(40).toStdString();
            EXPECT_TRUE(Compact(pages[i]).contains(u"sora"_s)) << i << ": " << pages[i].toStdString();
        }
        EXPECT_TRUE(Compact(pages[sheets - 1]).contains(Compact(QString::asprintf("Megjegyzes %03d. sora", lines))));
        EXPECT_TRUE(Compact(pages[sheets]).startsWith(u"Záradék"_s)) << pages[sheets].toStdString();
        EXPECT_TRUE(pages[sheets].endsWith(QString::number(sheets + 1))) << pages[sheets].toStdString();
        CloseActive();
    }
}

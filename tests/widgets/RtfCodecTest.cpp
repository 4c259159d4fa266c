// The RTF reader and writer, and the rich-edit base that streams through them: Hungarian letters
// through Windows-1250, \uN, formats and paragraphs, fields, skipped destinations, deep nesting,
// truncated input, write-then-read equality; the base dialogs' Esc handling.

#include "widgets/CBaseDialogEx.h"
#include "widgets/CBaseRichEditCtrl.h"
#include "widgets/RtfCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// A canonical text of the document: each block with its paragraph format, each fragment with the
// character properties the codec carries.
QString DumpDocument(const QTextDocument& doc)
{
    // The dump turns two documents into text that can be compared in one step and read where they
    // differ. Qt joins neighbouring characters with equal formats into one fragment, so a format
    // lost or split by the codec changes the dump even where the plain text agrees.
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // The alignment is masked to its horizontal bits, so a vertical flag makes no difference.
        // The line height goes with its type because 150 means different things as a percentage
        // and as a fixed height.
        out += QStringLiteral("[P a%1 l%2 r%3 f%4 lh%5/%6 list%7 tabs")
                   .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask))
                   .arg(bf.leftMargin())
                   .arg(bf.rightMargin())
                   .arg(bf.textIndent())
                   .arg(bf.lineHeight())
                   .arg(bf.lineHeightType())
                   .arg(b.textList() != nullptr ? 1 : 0);
        for (const QTextOption::Tab& t : bf.tabPositions())
            out += QStringLiteral(" %1:%2").arg(t.position).arg(int(t.type));
        out += QStringLiteral("]");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            const QStringList fam = cf.fontFamilies().toStringList();
            out += QStringLiteral("{%1|%2|%3|%4|%5|b%6i%7u%8v%9")
                       .arg(f.text(), fam.join(u','), QString::number(cf.fontPointSize()),
                            cf.hasProperty(QTextFormat::ForegroundBrush) ? cf.foreground().color().name() : QString(),
                            cf.hasProperty(QTextFormat::BackgroundBrush) ? cf.background().color().name() : QString())
                       .arg(cf.fontWeight() >= QFont::Bold)
                       .arg(cf.fontItalic())
                       .arg(cf.fontUnderline())
                       .arg(int(cf.verticalAlignment()));
            out += QStringLiteral("|p%1h%2|%3}")
                       .arg(cf.boolProperty(rtf::ProtectedProperty))
                       .arg(cf.boolProperty(rtf::HiddenProperty))
                       .arg(cf.isAnchor() ? cf.anchorHref() : QString());
        }
        out += QLatin1Char('\n');
    }
    return out;
}

// The block texts joined by "\n"; line separators stay U+2028.
QString BlockTexts(const QTextDocument& doc)
{
    // toPlainText would turn a line separator into a newline as well, and a \line read as a \par
    // would go unnoticed.
    QStringList parts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        parts << b.text();
    return parts.join(u'\n');
}

QString ReadText(const QByteArray& rtf)
{
    // The check is EXPECT because the fatal ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failed read the caller still gets whatever
    // text the document holds.
    QTextDocument doc;
    EXPECT_TRUE(CRtfReader::Read(rtf, doc));
    return BlockTexts(doc);
}

// The third paragraph, the bullet, has no \pard before it, so it starts with the indents and tab
// stops of the second; the \pard of the fourth resets them and ends the bullet. One test cuts the
// sample at the first "\i0\par", so that sequence has to stay at the end of the first paragraph.
const QByteArray kRtfSample =
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}{\\f1\\froman Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "{\\*\\generator Msftedit 5.41;}{\\info{\\title Nem l\\'e1tszik}}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\f0\\fs24 \\b F\\'f5c\\'edm\\b0  \\i d\\'f6nt\\'e9s\\i0\\par\r\n"
    "\\pard\\li720\\ri360\\fi-360\\tx1440\\tqr\\tx4320\\sl360\\slmult1\\f1\\fs20\\cf1 piros\\cf0 \\tab "
    "\\ul al\\'e1h\\ulnone\\line x\\super 2\\nosupersub  H\\sub 2\\nosupersub O\\par\r\n"
    "{\\pntext\\f0\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li720 "
    "{\\protect v\\'e9dett}{\\v rejtett}\\highlight2  z\\'f6ld\\highlight0\\par\r\n"
    "\\pard{\\field{\\*\\fldinst{HYPERLINK \"https://example.hu/a?b=1\"}}{\\fldrslt{\\ul\\cf1 link}}} ut\\'e1n"
    "{\\pict\\wmetafile8 0102abcd}\\u8594?\\u-3??\\par\r\n}\r\n";

TEST(RtfReader, HungarianLettersFromEveryEncoding)
{
    struct Case
    {
        const char* name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"hex escapes", "{\\rtf1\\ansi \\'f5\\'d5\\'fb\\'db}", QStringLiteral("őŐűŰ")},
        {"raw 8-bit bytes", "{\\rtf1\\ansi \xf5\xdb\x8a}", QStringLiteral("őŰŠ")},
        {"\\u with fallback", "{\\rtf1\\ansi\\uc1 \\u337?\\u368?}", QStringLiteral("őŰ")},
        {"\\uc2 skips two", "{\\rtf1\\ansi\\uc2 \\u337\\'f5\\'f5x}", QStringLiteral("őx")},
        {"\\uc0 skips none", "{\\rtf1\\ansi\\uc0 \\u8364 a}", QStringLiteral("€a")},
        {"negative \\u", "{\\rtf1 \\u-3?}", QString(QChar(0xfffd))},
        {"escaped braces", "{\\rtf1 a\\{b\\}c\\\\}", QStringLiteral("a{b}c\\")},
        {"skipped destinations", "{\\rtf1 {\\*\\unknown x}{\\stylesheet{\\s0 Normal;}}{\\info{\\author A}}t}", QStringLiteral("t")},
        {"binary data bounded", "{\\rtf1 a{\\*\\blip\\bin3 }}}b}", QStringLiteral("a")},
        {"huge \\bin is bounded by the data", "{\\rtf1 a\\bin999999999 xyz}", QStringLiteral("a")},
        {"par, line, tab", "{\\rtf1 a\\par b\\line c\\tab d}", QStringLiteral("a\nb\u2028c\td")},
        {"trailing \\par adds no block", "{\\rtf1 a\\par}", QStringLiteral("a")},
        {"empty last paragraph kept", "{\\rtf1 a\\par\\par}", QStringLiteral("a\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadText(c.rtf), c.text);
    }
}

TEST(RtfReader, FormatsParagraphsBulletsAndLinks)
{
    QTextDocument doc;
    ASSERT_TRUE(CRtfReader::Read(kRtfSample, doc));
    ASSERT_EQ(doc.blockCount(), 4);
    QTextBlock b0 = doc.begin();
    EXPECT_EQ(b0.text(), QStringLiteral("Főcím döntés"));
    EXPECT_TRUE(b0.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCharFormat bold = b0.begin().fragment().charFormat();
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    EXPECT_EQ(bold.fontPointSize(), 12.0);

    QTextBlock b1 = b0.next();
    // The first space after a control word is its delimiter and a second one is text: "\nosupersub
    // H" yields a space and H, while "\nosupersub O" yields O alone.
    EXPECT_EQ(b1.text(), QStringLiteral("piros\taláh\u2028x2 H2O"));
    // Indents arrive in twips and are kept in pixels at 96 to the inch, which makes 1440 / 96 = 15
    // twips to a pixel: 720 gives 48, 360 gives 24 and \fi-360 gives -24.
    EXPECT_EQ(b1.blockFormat().leftMargin(), 48.0);
    EXPECT_EQ(b1.blockFormat().rightMargin(), 24.0);
    EXPECT_EQ(b1.blockFormat().textIndent(), -24.0);
    // \tqr sets the kind of the next \tx only, so it applies to the stop at 4320 and not to the
    // one at 1440.
    ASSERT_EQ(b1.blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(b1.blockFormat().tabPositions()[1].type, QTextOption::RightTab);
    // With \slmult1 the \sl value counts in 240ths of a single line: 360 / 240 = 150 percent.
    EXPECT_EQ(b1.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    EXPECT_EQ(b1.blockFormat().lineHeight(), 150.0);
    const QTextCharFormat red = b1.begin().fragment().charFormat();
    // The colour table starts with an empty entry, which is colour 0, so \cf1 is the red one and
    // \highlight2 further down the green one.
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
    EXPECT_EQ(red.fontPointSize(), 10.0);

    QTextBlock b2 = b1.next();
    EXPECT_NE(b2.textList(), nullptr) << "bullet paragraph";
    EXPECT_EQ(b2.text(), QStringLiteral("védettrejtett zöld"));
    // Each braced group has a format of its own, so the block falls into fragments in text order:
    // protected, hidden, highlighted. A flag leaking out of its group would join or alter them.
    auto it = b2.begin();
    EXPECT_TRUE(it.fragment().charFormat().boolProperty(rtf::ProtectedProperty));
    ++it;
    EXPECT_TRUE(it.fragment().charFormat().boolProperty(rtf::HiddenProperty));
    ++it;
    EXPECT_EQ(it.fragment().charFormat().background().color(), QColor(0, 128, 0));

    QTextBlock b3 = b2.next();
    EXPECT_EQ(b3.textList(), nullptr);
    EXPECT_EQ(b3.text(), QStringLiteral("link után→\ufffd?"));
    const QTextCharFormat link = b3.begin().fragment().charFormat();
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.hu/a?b=1"));
}

TEST(RtfReader, DeepNestingAndCutFilesNeverCrash)
{
    // Ten thousand open groups could exhaust the stack of a reader that calls itself for each
    // group. x lies in the innermost group and y after the closing braces, so xy shows that the
    // reader finds its way back out.
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(10000, '{') + "\\b x" + QByteArray(10000, '}') + "y}";
    EXPECT_EQ(ReadText(deep), QStringLiteral("xy"));
    QByteArray unbalanced = "{\\rtf1 " + QByteArray(10000, '{') + "z";
    EXPECT_EQ(ReadText(unbalanced), QStringLiteral("z"));

    // Every prefix of a full sample reads without a crash and keeps what came before the cut.
    for (qsizetype n = 5; n <= kRtfSample.size(); n += 7) {
        // The lengths start at 5, the size of "{\rtf", because anything shorter is not accepted as
        // RTF, as "{\rt" below shows. Steps of 7 put the cuts at varying places inside control
        // words, hex escapes and nested groups.
        QTextDocument doc;
        EXPECT_TRUE(CRtfReader::Read(kRtfSample.left(n), doc));
    }
    QTextDocument doc;
    EXPECT_TRUE(CRtfReader::Read(kRtfSample.left(kRtfSample.indexOf("\\i0\\par") + 3), doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Főcím döntés"));

    for (const QByteArray& bad : {QByteArray(), QByteArray("plain text"), QByteArray("{\\rt"), QByteArray("\\rtf1")}) {
        QTextDocument none;
        none.setPlainText(QStringLiteral("régi"));
        EXPECT_FALSE(CRtfReader::Read(bad, none));
        EXPECT_TRUE(none.isEmpty());
    }
}

TEST(RtfWriter, AsciiOnlyAndReadsBackEqual)
{
    QTextDocument first;
    ASSERT_TRUE(CRtfReader::Read(kRtfSample, first));
    // Add characters outside Windows-1250 and characters RTF must escape.
    QTextCursor c(&first);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Font {odd}")});
    // The arrow and the emoji have no Windows-1250 code, and the emoji is a surrogate pair of two
    // UTF-16 units; ő, € and the no-break space do have one. Braces and the backslash are RTF
    // syntax and need escaping.
    c.insertText(QStringLiteral("→ 😀 {}\\ ő€ \u00a0"), f);

    const QByteArray rtf = CRtfWriter::Write(first);
    for (char ch : rtf)
        ASSERT_GE(static_cast<unsigned char>(ch), 0) << "7-bit only";
    // The cast matters where char is signed: a byte such as 0xF5 would be negative there and pass
    // as less than 0x80.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80);
    QTextDocument second;
    ASSERT_TRUE(CRtfReader::Read(rtf, second));
    EXPECT_EQ(DumpDocument(second).toStdString(), DumpDocument(first).toStdString()) << rtf.toStdString();

    // A second round gives the same bytes.
    EXPECT_EQ(CRtfWriter::Write(second), rtf);
}

TEST(RtfWriter, EmptyDocumentAndFragment)
{
    QTextDocument empty;
    const QByteArray rtf = CRtfWriter::Write(empty);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    QTextDocument back;
    ASSERT_TRUE(CRtfReader::Read(rtf, back));
    EXPECT_TRUE(back.toPlainText().isEmpty());
    EXPECT_EQ(back.blockCount(), 1);
}

TEST(BaseRichEditCtrl, StreamsTextAndRtf)
{
    CBaseRichEditCtrl edit;
    EXPECT_EQ(edit.m_nRequestedWidth, 0);
    EXPECT_EQ(edit.m_nRequestedHeight, 0);

    // RTF with the four Hungarian letters through the 8-bit table.
    edit.StreamInString(QStringLiteral("{\\rtf1\\ansi {\\b ő}Ő\\par űŰ}"), SF_RTF);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("őŐ\nűŰ"));
    QString out;
    edit.StreamOutString(out, SF_RTF);
    EXPECT_TRUE(out.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(out.contains(QStringLiteral("\\'f5"))) << out.toStdString();
    QTextDocument back;
    ASSERT_TRUE(CRtfReader::Read(out.toLatin1(), back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("őŐ\nűŰ"));

    edit.StreamOutString(out, SF_TEXT);
    EXPECT_EQ(out, QStringLiteral("őŐ\r\nűŰ"));

    // The selection: replaced by text, or deleted by an empty string.
    QTextCursor cur = edit.textCursor();
    cur.setPosition(1);
    cur.setPosition(2, QTextCursor::KeepAnchor);
    edit.setTextCursor(cur);
    edit.StreamOutString(out, SFF_SELECTION | SF_UNICODE | SF_TEXT);
    EXPECT_EQ(out, QStringLiteral("Ő"));
    edit.StreamInString(QString(), SFF_SELECTION | SF_TEXT);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ő\nűŰ"));
    edit.StreamInString(QStringLiteral("a\r\nb\vc"), SF_TEXT);
    EXPECT_EQ(BlockTexts(*edit.document()), QStringLiteral("a\nb\u2028c"));
    edit.StreamInString(QString(), SF_TEXT);
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    // Output stops at a NUL.
    edit.setPlainText(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"));
    edit.StreamOutString(out, SF_TEXT);
    EXPECT_EQ(out, QStringLiteral("ab"));

    // Not RTF: nothing changes.
    edit.setPlainText(QStringLiteral("marad"));
    // CRtfReader::Read empties its document on such input; the control returns 0 and keeps its
    // text.
    EXPECT_EQ(edit.StreamInString(QStringLiteral("nem rtf"), SF_RTF), 0);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("marad"));

    QBuffer file;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_GT(edit.StreamOutToFile(file), 0);
    EXPECT_TRUE(file.data().contains("marad"));

    EXPECT_EQ(edit.SetTextEx(QStringLiteral("ő → x"), ST_DEFAULT), 1);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ő   x")) << "characters outside the table become spaces";

    edit.resize(300, 100);
    edit.RequestResize();
    EXPECT_GT(edit.m_nRequestedWidth, 0);
    EXPECT_GT(edit.m_nRequestedHeight, 0);
}

TEST(BaseRichEditCtrl, VisualLinesAndPointsAgree)
{
    CBaseRichEditCtrl edit;
    edit.resize(200, 300);
    // A surrogate pair counts two positions and a paragraph end one.
    edit.StreamInString(QStringLiteral("\U0001F600x\r\nyy\r\n\r\nz"), SF_TEXT);
    EXPECT_EQ(edit.LineCount(), 4);
    // The emoji takes positions 0 and 1, x is 2 and the paragraph end 3, so yy starts at 4; its
    // end is 6, the empty paragraph stands at 7 and z at 8.
    const int starts[] = {0, 4, 7, 8};
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(edit.LineIndex(line), starts[line]);
        EXPECT_EQ(edit.LineFromChar(starts[line]), line);
    }
    EXPECT_EQ(edit.LineIndex(4), -1);
    EXPECT_EQ(edit.LineFromChar(3), 0); // the first paragraph's end
    EXPECT_EQ(edit.LineFromChar(1000), 3);
    QTextCursor caret = edit.textCursor();
    caret.setPosition(5);
    edit.setTextCursor(caret);
    EXPECT_EQ(edit.LineFromChar(-1), 1);
    EXPECT_EQ(edit.LineIndex(-1), 4);

    // A wrapped paragraph: every line start maps to its line, the character before it to the
    // line above, and each character's point back to the character.
    QString words;
    for (int i = 0; i < 40; ++i)
        words += QStringLiteral("szó%1 ").arg(i);
    edit.StreamInString(words + QStringLiteral("\r\nvége"), SF_TEXT);
    const int lines = edit.LineCount();
    ASSERT_GT(lines, 3);
    for (int line = 1; line < lines; ++line) {
        SCOPED_TRACE(line);
        const int start = edit.LineIndex(line);
        EXPECT_GT(start, edit.LineIndex(line - 1));
        EXPECT_EQ(edit.LineFromChar(start), line);
        EXPECT_EQ(edit.LineFromChar(start - 1), line - 1);
        EXPECT_GT(edit.PosFromChar(start).y(), edit.PosFromChar(start - 1).y());
    }
    const int length = edit.document()->characterCount() - 1;
    // The offset of 1 and 2 pixels moves the point from the corner of the character into it, where
    // the nearest position is not in doubt.
    for (int position = 0; position < length; ++position)
        EXPECT_EQ(edit.CharFromPos(edit.PosFromChar(position) + QPoint(1, 2)), position) << position;
    // Right of a wrapped line: its last character, never the next line's first.
    const QPoint secondLine = edit.PosFromChar(edit.LineIndex(1));
    EXPECT_EQ(edit.CharFromPos(QPoint(195, secondLine.y() + 2)), edit.LineIndex(2) - 1);
    // Left of the text and below it.
    EXPECT_EQ(edit.CharFromPos(QPoint(-50, secondLine.y() + 2)), edit.LineIndex(1));
    EXPECT_EQ(edit.CharFromPos(QPoint(0, 5000)), edit.LineIndex(lines - 1));
}

class ProtectingEdit : public CBaseRichEditCtrl
{
public:
    using CBaseRichEditCtrl::NotifyProtected;
};

TEST(BaseRichEditCtrl, NoProtectionNoticeWhileStreaming)
{
    ProtectingEdit edit;
    int notices = 0;
    QObject::connect(&edit, &CBaseRichEditCtrl::protectedTextTouched, [&] { ++notices; });
    // Each change reported by the document is passed on as one touched character, so notices
    // during the load are held back by the control's streaming state. That state must also end
    // with the stream, or the later insertText would raise no notice.
    QObject::connect(edit.document(), &QTextDocument::contentsChange, [&](int pos, int, int) {
        edit.NotifyProtected(pos, 1);
    });
    edit.StreamInString(QStringLiteral("{\\rtf1 {\\protect a}b}"), SF_RTF);
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(edit.IsStreaming());
    edit.textCursor().insertText(QStringLiteral("c"));
    EXPECT_EQ(notices, 1);
}

class TestPageDlg : public CBasePageDlg
{
public:
    TestPageDlg() : CBasePageDlg(42) {}
    void RebuildPage() override {}
};

TEST(BaseDialogs, EscClosesOnlyWhereTheDialogAsksForIt)
{
    TestPageDlg dlg;
    EXPECT_TRUE(dlg.m_bProcessControl);
    EXPECT_EQ(dlg.GetSelControl(), nullptr);
    EXPECT_EQ(dlg.GetControl(0, 5), nullptr);
    EXPECT_EQ(dlg.PasteIntoControl(0, 1, true), -1);
    dlg.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers before it returns, so the visibility can be checked at once. The same key
    // is sent twice, and only SetCloseOnEsc between the two makes the second one close the dialog.
    QCoreApplication::sendEvent(&dlg, &esc);
    EXPECT_TRUE(dlg.isVisible());
    dlg.SetCloseOnEsc(true);
    QCoreApplication::sendEvent(&dlg, &esc);
    EXPECT_FALSE(dlg.isVisible());
}

} // namespace

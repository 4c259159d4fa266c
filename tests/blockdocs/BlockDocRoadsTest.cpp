// Block documents as a user meets them in the program's frame: the sample contract template and a
// nonprofit form opened by name, printed to PDF through the print command, saved through the save
// dialog and through the older document program, filled by a drop onto a full member list, and
// the page's own text streams that are no user's edit.

#include "app/BlockDocFrame.h"
#include "app/BlockDocImportCommands.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"
#include "document/ContractTemplateSource.h"
#include "pages/FormGlobals.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/HostLink.h"
#include "platform/ZipArchive.h"
#include "tests/blockdocs/BlockFrameFixture.h"
#include "tests/support/TestSupport.h"
#include "widgets/CAppPrinter.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A nonprofit form of two blocks, the second with two fields.
const QString kNonprofitXml = uR"(<?xml version="1.0" encoding="UTF-8"?>
<Document Created="2024.02.01" Version="3.17" DocType="Nonprofit nyomtatvány" PaperHeight="29700" PaperWidth="21000" LeftMargin="2500" TopMargin="2000" RightMargin="2000" BottomMargin="2000">
<Template><Block ID="0" Type="0"><Settings><Name>Nyomtatvány</Name><TextOnTree>Alapítvány nyilvántartásba vétele</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 \qc\b K\'c9RELEM\b0\par\ql {\v\protect @B0000~}}</Header></Settings><Controls></Controls><Blocks><Block ID="1" Type="0"><Settings><Name>Szervezet</Name><TextOnTree>Szervezet</TextOnTree><Header>{\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 N\'e9v: {\v\protect @C00010000[}......{\v\protect ]C~}\par C\'e9l: {\v\protect @C00010001[}......{\v\protect ]C~}\par {\v\protect @B0001~}}</Header></Settings><Controls><Control ID="0" Name="Név" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control><Control ID="1" Name="Cél" Length="0" Type="1" LPARAM="0"><Text>......</Text></Control></Controls></Block></Blocks></Block></Template>
<Data><Block ID="0" TemplateID="0"><Controls></Controls><Blocks><Block ID="1" TemplateID="1"><Controls><Control ID="0" Name="Név" Length="0" Type="1" LPARAM="0"><Text>......</Text><EditText>Zöld Jövő Alapítvány</EditText></Control><Control ID="1" Name="Cél" Length="0" Type="1" LPARAM="0"><Text>......</Text><EditText>Környezetvédelem</EditText></Control></Controls></Block></Blocks></Block></Data>
</Document>
)"_s;

// The older document program: every exchange answers the path and title given.
class CAnsweringHostLink final : public platform::IHostLink
{
public:
    // Notifications are dropped without a trace. A test can observe the link through Exchange and
    // Request, which keep what they were given.
    void FireSaveDoc(QObject*, const QString&) override {}
    void FireSaveAsDoc(QObject*, const QString&) override {}
    void FireCloseDoc(QObject*, const QString&) override {}
    // The same answer goes back whatever the command is, and an unset answer comes back as an
    // empty reply with the result still Ok. The call is recorded before the reply is written.
    ExchangeResult Exchange(const QString& blockText, const QString& command, QString& reply) override
    {
        exchanges.emplace_back(blockText, command);
        reply = answer;
        return ExchangeResult::Ok;
    }
    // The reply pointer is left untouched, so a caller that passes one keeps whatever it held
    // before the call.
    bool Request(const QString& command, QString*) override
    {
        requests << command;
        return true;
    }
    // Matches ManagerExecute below: no manager is connected and an attempt to run something
    // through one fails.
    bool ManagerConnected() const override { return false; }
    bool ManagerExecute(int, const QString&, QString*) override { return false; }

    // Must be set before the command that leads to an exchange. The form used below is a quoted
    // path, then -t and a quoted title.
    QString answer;
    // In call order: first is the block text handed over, second is the command line.
    std::vector<std::pair<QString, QString>> exchanges;
    QStringList requests;
};

class BlockDocRoads : public blockframetest::BlockFrameFixture
{
protected:
    // Builds the form as a zip container in the fixture's folder and returns its full path. The
    // content is the same for any name, so a test can pick an odd extension without changing what
    // is inside.
    QString Nonprofit(const QString& name) const
    {
        CZipWriter writer(platform::ContainerObfuscation());
        writer.Add(u"alapitvany.xml"_s, blockfile::EncipherText(kNonprofitXml, platform::BlockDocumentKey()));
        // The id goes in as plain bytes, unlike the XML above, which is enciphered before it is
        // added.
        writer.Add(u"KvrDocID.txt"_s, QByteArray("np-1"));
        const QString path = m_folder.Path(name);
        QFile file(path);
        const QByteArray bytes = writer.Finish();
        // EXPECT is needed here because gtest's ASSERT macros work only in functions returning
        // void. On a failed write the test is marked failed, but the path is still returned. The
        // file is closed when the function ends, before the caller opens it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    CAnsweringHostLink m_link; // the frame is gone before it: the fixture's TearDown ends it
};

} // namespace

TEST_F(BlockDocRoads, PrintedSampleHasEveryValueAndNoMarker)
{
    ASSERT_NE(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    const QStringList pages = PrintToPdf(u"minta.pdf"_s);
    // The sheets counted by the page on the screen must equal the pages found in the PDF, so the
    // two ways of paging are held together. On failure the message shows the printed text, page by
    // page.
    ASSERT_EQ(pages.size(), BlockSheetTotal(*page)) << pages.join(u" | "_s).toStdString();
    // Joining the pages lets a value be found whichever page it landed on.
    const QString all = pages.join(u' ');
    // These are the pieces of the hidden block and field marks in a block's header, as in
    // "@C00010000[" and "]C~" of the form above. Printing that ignored the hidden attribute would
    // let them through.
    for (const QString& marker : {u"@B"_s, u"@C"_s, u"]C~"_s})
        EXPECT_FALSE(all.contains(marker)) << marker.toStdString();
    for (const QString& value : {u"TÁRSASÁGI SZERZŐDÉS"_s, u"Minta Kereskedelmi Korlátolt Felelősségű Társaság"_s,
                                 u"Minta Kft."_s, u"1055 Budapest Kossuth Lajos tér 1."_s, u"Kiss Anna"_s,
                                 u"Nagy Béla"_s, u"6201 Számítógépes programozás"_s})
        EXPECT_TRUE(all.contains(value)) << value.toStdString();
    // The title must be the very first text of the first page, so nothing may be printed above it.
    EXPECT_TRUE(pages.front().startsWith(u"TÁRSASÁGI SZERZŐDÉS"_s)) << pages.front().toStdString();
}

TEST_F(BlockDocRoads, TitlesLoseOnlyTheVyxExtension)
{
    // The extension is matched whole and without regard to case: "X.VYX" becomes "X", while
    // "x.vyx2" keeps its full name because it merely begins with the extension.
    const struct
    {
        QString name;
        bool nonprofit;
        QString title;
    } cases[] = {
        {u"x.vyx"_s, false, u"x"_s},
        {u"X.VYX"_s, false, u"X"_s},
        {u"x.vyx2"_s, false, u"x.vyx2"_s},
        {u"x.vyx3"_s, true, u"x.vyx3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The cast covers both kinds of document. A failed open and a document of an unexpected
        // type both end as null, so the one ASSERT below catches either.
        auto* doc = dynamic_cast<CBlockTreeDoc*>(
            m_frame->FileOpen(c.nonprofit ? Nonprofit(c.name) : Sample(c.name), {}, 12011));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_strBaseTitle, c.title);
        EXPECT_EQ(doc->GetTitle(), c.title);
    }
}

TEST_F(BlockDocRoads, FootnotesAndPagingAfterASaveLeaveTheDocumentUnmodified)
{
    auto* doc = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    // The caret in the company name's field, by a click.
    CRichEditCtrlX* body = page->BodyCtrl();
    const int at = int(body->toPlainText().indexOf(u"Minta Kereskedelmi"_s));
    ASSERT_GE(at, 0);
    // This cursor serves to find a place on the screen and is never set on the widget, so the
    // caret moves by the click alone. Three characters into the value keeps the click clear of its
    // edge, where the field's mark stands.
    QTextCursor cursor(body->document());
    cursor.setPosition(at + 3);
    // cursorRect gives viewport coordinates, which is why the click is sent to the viewport and
    // not to the edit control itself.
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, body->cursorRect(cursor).center());
    ASSERT_NE(page->GetSelControl(), nullptr);
    doc->m_strDocId = u"azonosito"_s;
    // The flag is raised by hand so that the save has something to clear. The check after the save
    // then gives the loop below a known unmodified start.
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    ASSERT_FALSE(doc->IsModified());

    // Footnotes are commanded twice, so the state after the first run is covered as well, and
    // paging goes forward and back. The int casts give the braced list a single element type,
    // which its deduction requires.
    for (int id : {CBlockPageDlg::kCmdShowFootnotes, CBlockPageDlg::kCmdShowFootnotes, int(CBlockDocView::kCmdNextPage),
                   int(CBlockDocView::kCmdPrevPage)}) {
        m_frame->OnCmdMsg(id);
        // Queued work runs before the check, so a modified flag raised late by a text stream would
        // still be seen.
        QCoreApplication::processEvents();
        EXPECT_FALSE(doc->IsModified()) << id;
    }
}

TEST_F(BlockDocRoads, FootnotesTakeNoEditButCopy)
{
    ASSERT_NE(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011), nullptr);
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    auto* footnotes = page->findChild<CRichEditCtrlX*>(u"11120"_s);
    ASSERT_NE(footnotes, nullptr);
    const QString before = footnotes->toPlainText();
    // Guards the final comparison: an empty footnote pane would stay unchanged whatever was done
    // to it.
    ASSERT_TRUE(before.contains(u"2013. évi V. törvény"_s));
    // Gives Ctrl+V something to paste, and gives the copy check at the end a text different from
    // the one it expects.
    QApplication::clipboard()->setText(u"beillesztve"_s);
    footnotes->setFocus();
    // With all the text selected, a Delete, a typed letter or a cut that got through would change
    // the whole pane and could not be missed.
    QTest::keyClick(footnotes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(footnotes, Qt::Key_Delete);
    QTest::keyClicks(footnotes, u"xyz"_s);
    QTest::keyClick(footnotes, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(footnotes, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(footnotes, Qt::Key_Return);
    // Text committed by an input method arrives without key events, so blocking keys would not
    // stop it and it needs its own attempt.
    QInputMethodEvent input;
    input.setCommitString(u"ime"_s);
    QApplication::sendEvent(footnotes, &input);
    QMimeData dropped;
    dropped.setText(u"ejtve"_s);
    // A drop follows a drag enter in Qt, and a scroll area receives both through its viewport, so
    // the two events are sent there in that order.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(footnotes->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, {});
    QApplication::sendEvent(footnotes->viewport(), &drop);
    EXPECT_EQ(footnotes->toPlainText(), before);
    // Copying still works.
    QTextCursor cursor(footnotes->document());
    const int at = int(before.indexOf(u"2013."_s));
    cursor.setPosition(at);
    // Selects the five characters "2013." by moving the position while the anchor stays at the
    // start.
    cursor.setPosition(at + 5, QTextCursor::KeepAnchor);
    footnotes->setTextCursor(cursor);
    QTest::keyClick(footnotes, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"2013."_s);
}

TEST_F(BlockDocRoads, ANameTypedWithoutExtensionIsSavedAsVyx)
{
    auto* doc = dynamic_cast<CBlockTreeDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    const QString typed = m_folder.Path(u"uj_szerzodes"_s);
    m_services.ScriptAnswer({12011, false}); // "Mentés tetszőleges helyre"
    // The handler has to be in place before the command is sent, because the dialog is modal and
    // the command does not return until it closes.
    blockframetest::AnswerNextModal<QFileDialog>([typed](QFileDialog& dialog) {
        // The name typed into the name box, then Enter.
        auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s);
        // "fileNameEdit" is the name box of Qt's own file dialog, so this needs that dialog and
        // not the platform's. A failing ASSERT leaves this lambda only; the test body goes on.
        ASSERT_NE(name, nullptr);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs));
    EXPECT_TRUE(QFile::exists(typed + u".vyx"_s));
    // The extension must be added to the name, with no second file left under the bare one.
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_FALSE(doc->IsModified());
    // The new title has neither folder nor extension, while the path keeps both.
    EXPECT_EQ(doc->m_strBaseTitle, u"uj_szerzodes"_s);
    EXPECT_EQ(doc->GetPathName(), typed + u".vyx"_s);
}

TEST_F(BlockDocRoads, ANonprofitFormSavesBackThroughTheOlderProgram)
{
    CAnsweringHostLink& link = m_link;
    // The link must be installed before the save, which is where the exchange takes place.
    platform::SetHostLink(&link);
    const QString answered = m_folder.Path(u"valasz.vyx"_s);
    // The reply names a .doc file, yet the save is expected at the same path with .vyx: valasz.doc
    // leads to valasz.vyx.
    link.answer = u"\"%1\" -t \"Válasz\""_s.arg(m_folder.Path(u"valasz.doc"_s));
    auto* doc = dynamic_cast<CNonprofitNyomtatvanyDoc*>(
        m_frame->FileOpen(Nonprofit(u"Alapitvany.vyx"_s), u"Alapítvány"_s, 12006));
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    // Exactly one exchange per save; the ASSERT also protects the element access on the next line.
    ASSERT_EQ(link.exchanges.size(), 1u);
    EXPECT_TRUE(link.exchanges[0].second.startsWith(u"SaveDoc \""_s));
    EXPECT_TRUE(QFile::exists(answered));
    EXPECT_FALSE(doc->IsModified());
    // The title comes from the -t part of the reply and replaces the one the form was opened with.
    EXPECT_EQ(doc->GetTitle(), u"Válasz"_s);
    // What was written opens as a nonprofit form again.
    CNonprofitNyomtatvanyDoc again;
    // A fresh document reads the file from disk, so this tests what was written and not the state
    // of the open form.
    EXPECT_TRUE(again.LoadVyx(answered, false));
}

TEST_F(BlockDocRoads, AMemberDroppedOnAFullListGetsANewBlockOnThePageAndInPrint)
{
    auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CSzerzodesmintaFrame*>(ActiveBlockFrame());
    ASSERT_NE(frame, nullptr);
    CMembersPaneDialog* pane = frame->MembersPaneDialog();
    ASSERT_NE(pane, nullptr);
    m_frame->OnCmdMsg(CSzerzodesmintaFrame::kCmdViewMembers);
    QCoreApplication::processEvents();
    CBlockPageDlg* page = ActivePage();
    ASSERT_NE(page, nullptr);
    CDataBlock* members = doc->FindBlockByPath(u"TársaságiSzerződés/Tagok"_s);
    ASSERT_NE(members, nullptr);
    // Counted before the step, since the list of children is read anew afterwards and compared
    // with this number.
    const std::size_t before = doc->m_BlockTree.Children(members->TreeItem).size();
    // Both member blocks are filled: Kiss Anna's row dropped on Nagy Béla's block needs a copy.
    CDataBlock* anna = nullptr;
    CDataBlock* bela = nullptr;
    for (HBLOCKITEM item : doc->m_BlockTree.Children(members->TreeItem)) {
        CDataBlock* block = doc->GetBlockFromItem(item);
        // A name other than Kiss Anna counts as Béla's block. That holds for two members; with a
        // third, the last one read would win.
        const QString name = block->FindControl(u"Név"_s)->GetDisplayText();
        (name == u"Kiss Anna"_s ? anna : bela) = block;
    }
    ASSERT_TRUE(anna && bela);
    EXPECT_GE(pane->RowOf(anna), 0);
    // Brings the target's page up first, so the body text examined later is the page where the
    // drop happens.
    page->GoToBlock(bela);
    CRichEditCtrlX* body = page->BodyCtrl();
    // The document's step behind a member's drop (the pane refuses the members' own list as a
    // target; real drags onto other lists: BlockDocUserRoads).
    CDataBlock* filled = doc->GetNextEmptyBlock(anna, bela, false);
    ASSERT_NE(filled, nullptr);
    doc->SetModifiedFlag(true);
    QCoreApplication::processEvents();

    const std::vector<HBLOCKITEM> after = doc->m_BlockTree.Children(members->TreeItem);
    // One new block and no more: the full target is neither overwritten nor is a spare block
    // added.
    ASSERT_EQ(after.size(), before + 1);
    // The copy is expected at the end of the members, so the last child must be the very block
    // returned above.
    CDataBlock* added = doc->GetBlockFromItem(after.back());
    EXPECT_EQ(added, filled);
    EXPECT_EQ(added->FindControl(u"Név"_s)->GetDisplayText(), u"Kiss Anna"_s);
    // The page on the screen holds the new block.
    const QString marker = QString::asprintf("@B%04x~", unsigned(added->ID));
    EXPECT_TRUE(body->toPlainText().contains(marker));
    // The body holds one page at a time. If Anna's own block is on the current page, the name
    // shows twice, 2 - 0; if it is on another page, the comparison is true and 2 - 1 leaves the
    // copy alone.
    EXPECT_EQ(body->toPlainText().count(u"Kiss Anna"_s), 2 - (page->PageOfBlock(anna) != page->CurPage()));

    // Printed: the new block once, the blocks after it once each.
    const QString all = PrintToPdf(u"tagok.pdf"_s).join(u' ');
    // Print covers all pages, so Anna's original and copy are both counted here, wherever they
    // stand.
    EXPECT_EQ(all.count(u"Kiss Anna"_s), 2);
    EXPECT_EQ(all.count(u"Nagy Béla"_s), 1);
    EXPECT_EQ(all.count(u"4. A társaság törzstőkéje"_s), 1);
}

TEST_F(BlockDocRoads, ARegistrationNumberOfTheSamplesFormPassesItsCheck)
{
    auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    QStringList asked;
    // The hook takes the place of the question to the user and returns true, as if the number had
    // been entered and accepted.
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        number = u"0109123456"_s;
        return true;
    };
    BlockImportHooks().downloadCompanyData = [&](const QString& number, const QString&) {
        asked << number;
        return false; // the download itself is not tried here
    };
    // Boxes shown while the sample was opened must not count in the check that follows.
    m_services.ClearMessageBoxes();
    // The command reports itself handled even though the download hook returns false.
    EXPECT_TRUE(m_frame->OnCmdMsg(32881));
    EXPECT_EQ(asked, QStringList{u"0109123456"_s});
    EXPECT_TRUE(m_services.MessageBoxes().empty());
    // A number of another company form is refused before any download.
    BlockImportHooks().askRegistrationNumber = [](QString& number) {
        // Differs from the accepted number in the third and fourth digits, 10 in place of 09. The
        // request in the next test names the sample's company form as 09 too.
        number = u"0110123456"_s;
        return true;
    };
    EXPECT_TRUE(m_frame->OnCmdMsg(32881));
    // Still the one number from the first run, so the refused one never reached the download hook.
    EXPECT_EQ(asked.size(), 1);
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction,
              u"A megadott cégjegyzékszám nem felel meg a dokumentum sablonnak!"_s);
}

TEST_F(BlockDocRoads, ARequestReadIntoTheSampleShowsItsProgressAndEndsIt)
{
    auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    // The form "09" in the root element has to agree with the sample's. The bytes are UTF-8, as
    // the XML declaration says.
    const QString request = m_folder.Write(
        u"kerelem.xml"_s,
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><ck:CégbejegyzésiKérelem Cégforma=\"09\">"
        "<ck:ÁltalánosAdatok><r2:Cégnév rovat=\"2\"><r2:Alrovat sorszám=\"1\"><nev:Név>Import Kft.</nev:Név>"
        "</r2:Alrovat></r2:Cégnév></ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>"_s.toUtf8());
    BlockImportHooks().chooseFile = [&](const QString&, const QString&, const QString&) { return request; };
    QStatusBar* status = m_frame->statusBar();
    EXPECT_TRUE(m_frame->OnCmdMsg(32882));
    auto* bar = status->findChild<QProgressBar*>(u"ProgressPane"_s);
    ASSERT_NE(bar, nullptr); // made by the first report
    // The bar stays in the status bar after the import and is merely hidden, so it can still be
    // found here.
    EXPECT_FALSE(bar->isVisible());
    // The sample's company form is the one the request names: the import ran.
    ASSERT_FALSE(m_services.MessageBoxes().empty());
    EXPECT_EQ(m_services.MessageBoxes().back().mainInstruction, u"Kérjük, ellenőrizze a beolvasott adatokat!"_s);
    EXPECT_FALSE(doc->m_bEmpty);
}

TEST_F(BlockDocRoads, TheStandardBarOpensTheMembersListOfAContractTemplate)
{
    ASSERT_NE(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011), nullptr);
    auto* frame = dynamic_cast<CSzerzodesmintaFrame*>(ActiveBlockFrame());
    ASSERT_NE(frame, nullptr);
    auto* bar = m_frame->findChild<QToolBar*>(u"Standard"_s);
    ASSERT_NE(bar, nullptr);
    QAction* members = nullptr;
    // The action is found by the command number in its data, so the search does not depend on its
    // text or place on the bar.
    for (QAction* action : bar->actions())
        if (action->data().toInt() == 33142)
            members = action;
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->toolTip(), u"Tagok névsora"_s);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(members));
    ASSERT_NE(button, nullptr);
    // Hidden first, so that the pane being visible at the end can be the work of the click alone.
    frame->MembersPaneDialog()->hide();
    // A click on the real button also tests that the bar's action is enabled and connected, which
    // calling the frame's command directly would not.
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->MembersPaneDialog()->isVisible());
}

// Pictures to look at (QUILLON_SHOTS names their folder): the sample's print preview, the first
// page of the PDF printed from it, and the page after a member took a new block.
TEST_F(BlockDocRoads, PicturesOfThePreviewThePdfAndADrop)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS names no folder";
    auto* doc = dynamic_cast<CSzerzodesmintaDoc*>(m_frame->FileOpen(Sample(u"Minta.vyx"_s), {}, 12011));
    ASSERT_NE(doc, nullptr);
    // Runs the event loop for about 400 ms, in turns of at most 50 ms, so that layout and painting
    // are done before a picture is taken.
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    settle();
    // Set up before the preview command, which blocks until the dialog closes. The handler lets
    // the preview paint, takes its picture and then rejects the dialog so that the test can go on.
    blockframetest::AnswerNextModal<QPrintPreviewDialog>([&](QPrintPreviewDialog& dialog) {
        settle();
        dialog.grab().save(shots + u"/block_preview.png"_s);
        dialog.reject();
    });
    m_frame->OnCmdMsg(CBlockDocView::kCmdFilePrintPreview);
    PrintToPdf(u"minta.pdf"_s);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(m_folder.Path(u"minta.pdf"_s)), QPdfDocument::Error::None);
    // Up to two pages are saved, numbered from 1; a PDF of a single page gives block_pdf_1.png
    // alone.
    for (int i = 0; i < std::min(2, pdf.pageCount()); ++i)
        pdf.render(i, QSize(827, 1169)).save(shots + u"/block_pdf_%1.png"_s.arg(i + 1));

    CDataBlock* members = doc->FindBlockByPath(u"TársaságiSzerződés/Tagok"_s);
    ASSERT_NE(members, nullptr);
    const std::vector<HBLOCKITEM> list = doc->m_BlockTree.Children(members->TreeItem);
    // With exactly two members, front and back are different blocks, and the first can be dropped
    // on the last.
    ASSERT_EQ(list.size(), 2u);
    m_frame->OnCmdMsg(CSzerzodesmintaFrame::kCmdViewMembers);
    ASSERT_NE(doc->GetNextEmptyBlock(doc->GetBlockFromItem(list.front()), doc->GetBlockFromItem(list.back()), false),
              nullptr);
    settle();
    m_frame->grab().save(shots + u"/block_drop.png"_s);
}

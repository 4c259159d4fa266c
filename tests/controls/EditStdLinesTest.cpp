// Chains of paper lines: continuation lines opened from their head, and the "Multiline" first
// field's one rich editor over the chain (joined value, line pitch and indent, zoom, visual lines
// written back, lines beyond the chain dropped, the shared editor unlinked before it goes).

#include "controls/VyxCtrlEditStd.h"

#include "controls/IPageWindow.h"
#include "controls/VyxEditRichCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/controls/EditFieldTestSupport.h"
#include "tests/support/FormsTestHost.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

TEST(EditStdLineRules, MultiLineGeometry)
{
    // Three lines 24 px apart, the first one indented by 30 px.
    const vyxstd::MultiGeometry g = vyxstd::MultiLineGeometry(
        {CVyxRect{130, 100, 400, 118}, CVyxRect{100, 124, 400, 142}, CVyxRect{100, 148, 420, 166}});
    EXPECT_EQ(g.lines, 3);
    EXPECT_EQ(g.pitch, 24);
    EXPECT_EQ(g.indent, 30);
    EXPECT_EQ(g.united, (CVyxRect{99, 99, 421, 100 + 3 * 24 + 1}));
    // One line: as high as the field, not a border-high editor.
    const vyxstd::MultiGeometry one = vyxstd::MultiLineGeometry({CVyxRect{10, 10, 110, 30}});
    EXPECT_EQ(one.pitch, 20);
    EXPECT_EQ(one.united, (CVyxRect{9, 9, 111, 31}));
    EXPECT_EQ(vyxstd::MultiLineGeometry({}).lines, 0);
}

// The page window's part of Tab: it moves to the next field and so ends the edit.
class EditStdLinesHost : public testsupport::CFormsTestHost
{
public:
    using testsupport::CFormsTestHost::CFormsTestHost;
    void OnKeyDown(int key, int repeat, int flags) override
    {
        testsupport::CFormsTestHost::OnKeyDown(key, repeat, flags);
        if (key == Qt::Key_Tab)
            EndEdit(false);
    }
};

class EditStdLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = edittest::ShowFieldPage(doc, host, 600, 400);
    }
    void TearDown() override { CVyxCtrlEditStdMulti::s_lineModel.reset(); }

    template <typename T>
    T* Add(std::uint16_t id, int x, int y, int width, int subType)
    {
        auto* f = new T(&host, page, id, 0);
        f->m_bReadOnly = false;
        f->m_eSubType = subType;
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, y, x + width, y + 18});
        return f;
    }
    void Link(const std::vector<CVyxCtrlEdit*>& chain) { edittest::LinkChain(chain, page->m_nPageId); }
    struct Lines
    {
        CVyxCtrlEditStdMulti* head;
        CVyxCtrlEditStdCont* second;
        CVyxCtrlEditStdCont* third;
    };
    Lines MakeLines()
    {
        Lines l{Add<CVyxCtrlEditStdMulti>(1, 130, 100, 300, kEditMultiline),
                Add<CVyxCtrlEditStdCont>(2, 100, 124, 330, kEditTextNextItem),
                Add<CVyxCtrlEditStdCont>(3, 100, 148, 330, kEditTextNextItem)};
        Link({l.head, l.second, l.third});
        l.head->m_strValue = QStringLiteral("alpha");
        l.second->m_strValue = QStringLiteral("beta");
        return l;
    }
    static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    testsupport::CFormsModeGuard mode{false, 1.0};
    EditStdLinesHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

TEST_F(EditStdLines, MultilineRoundTripJoinsAndWritesTheVisualLinesBack)
{
    Lines l = MakeLines();
    EXPECT_EQ(l.head->GetValue(), QStringLiteral("alphabeta")) << "joined without separator";
    EXPECT_EQ(l.head->GetFullValue(), QStringLiteral("alphabeta"));
    QString xml;
    l.third->m_strValue = QStringLiteral("  ");
    EXPECT_TRUE(l.head->GetXmlText(xml));
    EXPECT_EQ(xml, QStringLiteral("alphabeta"));
    l.third->m_strValue.clear();

    ASSERT_TRUE(l.head->OnClicked());
    QTextEdit* rich = l.head->RichEditor();
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich, host.HostWidget()->findChild<QTextEdit*>(QString::number(vyxstd::kEditorId)));
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("alphabeta"));
    EXPECT_EQ(rich->textCursor().selectedText(), QStringLiteral("alphabeta")) << "not the default: all selected";
    EXPECT_EQ(l.second->m_pSharedEditor, rich);
    EXPECT_EQ(l.third->m_pSharedEditor, rich);
    EXPECT_FALSE(l.second->OnClicked()) << "lines under the shared editor are not opened on their own";
    // Paper layout: fixed pitch, the first line indented to where the first field starts.
    const QTextBlockFormat bf = rich->document()->firstBlock().blockFormat();
    EXPECT_EQ(bf.lineHeightType(), int(QTextBlockFormat::FixedHeight));
    EXPECT_EQ(int(bf.lineHeight()), 24);
    EXPECT_EQ(int(bf.textIndent()), 30);
    // The continuation lines paint an empty box under the editor.
    QImage img(600, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        l.second->Draw(p, false, 0);
    }
    EXPECT_EQ(img.pixelColor(200, 133), QColor(255, 255, 192));

    l.head->EndEdit();
    EXPECT_EQ(l.head->RichEditor(), nullptr);
    EXPECT_EQ(l.second->m_pSharedEditor, nullptr) << "unlinked before the editor goes";
    Flush();
    EXPECT_EQ(l.head->m_strValue, QStringLiteral("alphabeta"));
    EXPECT_EQ(l.second->m_strValue, QString());
    EXPECT_EQ(l.third->m_strValue, QString());
}

TEST_F(EditStdLines, TextBeyondTheChainIsNeverCutUnseenAndWrappedBlanksStay)
{
    Lines l = MakeLines();
    ASSERT_TRUE(l.head->OnClicked());
    CVyxEditRichCtrl* rich = l.head->RichEditor();
    // Ten characters a line (the first line by the same width less its indent).
    const int width = rich->lineWrapColumnOrWidth();
    CVyxCtrlEditStdMulti::s_lineModel = std::make_shared<CFixedWidthLineModel>(std::max(1, width / 10));
    // Set as the field sets text (the first line keeps its indent).
    rich->SetText(QStringLiteral("eins zwei drei vier fuenf sechs sieben acht neun zehn"));
    const std::vector<QString> visual = l.head->VisualLines();
    ASSERT_GE(visual.size(), 4u);
    l.head->EndEdit();
    Flush();
    EXPECT_EQ(l.head->m_strValue, visual[0]);
    EXPECT_EQ(l.second->m_strValue, visual[1]);
    EXPECT_EQ(l.third->m_strValue, visual[2]);
    EXPECT_EQ(l.head->GetValue(), visual[0] + visual[1] + visual[2]) << "lines beyond the chain dropped";

    // Set from outside, text beyond the lines is refused whole: nothing changes.
    const QString before = l.head->GetValue();
    EXPECT_FALSE(l.head->SetFullValue(QStringLiteral("one\ntwo\nthree\nfour")));
    EXPECT_EQ(l.head->GetValue(), before);
    // During a fill SetFullValue goes through a hidden editor and spreads the text the same way;
    // the fill's report names what the lines leave out.
    CFillReport report;
    EXPECT_TRUE(l.head->SetFullValue(QStringLiteral("one\ntwo\nthree\nfour")));
    EXPECT_EQ(l.head->RichEditor(), nullptr);
    EXPECT_EQ(l.head->m_strValue, QStringLiteral("one"));
    EXPECT_EQ(l.second->m_strValue, QStringLiteral("two"));
    EXPECT_EQ(l.third->m_strValue, QStringLiteral("three"));
    EXPECT_TRUE(report.Text().contains(QStringLiteral("\u201Efour\u201D"))) << report.Text().toStdString();
    EXPECT_TRUE(l.head->SetFullValue(QStringLiteral("one\ntwo")));
    EXPECT_EQ(l.third->m_strValue, QString());
}

TEST_F(EditStdLines, ZoomPlacesTheEditorAboveTheLinesWithTheFontOnce)
{
    Lines l = MakeLines();
    l.head->m_lf.lfHeight = -12;
    ASSERT_TRUE(l.head->OnClicked());
    for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(l.head), static_cast<CVyxCtrlEdit*>(l.second),
                            static_cast<CVyxCtrlEdit*>(l.third)})
        f->SetZoom(1.5);
    QTextEdit* rich = l.head->RichEditor();
    ASSERT_NE(rich, nullptr);
    CVyxRect u = l.head->GetRect();
    for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(l.second), static_cast<CVyxCtrlEdit*>(l.third)})
        u = u.United(f->GetRect());
    EXPECT_EQ(rich->y(), u.top - 1 - 12) << "12 px above the lines at 150 %";
    EXPECT_EQ(rich->x(), u.left - 1);
    EXPECT_EQ(rich->font().pixelSize(), 18) << "12 px × 1.5, applied once";
    EXPECT_EQ(l.head->RichEditor()->TopMargin(), 12) << "the text stays on the paper lines";
    EXPECT_EQ(rich->viewport()->y(), 12);
    EXPECT_EQ(int(rich->document()->firstBlock().blockFormat().lineHeight()), 36);
    l.head->SetEditFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    EXPECT_EQ(rich->font().pixelSize(), int(std::trunc(l.head->m_lf.lfHeight * -1.5)));
    l.head->EndEdit();
    Flush();
}

// Enter, Esc and Tab go to the page window, which ends the edit: the typed text lands in the
// lines, no new paragraph is made, and the editor goes only after its own key handler. Also when
// the page's end of editing does not reach the field (the page window ends only fields with a
// text-field editor): the field then ends its own edit.
TEST_F(EditStdLines, EnterEscapeAndTabEndTheEditAndKeepTheText)
{
    Lines l = MakeLines();
    host.current = l.head;
    for (const bool pageEndsField : {true, false}) {
        SCOPED_TRACE(pageEndsField ? "the page ends the field" : "the page does not reach the field");
        host.endEditHook = nullptr;
        if (pageEndsField) {
            host.endEditHook = [this](bool) {
                if (auto* edit = dynamic_cast<CVyxCtrlEdit*>(host.current))
                    edit->EndEdit();
            };
        }
        const struct
        {
            int key;
            Qt::KeyboardModifiers mods;
            const char* typed;
        } cases[] = {
            {Qt::Key_Return, Qt::NoModifier, "eins zwei drei vier"},
            {Qt::Key_Enter, Qt::KeypadModifier, "fuenf sechs sieben"},
            {Qt::Key_Escape, Qt::NoModifier, "acht neun zehn elf"},
            {Qt::Key_Tab, Qt::NoModifier, "zwoelf dreizehn"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            host.endEdits.clear();
            host.keys.clear();
            ASSERT_TRUE(l.head->OnClicked());
            QPointer<CVyxEditRichCtrl> rich = l.head->RichEditor();
            ASSERT_FALSE(rich.isNull());
            // About ten characters a line, so the text spreads over the chain.
            CVyxCtrlEditStdMulti::s_lineModel =
                std::make_shared<CFixedWidthLineModel>(std::max(1, rich->lineWrapColumnOrWidth() / 10));
            QTest::keyClicks(rich.data(), QString::fromUtf8(c.typed)); // replaces the selected value
            const std::vector<QString> visual = l.head->VisualLines();
            ASSERT_GE(visual.size(), 2u);
            QTest::keyClick(rich.data(), Qt::Key(c.key), c.mods);

            EXPECT_EQ(host.endEdits, std::vector<bool>{false});
            EXPECT_EQ(l.head->RichEditor(), nullptr) << "the edit ended";
            EXPECT_EQ(l.second->m_pSharedEditor, nullptr);
            ASSERT_FALSE(rich.isNull()) << "not deleted inside its own key handler";
            EXPECT_TRUE(rich->isHidden());
            EXPECT_EQ(rich->Owner(), nullptr) << "let go of the field";
            EXPECT_FALSE(rich->toPlainText().contains(u'\n')) << "no new paragraph";
            Flush();
            EXPECT_TRUE(rich.isNull());
            EXPECT_EQ(l.head->m_strValue, visual[0]);
            EXPECT_EQ(l.second->m_strValue, visual[1]);
            EXPECT_EQ(l.third->m_strValue, visual.size() > 2 ? visual[2] : QString());
            EXPECT_EQ(l.head->GetValue(), QString::fromUtf8(c.typed).left(l.head->GetValue().size()));
            if (c.key == Qt::Key_Tab) {
                ASSERT_EQ(host.keys.size(), 1u);
                EXPECT_EQ(host.keys[0].key, int(Qt::Key_Tab)) << "Tab goes to the page window";
            }
            CVyxCtrlEditStdMulti::s_lineModel.reset();
        }
    }
}

// The page's end of editing (a click elsewhere, a page change, saving) also closes the lines'
// rich editor and writes its text into the lines.
TEST_F(EditStdLines, PageEndOfEditingClosesTheLinesEditor)
{
    Lines l = MakeLines();
    host.current = l.head;
    ASSERT_TRUE(l.head->OnClicked());
    QPointer<CVyxEditRichCtrl> rich = l.head->RichEditor();
    ASSERT_FALSE(rich.isNull());
    QTest::keyClicks(rich.data(), QStringLiteral("gamma"));
    doc.SetFirstPageWindow(&host);
    doc.EndPageEdit(page, 0, false);
    doc.SetFirstPageWindow(nullptr);
    EXPECT_EQ(l.head->RichEditor(), nullptr);
    Flush();
    EXPECT_TRUE(rich.isNull());
    EXPECT_EQ(l.head->m_strValue, QStringLiteral("gamma"));
    EXPECT_TRUE(l.second->m_strValue.isEmpty());
}

// The editor is the program's rich editor: owned by the field, no change reports (the field does
// nothing while typing), Enter not kept as a new line, and its edit menu with the font command.
TEST_F(EditStdLines, RichEditorOfTheChainHasItsMenuAndNoChangeReports)
{
    Lines l = MakeLines();
    l.head->m_lf.lfHeight = -12;
    ASSERT_TRUE(l.head->OnClicked());
    CVyxEditRichCtrl* rich = l.head->RichEditor();
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->Owner(), l.head);
    EXPECT_EQ(rich->objectName(), QString::number(vyxstd::kEditorId));
    EXPECT_FALSE(rich->ChangeNotify());
    EXPECT_NE(rich->Style() & CVyxEditRichCtrl::kRichMultiline, 0u);
    EXPECT_EQ(rich->Style() & (CVyxEditRichCtrl::kRichWantReturn | CVyxEditRichCtrl::kRichBorder), 0u);
    EXPECT_EQ(rich->LinePitch(), 24);
    EXPECT_EQ(rich->FirstLineIndent(), 30);

    int reports = 0;
    QObject::connect(rich, &CVyxEditRichCtrl::changeReported, rich, [&reports] { ++reports; });
    // The opening value is no edit: nothing to undo yet; all of it selected.
    const auto ids = [](const QMenu& menu) {
        std::vector<int> out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                out.push_back(a->data().toInt());
        return out;
    };
    const auto enabled = [](const QMenu& menu, int id) {
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no menu item " << id;
        return false;
    };
    std::unique_ptr<QMenu> menu = rich->BuildContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ids(*menu), (std::vector<int>{CVyxEditRichCtrl::kRichCmdFont, CVyxEditRichCtrl::kRichCmdUndo,
                                            CVyxEditRichCtrl::kRichCmdCopy, CVyxEditRichCtrl::kRichCmdCut,
                                            CVyxEditRichCtrl::kRichCmdClear, CVyxEditRichCtrl::kRichCmdPaste,
                                            CVyxEditRichCtrl::kRichCmdSelectAll}));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Betűkészlet"));
    EXPECT_FALSE(enabled(*menu, CVyxEditRichCtrl::kRichCmdUndo));
    EXPECT_TRUE(enabled(*menu, CVyxEditRichCtrl::kRichCmdCopy));
    EXPECT_FALSE(enabled(*menu, CVyxEditRichCtrl::kRichCmdSelectAll));

    QTest::keyClicks(rich, QStringLiteral("uj"));
    EXPECT_EQ(reports, 0) << "change reports are off";
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("uj"));
    menu = rich->BuildContextMenu();
    EXPECT_TRUE(enabled(*menu, CVyxEditRichCtrl::kRichCmdUndo));
    EXPECT_TRUE(enabled(*menu, CVyxEditRichCtrl::kRichCmdSelectAll));
    EXPECT_FALSE(enabled(*menu, CVyxEditRichCtrl::kRichCmdCopy));

    // The font command reaches the field, capped at 20 points, and keeps the layout.
    const auto oldChooser = CVyxEditRichCtrl::s_fontChooser;
    CVyxEditRichCtrl::s_fontChooser = [](QFont& font, QWidget*) {
        font = QFont(QStringLiteral("DejaVu Sans"), 36);
        return true;
    };
    const bool ran = rich->RunCommand(CVyxEditRichCtrl::kRichCmdFont);
    CVyxEditRichCtrl::s_fontChooser = oldChooser;
    EXPECT_TRUE(ran);
    EXPECT_EQ(l.head->m_lf.lfHeight, -27) << "20 points at 96 dpi";
    EXPECT_EQ(rich->font().pixelSize(), 27);
    EXPECT_EQ(rich->LinePitch(), 24);
    EXPECT_EQ(rich->toPlainText(), QStringLiteral("uj"));

    menu.reset(); // a child of the editor: gone before the editor is
    l.head->EndEdit();
    Flush();
    EXPECT_EQ(l.head->m_strValue, QStringLiteral("uj"));
}

// A full chain, emptied, then given a larger font from the edit menu: undoing the deletion would
// bring back more than the lines hold under that font, so Ctrl+Z and the menu's "Visszavon" are
// refused with the editor left as it was; with the old font back the undo is taken, and closing
// stores every letter of it.
TEST_F(EditStdLines, AnUndoThatWouldWrapPastTheLastLineIsRefused)
{
    Lines l = MakeLines();
    l.head->m_lf.lfHeight = -12;
    ASSERT_TRUE(l.head->OnClicked());
    CVyxEditRichCtrl* rich = l.head->RichEditor();
    ASSERT_NE(rich, nullptr);
    rich->setFocus();
    QTest::keyClick(rich, Qt::Key_A, Qt::ControlModifier);
    const QString words = QStringLiteral("Tükörfúrógép ");
    QString full;
    for (int typed = 0; typed < 1000; ++typed) {
        full = rich->toPlainText();
        // Each letter as a key press with its text, as a Hungarian keyboard delivers it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(words.at(typed % words.size())));
        QApplication::sendEvent(rich, &press);
        if (rich->toPlainText() == full)
            break;
    }
    ASSERT_EQ(l.head->PaperLines(full).size(), 3u) << "the three lines are full";
    QTest::keyClick(rich, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(rich, Qt::Key_Delete);
    ASSERT_EQ(rich->toPlainText(), QString());

    const auto oldChooser = CVyxEditRichCtrl::s_fontChooser;
    const auto choose = [rich](int points) {
        CVyxEditRichCtrl::s_fontChooser = [points](QFont& font, QWidget*) {
            font.setPointSize(points);
            return true;
        };
        rich->RunCommand(CVyxEditRichCtrl::kRichCmdFont);
    };
    choose(20);
    EXPECT_EQ(l.head->m_lf.lfHeight, -27) << "an empty text fits under any font";
    QTest::keyClick(rich, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rich->toPlainText(), QString()) << "Ctrl+Z refused";
    rich->RunCommand(CVyxEditRichCtrl::kRichCmdUndo);
    EXPECT_EQ(rich->toPlainText(), QString()) << "Visszavon refused";
    EXPECT_TRUE(rich->document()->isUndoAvailable()) << "the step is still there to undo";

    choose(9);
    CVyxEditRichCtrl::s_fontChooser = oldChooser;
    QTest::keyClick(rich, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rich->toPlainText(), full) << "under the old font the undo fits";
    l.head->EndEdit();
    Flush();
    EXPECT_EQ(l.head->GetValue(), full);
}

TEST_F(EditStdLines, ContinuationClickOpensFromTheHeadWhoseFlagsDecide)
{
    // A one-line head with two continuation lines.
    auto* head = Add<CVyxCtrlEditStd>(1, 100, 100, 200, kEditStandard);
    auto* second = Add<CVyxCtrlEditStdCont>(2, 100, 124, 200, kEditTextNextItem);
    auto* third = Add<CVyxCtrlEditStdCont>(3, 100, 148, 200, kEditTextNextItem);
    Link({head, second, third});
    third->m_strValue = QStringLiteral("harom");
    head->m_bReadOnly = true;
    EXPECT_FALSE(third->OnClicked()) << "a read-only head opens nothing";
    EXPECT_EQ(third->m_pEditor, nullptr);
    head->m_bReadOnly = false;
    ASSERT_TRUE(third->OnClicked());
    EXPECT_NE(head->m_pEditor, nullptr);
    EXPECT_NE(second->m_pEditor, nullptr);
    ASSERT_NE(third->m_pEditor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), third->m_pEditor);
    EXPECT_EQ(third->m_pEditor->SelStart(), 0);
    EXPECT_EQ(third->m_pEditor->SelEnd(), third->m_pEditor->Text().size());
    EXPECT_FALSE(head->m_pEditor->IsMultiLine()) << "each line its own one-line editor";
    EXPECT_EQ(third->m_pEditor->Text(), QStringLiteral("harom"));
    head->EndEdit();
    Flush();
    EXPECT_EQ(third->m_pEditor, nullptr);
    EXPECT_EQ(third->m_strValue, QStringLiteral("harom")) << "every line keeps its own text";
    EXPECT_EQ(head->m_strValue, QString());

    // A ring of continuation lines: the walk back stops at the repeat.
    third->m_idConnectedNext = CKvrNode::ControlId(second->GetId(), page->m_nPageId);
    second->m_idConnectedPrev = CKvrNode::ControlId(third->GetId(), page->m_nPageId);
    second->OnClicked(); // returns: no endless walk back
    head->EndEdit();
    second->EndEdit();
    third->EndEdit();
    Flush();
}

// The rich editor over a three-line chain at 100 % and 150 %, painted as the page window does;
// the pictures go to QUILLON_SHOT_DIR when set (for looking at them).
TEST_F(EditStdLines, RichEditorOverTheLinesRenders)
{
    Lines l = MakeLines();
    l.head->m_lf.lfHeight = -13;
    l.third->m_strValue = QStringLiteral("gamma");
    for (double zoom : {1.0, 1.5}) {
        for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(l.head), static_cast<CVyxCtrlEdit*>(l.second),
                                static_cast<CVyxCtrlEdit*>(l.third)})
            f->SetZoom(zoom);
        ASSERT_TRUE(l.head->OnClicked());
        l.head->RichEditor()->setPlainText(QStringLiteral("Az első sor szövege folytatódik a második sorban, "
                                                          "és a harmadikban ér véget."));
        l.head->SetZoom(zoom);
        QWidget* w = host.HostWidget();
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(l.head), static_cast<CVyxCtrlEdit*>(l.second),
                                    static_cast<CVyxCtrlEdit*>(l.third)})
                f->Draw(p, false, kOutScreen);
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    child->render(&p, child->pos());
        }
        if (!qEnvironmentVariableIsEmpty("QUILLON_SHOT_DIR"))
            image.save(QDir(qEnvironmentVariable("QUILLON_SHOT_DIR"))
                           .filePath(QStringLiteral("editstd-multiline-%1.png").arg(int(zoom * 100))));
        const QRect e = l.head->RichEditor()->geometry();
        EXPECT_EQ(image.pixelColor(e.left() + 3, e.bottom() - 3).rgb(), QColor(255, 255, 192).rgb());
        l.head->EndEdit();
        Flush();
    }
}

} // namespace

// The tree, court, notary, chamber and attachment-name pickers.

#include "ConfigTestSupport.h"
#include "tests/support/DialogLook.h"

#include "config/pickers/SelectChamber.h"
#include "config/pickers/SelectMellekletNeve.h"
#include "config/pickers/TreePickers.h"
#include "core/XMLTree.h"
#include "platform/ProfileStore.h"

#include <QTest>
#include <QApplication>
#include <QImage>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The form page stand-in: records the named messages it receives.
class PickerOwner : public QWidget
{
public:
    // One received message: its number and its first parameter. In the tree dialog's case the
    // parameter is the number handed to SetMessageValue, so a test can check that the value makes
    // the round trip.
    struct Got { int message; std::uintptr_t wParam; };
    std::vector<Got> got;
    // Filtered by message number because several pickers in one test can share this owner. The
    // count runs from the start of the test, or from the last got.clear().
    int Count(int message) const
    {
        int n = 0;
        for (const Got& g : got)
            n += g.message == message ? 1 : 0;
        return n;
    }

protected:
    // The event type is compared before the static_cast, which is valid only for that type.
    // Recorded messages are consumed here; other events go on to QWidget, so showing and painting
    // still work.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::CNamedMessageEvent::EventType()) {
            auto* m = static_cast<platform::CNamedMessageEvent*>(e);
            got.push_back({m->Message(), m->WParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

class Pickers : public configtest::ConfigFixture
{
protected:
    // The base fixture comes first. Load then gives m_config a configuration packed from an empty
    // list, so a tree exists only when a test adds it with Tree(); both Tree() and Db() need
    // m_config to be loaded.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
    }
    // Adds a tree definition to the loaded configuration under the given file type. Leading TABs
    // in the text give the depth of an item. A second call with the same type doesn't replace the
    // first definition: the duplicate test relies on both being present.
    void Tree(const QString& text, int fileType)
    {
        CConfig::ParseTreeDefinition(*m_config, configtest::Utf16(text), QStringLiteral("t%1.tree").arg(fileType),
                                     fileType);
    }
    // The handle is borrowed from m_config and is not to be closed by the caller.
    sqlite3* Db() { return m_config->m_DefinitionsDb.getHandle(); }
    // Searches all depths for the exact text and takes the first hit, so texts used in a test tree
    // should be unique. A missing text gives null, which many callers pass straight on to
    // setCurrentItem; the text must therefore match the definition to the letter.
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // The pickers post their messages instead of sending them. Without this call before a check,
    // the message would still be queued, and a check that nothing arrived would pass without
    // proving anything.
    static void Pump() { QCoreApplication::sendPostedEvents(); }
    static void Shot(QWidget* w, const char* name)
    {
        // Looked at by eye: each picker rendered offscreen beside the test program.
        w->show();
        QImage image(w->size(), QImage::Format_ARGB32);
        // A QImage made from a size has undefined pixels, so it is filled before the widget paints
        // over it.
        image.fill(Qt::white);
        w->render(&image);
        image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/") + QString::fromLatin1(name));
    }
    // Lives as long as the test object, hence longer than the pickers declared inside a test body.
    // Its record is shared by all of them, so a test that reuses it either clears it or counts by
    // message number.
    PickerOwner m_owner;
};

// The object names of the widgets the Tab key visits from the first one, checking on the way
// that each next stop lies to the right on the same row or on a row further down.
QStringList PickerTabChainInReadingOrder(QWidget& dialog, QWidget* first)
{
    const std::vector<QWidget*> chain = testsupport::TabChain(dialog, first);
    QStringList names;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        names << chain[i]->objectName();
        if (i == 0)
            continue;
        // Neighbours in the chain may have different parents, so both rectangles are mapped into
        // the dialog's coordinates before they are compared.
        const QRect a(chain[i - 1]->mapTo(&dialog, QPoint()), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(&dialog, QPoint()), chain[i]->size());
        // Two widgets share a row when their vertical spans overlap; equal tops are not required.
        // A 24 pixel high widget at top 10 has bottom 33, so one at top 12 is on its row, and one
        // at top 40 is on a later row.
        const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
        EXPECT_TRUE(sameRow ? b.left() >= a.right() : b.top() >= a.bottom())
            << chain[i - 1]->objectName().toStdString() << " -> " << chain[i]->objectName().toStdString();
    }
    return names;
}

} // namespace

// A directive is a percent sign, a letter, its number and a semicolon: L takes characters from the
// left, R from the right, M from a zero-based position with a count. For "Szeged", "%L3;-%R2;"
// gives "Sze", the literal dash, then "ed". For "abcdef", "%M1,2;" skips one character and takes
// "bc"; with the count left out, M gives nothing.
TEST(TreeDlgFormat, Directives)
{
    struct Case { const char16_t* format; const char16_t* text; const char16_t* expected; };
    const Case cases[] = {
        {u"%L3;-%R2;", u"Szeged", u"Sze-ed"},
        {u"%M1,2;", u"abcdef", u"bc"},
        {u"%M1;", u"abcdef", u""},
        {u"[%L20;]", u"abc", u"[abc]"},      // shorter text: all of it
        {u"%Lx5;", u"abcdef", u"abcde"},     // characters before the number skipped
        {u"a%%b%x", u"t", u"a%%b%x"},        // other directives copied as they stand
        {u"x%L", u"abc", u"x"},               // no number: formatting ends
        {u"x%L2", u"abc", u"x"},              // the format ends right after the number
        {u"%R9;", u"", u""},
        {u"%M9,3;", u"abc", u""},             // position past the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreeDlgFormat(QString::fromUtf16(c.format), QString::fromUtf16(c.text)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.format).toStdString();
}

// The steps build on each other: the second choice extends the first one's result, and the final
// message count is the sum over the test. Inserting a choice in the middle changes the later
// expectations.
TEST_F(Pickers, TreeDlgFromItsTreeDescriptionRowAndFromLines)
{
    // Depth comes from the TABs: "Csoport" and "Másik" are level 0, the towns level 1. With an out
    // level of 1 only the towns can be chosen, and the format turns a chosen text into its first
    // three characters, a dash and its last two.
    Tree(QStringLiteral("#Caption=Mellékletek\n#OutLevel=1\n#OutFormat=%L3;-%R2;\nCsoport\n\tSzeged\n\tBudapest XI\n"
                        "Másik\n\tPécs\n"),
         32);
    CTreeDlg dlg(&m_owner, 32);
    ASSERT_TRUE(dlg.LoadDefinition(Db()));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Mellékletek"));
    EXPECT_EQ(dlg.OutLevel(), 1);
    ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 2);
    // This number must come back as the wParam of the posted message, checked below.
    dlg.SetMessageValue(51);

    // A top-level item is a group: nothing is posted, no flag changes.
    dlg.Tree()->setCurrentItem(Find(dlg.Tree(), QStringLiteral("Csoport")));
    Pump();
    EXPECT_TRUE(m_owner.got.empty());
    EXPECT_FALSE(dlg.TakeSelectedFlag());

    dlg.Tree()->setCurrentItem(Find(dlg.Tree(), QStringLiteral("Szeged")));
    Pump();
    ASSERT_EQ(m_owner.Count(TreeDlgMessage()), 1);
    EXPECT_EQ(m_owner.got.back().wParam, 51u);
    EXPECT_EQ(dlg.Result(), QStringLiteral("Sze-ed"));
    // Reading the flag also clears it, so one choice is reported once: the first call gives true,
    // the second false.
    EXPECT_TRUE(dlg.TakeSelectedFlag());
    EXPECT_FALSE(dlg.TakeSelectedFlag());
    // Used twice: both results one after the other.
    dlg.Tree()->setCurrentItem(Find(dlg.Tree(), QStringLiteral("Pécs")));
    // "Pécs" has four characters, so its first three and last two overlap: "Péc", dash, "cs". The
    // text is appended to "Sze-ed" with no separator. No Pump runs here, so this choice's message
    // is still waiting when the dialog is closed.
    EXPECT_EQ(dlg.Result(), QStringLiteral("Sze-edPéc-cs"));
    // Item texts come back from their encoded element names.
    EXPECT_NE(Find(dlg.Tree(), QStringLiteral("Budapest XI")), nullptr);

    // Closing posts the same message with the closed flag; the window stays.
    dlg.close();
    Pump();
    EXPECT_TRUE(dlg.IsClosed());
    // Three messages in all: the choice of "Szeged", the choice of "Pécs" delivered only by the
    // last Pump, and the closing.
    EXPECT_EQ(m_owner.Count(TreeDlgMessage()), 3);

    // Definition lines: header cut at "=" and ",", outline by TABs, out level respected.
    CTreeDlg lines(&m_owner, 0);
    // The doubled "#" before Caption is accepted like a single one. The format value ends at the
    // comma, so "%L2,%R2" is kept as "%L2". The four plain lines give the branch a, b, c and a
    // second root d.
    lines.SetDefinitionLines({QStringLiteral("##Caption=Fa"), QStringLiteral("#OutFormat=%L2,%R2"),
                              QStringLiteral("#OutLevel=2"), QStringLiteral("a"), QStringLiteral("\tb"),
                              QStringLiteral("\t\tc"), QStringLiteral("d")});
    EXPECT_EQ(lines.OutFormat(), QStringLiteral("%L2"));
    EXPECT_EQ(lines.Caption(), QStringLiteral("Fa"));
    ASSERT_EQ(lines.Tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* c = Find(lines.Tree(), QStringLiteral("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent()->text(0), QStringLiteral("b"));
    // The first dialog reported to the same owner, so its three messages have to go before
    // checking that this one stays silent.
    m_owner.got.clear();
    lines.Tree()->setCurrentItem(Find(lines.Tree(), QStringLiteral("b"))); // level 1 < 2
    Pump();
    EXPECT_TRUE(m_owner.got.empty());
}

// Loading needs exactly one stored definition of the file type. With none, with two, or with a
// null database handle it returns false, and the tree is left without items instead of being
// filled from one of the candidates.
TEST_F(Pickers, TreeDlgMissingOrDuplicatedDefinitionLeavesTheTreeEmpty)
{
    CTreeDlg none(&m_owner, 32);
    EXPECT_FALSE(none.LoadDefinition(Db()));
    EXPECT_EQ(none.Tree()->topLevelItemCount(), 0);
    // Both definitions go in under type 32, so the lookup that follows finds two.
    Tree(QStringLiteral("#Caption=A\nx\n\ty\n"), 32);
    Tree(QStringLiteral("#Caption=B\nx\n\ty\n"), 32);
    CTreeDlg twice(&m_owner, 32);
    EXPECT_FALSE(twice.LoadDefinition(Db()));
    EXPECT_EQ(twice.Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(twice.LoadDefinition(nullptr));
}

// At depth 1 a separate last word "Bíróság" is cut off in any letter case, unless the caller asks
// to keep it. "Fővárosi Bíróság" becomes "Fővárosi", while "Szegedi Járásbíróság" stays because
// the ending is part of a longer word. The word standing alone also stays, so the name never
// becomes empty in that case, and at depth 2 the text is left as it is.
TEST(CourtName, DepthAndKeepWhole)
{
    struct Case { const char16_t* text; int depth; bool keep; const char16_t* expected; };
    const Case cases[] = {
        {u"Szegedi Járásbíróság", 1, false, u"Szegedi Járásbíróság"},
        {u"Fővárosi Bíróság", 1, false, u"Fővárosi"},
        {u"Fővárosi BÍRÓSÁG", 1, false, u"Fővárosi"},
        {u"Fővárosi Bíróság", 1, true, u"Fővárosi Bíróság"},
        {u"Fővárosi Bíróság", 2, false, u"Fővárosi Bíróság"},
        {u"Bíróság", 1, false, u"Bíróság"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSelectCourt::CourtName(QString::fromUtf16(c.text), c.depth, c.keep), QString::fromUtf16(c.expected));
}

TEST_F(Pickers, CourtAndNotaryReportTheirChoiceAndClosing)
{
    // Three levels: the group at 0, the court at 1, its address line at 2. The out level of 1
    // makes the court and the line below it choosable, but not the group.
    Tree(QStringLiteral("#Caption=Bíróságok\n#OutLevel=1\nTörvényszékek\n\tFővárosi Bíróság\n\t\t1055 Budapest, Markó "
                        "u. 16.\nJárások\n\tSzegedi Járásbíróság\n"),
         6);
    CSelectCourt court(&m_owner);
    ASSERT_TRUE(court.LoadTree(Db()));
    court.Tree()->setCurrentItem(Find(court.Tree(), QStringLiteral("Törvényszékek")));
    Pump();
    EXPECT_TRUE(m_owner.got.empty());
    court.Tree()->setCurrentItem(Find(court.Tree(), QStringLiteral("Fővárosi Bíróság")));
    Pump();
    EXPECT_EQ(m_owner.Count(CourtDlgMessage()), 1);
    EXPECT_TRUE(court.TakeSelectedFlag());
    // The chosen row reads "Fővárosi Bíróság"; the result has already been through the shortening
    // that CourtName does at depth 1.
    EXPECT_EQ(court.Result(), QStringLiteral("Fővárosi"));
    EXPECT_EQ(court.Level(), 1);
    court.Tree()->setCurrentItem(Find(court.Tree(), QStringLiteral("1055 Budapest, Markó u. 16.")));
    EXPECT_EQ(court.Level(), 2);
    court.move(40, 50);
    court.reject();
    EXPECT_TRUE(court.IsClosed());
    // Closing stores the window's place in the profile. The value is compared with the dialog's
    // actual position and not with 40, since a window system may adjust a move. The default of -1
    // would show that nothing had been stored.
    EXPECT_EQ(m_services->Profile().GetProfileInt(QStringLiteral("CourtDlg"), QStringLiteral("PosX"), -1), court.pos().x());
    Shot(&court, "picker_court.png");

    // The notary is at level 2, with the detail lines at level 3 below. The address line has extra
    // blanks on purpose, after the colon and at the end.
    Tree(QStringLiteral("#Caption=Közjegyzők\nBudapest\n\tKerület\n\t\tDr. Minta Anna\n\t\t\tTelefon: 1\n\t\t\t"
                        "Irodacím:  Budapest, Fő u. 1. \n"),
         33);
    CSelectNotary notary(&m_owner);
    ASSERT_TRUE(notary.LoadTree(Db()));
    notary.Tree()->setCurrentItem(Find(notary.Tree(), QStringLiteral("Kerület"))); // level 1: nothing
    Pump();
    // Counting by the notary's own message number keeps the court dialog's messages, recorded by
    // the same owner, out of this check.
    EXPECT_EQ(m_owner.Count(NotaryDlgMessage()), 0);
    notary.Tree()->setCurrentItem(Find(notary.Tree(), QStringLiteral("Telefon: 1"))); // level 3: its notary
    Pump();
    EXPECT_EQ(m_owner.Count(NotaryDlgMessage()), 1);
    EXPECT_TRUE(notary.TakeSelectedFlag());
    // A detail line was chosen, but it stands for the notary above it: the result is the parent's
    // text and the level is reported as 2, not 3.
    EXPECT_EQ(notary.Result(), QStringLiteral("Dr. Minta Anna"));
    // The address comes from a sibling of the chosen line, the one starting with "Irodacím:". The
    // label is removed and the blanks around the rest are trimmed.
    EXPECT_EQ(notary.Address(), QStringLiteral("Budapest, Fő u. 1."));
    EXPECT_EQ(notary.Level(), 2);
    notary.Tree()->expandAll();
    Shot(&notary, "picker_notary.png");
}

// The court, notary and attachment-name trees by keyboard and by mouse: arrow keys only move the
// highlight (nothing posted, nothing chosen, the result untouched), Return chooses the row they
// reached; a click chooses its row, also the row the keys highlighted.
TEST_F(Pickers, TreePickersChooseByReturnOrClickNeverByArrows)
{
    // All three trees have one top-level item and a group with exactly two rows in it. The key
    // sequences below depend on that shape: from the group, Down reaches the first row and Down
    // again the second.
    Tree(QStringLiteral("#Caption=Bíróságok\nCégbíróságok\n\tFővárosi Törvényszék Cégbírósága\n"
                        "\tPécsi Törvényszék Cégbírósága\n"),
         6);
    Tree(QStringLiteral("#Caption=Közjegyzők\nBudapest\n\tI. kerület\n\t\tDr. Első Anna\n\t\tDr. Második Béla\n"), 33);
    // Taking 99 characters from the left returns these shorter texts whole, so the result can be
    // compared directly with the row text, as for the other two pickers.
    Tree(QStringLiteral("#Caption=Mellékletek\n#OutLevel=1\n#OutFormat=%L99;\nOkiratok\n\tAlapító okirat\n"
                        "\tAláírási címpéldány\n"),
         32);
    // The table holds a factory and not a finished dialog, because each way of choosing needs a
    // new picker with an empty result and an unset flag.
    const struct
    {
        const char* name;
        std::function<std::unique_ptr<CTreePickerBase>()> make;
        int message;
        QString group; // the row above the two the keys reach
        QString first;
        QString second;
    } cases[] = {
        {"court",
         [this] {
             // EXPECT is used in these factories because the ASSERT macros return without a value
             // and so can't stand in a function that returns one.
             auto p = std::make_unique<CSelectCourt>(&m_owner);
             EXPECT_TRUE(p->LoadTree(Db()));
             return std::unique_ptr<CTreePickerBase>(std::move(p));
         },
         CourtDlgMessage(), QStringLiteral("Cégbíróságok"), QStringLiteral("Fővárosi Törvényszék Cégbírósága"),
         QStringLiteral("Pécsi Törvényszék Cégbírósága")},
        {"notary",
         [this] {
             auto p = std::make_unique<CSelectNotary>(&m_owner);
             EXPECT_TRUE(p->LoadTree(Db()));
             return std::unique_ptr<CTreePickerBase>(std::move(p));
         },
         NotaryDlgMessage(), QStringLiteral("I. kerület"), QStringLiteral("Dr. Első Anna"), QStringLiteral("Dr. Második Béla")},
        {"attachment name",
         [this] {
             auto p = std::make_unique<CTreeDlg>(&m_owner, 32);
             EXPECT_TRUE(p->LoadDefinition(Db()));
             return std::unique_ptr<CTreePickerBase>(std::move(p));
         },
         TreeDlgMessage(), QStringLiteral("Okiratok"), QStringLiteral("Alapító okirat"), QStringLiteral("Aláírási címpéldány")},
    };
    enum Way { DownDownReturn, RightDownDownUp, DownDownClick, ClickFirst };
    for (const auto& c : cases) {
        // Four ways for each of three pickers make twelve runs. The two traces name the picker and
        // the way when a check inside a run fails.
        for (Way way : {DownDownReturn, RightDownDownUp, DownDownClick, ClickFirst}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(way));
            std::unique_ptr<CTreePickerBase> picker = c.make();
            QTreeWidget* tree = picker->Tree();
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            // Shown before any input: the key and mouse steps work on visible rows, and the click
            // needs a row's real rectangle.
            picker->show();
            tree->setFocus();
            QTreeWidgetItem* group = Find(tree, c.group);
            ASSERT_NE(group, nullptr);
            // The notary's group lies one level below "Budapest", so its parent must be open
            // before the group is a row the keys can start from. The other two groups are
            // top-level and have no parent.
            if (group->parent())
                group->parent()->setExpanded(true);
            // Setting the current item from code counts as a choice on a choosable row, as the
            // other tests use it. The start therefore has to be a group, and the record is cleared
            // afterwards so that earlier runs don't count.
            tree->setCurrentItem(group); // a group: no choice
            Pump();
            m_owner.got.clear();
            // Pump goes first so that a wrongly posted message is seen. The flag check also resets
            // the flag, which does no harm because it is expected to be unset.
            const auto chosenNothing = [&] {
                Pump();
                EXPECT_EQ(m_owner.Count(c.message), 0);
                EXPECT_FALSE(picker->TakeSelectedFlag());
                EXPECT_TRUE(picker->Result().isEmpty()) << picker->Result().toStdString();
            };
            // The row is scrolled into view so that its rectangle lies inside the viewport, where
            // an item view receives its mouse events. A missing row leaves only this lambda, and
            // the checks after the switch then fail too.
            const auto click = [&](const QString& row) {
                QTreeWidgetItem* item = Find(tree, row);
                ASSERT_NE(item, nullptr);
                tree->scrollToItem(item);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
            };
            QString want = c.second;
            switch (way) {
            case DownDownReturn:
                tree->expandAll();
                QTest::keyClick(tree, Qt::Key_Down);
                chosenNothing();
                QTest::keyClick(tree, Qt::Key_Down);
                chosenNothing();
                QTest::keyClick(tree, Qt::Key_Return);
                break;
            case RightDownDownUp: // the branch opened by the keyboard; arrows alone
                // Right opens the group, then Down, Down and Up pass the first row, the second and
                // the first again. The highlight ends on the first row without anything being
                // chosen.
                QTest::keyClick(tree, Qt::Key_Right);
                QTest::keyClick(tree, Qt::Key_Down);
                QTest::keyClick(tree, Qt::Key_Down);
                QTest::keyClick(tree, Qt::Key_Up);
                chosenNothing();
                // Proves that the keys did reach the tree. If they had been lost, the check that
                // nothing was chosen would pass for the wrong reason.
                EXPECT_EQ(tree->currentItem()->text(0), c.first) << "the highlight moved";
                // An empty expectation marks the run without a choice; the checks after the switch
                // are skipped for it.
                want.clear();
                break;
            case DownDownClick: // the row the keys reached, clicked
                tree->expandAll();
                QTest::keyClick(tree, Qt::Key_Down);
                QTest::keyClick(tree, Qt::Key_Down);
                chosenNothing();
                // The keys have already made this row current, so the click causes no change of
                // the current item. The choice must come from the click itself.
                click(c.second);
                break;
            case ClickFirst:
                tree->expandAll();
                click(c.first);
                want = c.first;
                break;
            }
            Pump();
            if (want.isEmpty())
                continue;
            // Exactly one: a click on another row both moves the highlight and chooses, and the
            // two together must not post twice.
            EXPECT_EQ(m_owner.Count(c.message), 1);
            EXPECT_TRUE(picker->TakeSelectedFlag());
            EXPECT_EQ(picker->Result(), want);
        }
    }
}

TEST_F(Pickers, ChamberFilterSelectsOneRowAndAppliesNameAndAddress)
{
    CSelectChamber chamber(&m_owner);
    // An entry is a name with an optional address after "|". Two names begin with "B" but only one
    // with "Bu", which the filter steps below need.
    chamber.SetEntries({QStringLiteral("Budapesti Ügyvédi Kamara|1055 Budapest"), QStringLiteral("Pécsi Ügyvédi Kamara"),
                        QStringLiteral("Baranya Megyei Ügyvédi Kamara")});
    chamber.SetCurrentName(QStringLiteral("Pécsi"));
    QString name;
    QString address;
    int applied = 0;
    chamber.SetApplyHandler([&](const QString& n, const QString& a) {
        ++applied;
        name = n;
        address = a;
    });
    // Fills the list from the entries and selects the row that begins with the current name:
    // "Pécsi" leads to row 1.
    chamber.Populate();
    EXPECT_EQ(chamber.List()->currentRow(), 1);
    EXPECT_EQ(applied, 0); // preselection applies nothing

    chamber.FilterEdit()->setText(QStringLiteral("b")); // two rows begin with it
    EXPECT_TRUE(chamber.List()->selectedItems().isEmpty());
    // The match is on the beginning of the name and ignores case. "bu" drops the "Baranya" row
    // that "b" still matched, and a single match is what makes the filter select a row.
    chamber.FilterEdit()->setText(QStringLiteral("bu"));
    ASSERT_EQ(chamber.List()->selectedItems().size(), 1);
    EXPECT_EQ(chamber.List()->selectedItems().first()->text(), QStringLiteral("Budapesti Ügyvédi Kamara"));
    EXPECT_EQ(applied, 0); // filtering selects without applying
    chamber.accept();      // Enter
    Pump();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(name, QStringLiteral("Budapesti Ügyvédi Kamara"));
    EXPECT_EQ(address, QStringLiteral("1055 Budapest"));
    EXPECT_EQ(m_owner.Count(EndEditMessage()), 1);
    // With true, the text is cut before the word "Kamara" in any letter case, and the blank before
    // it goes too. A text without that word gives an empty string, so it isn't inserted
    // unshortened; with false the name comes back unchanged.
    EXPECT_EQ(CSelectChamber::InsertText(name, true), QStringLiteral("Budapesti Ügyvédi"));
    EXPECT_EQ(CSelectChamber::InsertText(QStringLiteral("Pécsi Ügyvédi KAMARA"), true), QStringLiteral("Pécsi Ügyvédi"));
    EXPECT_EQ(CSelectChamber::InsertText(QStringLiteral("Ügyvédek"), true), QString());
    EXPECT_EQ(CSelectChamber::InsertText(name, false), name);
    chamber.FilterEdit()->clear();
    Shot(&chamber, "picker_chamber.png");
}

TEST_F(Pickers, AttachmentNamesRoundTripTheirCountAndLanguage)
{
    Tree(QStringLiteral("#Caption=Mellékletek neve\nOkiratok\n\tAlapító okirat\n\tAláírási címpéldány\n"), 32);
    XMLTree xml;
    XMLNode* data = nullptr;
    // The first entry has a count and a language that differ from the defaults given to a newly
    // added name, so a lost value would show. The second has no name.
    ASSERT_EQ(xml.Parse(QStringLiteral("<melleklet:Mellékletek><melleklet:MellékletekSzáma>2</melleklet:MellékletekSzáma>"
                                       "<melleklet:Melléklet><melleklet:Megnevezés>Meghatalmazás</melleklet:Megnevezés>"
                                       "<db:Darab>3</db:Darab><melleklet:Nyelv>angol</melleklet:Nyelv></melleklet:Melléklet>"
                                       "<melleklet:Melléklet><db:Darab>9</db:Darab></melleklet:Melléklet>"
                                       "</melleklet:Mellékletek>"),
                        data),
              0);
    // The picker reads its entries from the node, which belongs to xml; the last argument is the
    // element name that the output is wrapped in.
    CSelectMellekletNeve picker(&m_owner, data, QStringLiteral("melleklet:Mellékletek"));
    ASSERT_TRUE(picker.LoadTree(Db()));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Mellékletek neve"));
    ASSERT_EQ(picker.Selected()->count(), 1); // the entry without a name is skipped
    picker.AddSelected(Find(picker.Tree(), QStringLiteral("Okiratok")));       // has children: not added
    picker.AddSelected(Find(picker.Tree(), QStringLiteral("Alapító okirat")));
    picker.AddSelected(Find(picker.Tree(), QStringLiteral("Alapító okirat"))); // once only
    ASSERT_EQ(picker.Selected()->count(), 2);

    // The node is built in the given tree and the caller has to release it there with DeleteNode,
    // as is done after turning it into text.
    XMLNode* out = picker.GetSelectionXml(xml);
    QString text;
    xml.ToString(out, text, {}, {}, -1);
    xml.DeleteNode(out);
    // Line breaks are removed so that the comparison depends only on elements and texts.
    text.remove(u'\r').remove(u'\n');
    // The count of 2 is that of the listed entries: one read, one added, the nameless one gone.
    // The read entry keeps 3 and "angol"; the one added from the tree gets 1 and "magyar".
    EXPECT_EQ(text, QStringLiteral("<melleklet:Mellékletek><melleklet:MellékletekSzáma>2</melleklet:MellékletekSzáma>"
                                   "<melleklet:Melléklet><melleklet:Megnevezés>Meghatalmazás</melleklet:Megnevezés>"
                                   "<db:Darab>3</db:Darab><melleklet:Nyelv>angol</melleklet:Nyelv></melleklet:Melléklet>"
                                   "<melleklet:Melléklet><melleklet:Megnevezés>Alapító okirat</melleklet:Megnevezés>"
                                   "<db:Darab>1</db:Darab><melleklet:Nyelv>magyar</melleklet:Nyelv></melleklet:Melléklet>"
                                   "</melleklet:Mellékletek>"));
    picker.Tree()->expandAll();
    Shot(&picker, "picker_mellekletneve.png");

    // The load button hands 986 back; an empty list gives the bare element.
    int command = 0;
    picker.SetCommandSink([&](int c) { command = c; });
    picker.findChild<QPushButton*>(QStringLiteral("11130"))->click();
    Pump();
    EXPECT_EQ(command, 986);
    EXPECT_FALSE(picker.IsClosed());
    // This button empties the list. The element built afterwards has no children, so even the
    // count element is left out.
    picker.findChild<QPushButton*>(QStringLiteral("11161"))->click();
    XMLNode* empty = picker.GetSelectionXml(xml);
    EXPECT_EQ(empty->GetChildCount(), 0);
    xml.DeleteNode(empty);
    picker.close();
    Pump();
    EXPECT_TRUE(picker.IsClosed());
}

TEST_F(Pickers, EveryPickerHasATitleWithoutItsTree)
{
    CSelectCourt court(&m_owner);
    CSelectNotary notary(&m_owner);
    CSelectChamber chamber(&m_owner);
    CSelectMellekletNeve names(&m_owner, nullptr, QStringLiteral("melleklet:Mellékletek"));
    EXPECT_FALSE(names.LoadTree(Db())); // no tree 32 in this configuration
    CTreeDlg tree(&m_owner, 32);
    EXPECT_FALSE(tree.LoadDefinition(Db()));
    CTreeDlg lines(&m_owner, 0);
    // An empty caption in the definition must not blank the title, so it is tested beside the
    // pickers that have no definition.
    lines.SetDefinitionLines({QStringLiteral("#Caption="), QStringLiteral("a")});
    // The list type is spelled out because the pointers have different types, from which a braced
    // list could not deduce a common one.
    for (const QDialog* picker :
         std::initializer_list<const QDialog*>{&court, &notary, &chamber, &names, &tree, &lines})
        EXPECT_FALSE(picker->windowTitle().isEmpty()) << picker->objectName().toStdString();
    EXPECT_FALSE(chamber.FilterEdit()->placeholderText().isEmpty());
}

TEST_F(Pickers, AttachmentListButtonsAddDeleteAndMoveEntries)
{
    Tree(QStringLiteral("#Caption=Mellékletek neve\nOkiratok\n\tAlapító okirat\n\tAláírási címpéldány\n"), 32);
    XMLTree xml;
    XMLNode* data = nullptr;
    ASSERT_EQ(xml.Parse(QStringLiteral("<melleklet:Mellékletek><melleklet:Melléklet><melleklet:Megnevezés>Meghatalmazás"
                                       "</melleklet:Megnevezés><db:Darab>3</db:Darab><melleklet:Nyelv>angol</melleklet:Nyelv>"
                                       "</melleklet:Melléklet></melleklet:Mellékletek>"),
                        data),
              0);
    CSelectMellekletNeve picker(&m_owner, data, QStringLiteral("melleklet:Mellékletek"));
    ASSERT_TRUE(picker.LoadTree(Db()));
    picker.show();
    // Looks the button up by object name and, on the way, requires a spoken name and a tooltip, so
    // each button used in this test is checked for both.
    const auto click = [&picker](const char* name) {
        auto* button = picker.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_GE(button->accessibleName().size(), 3) << name; // a word, not an arrow
        EXPECT_FALSE(button->toolTip().isEmpty()) << name;
        button->click();
    };
    const auto names = [&picker] {
        QStringList out;
        for (int i = 0; i < picker.Selected()->count(); ++i)
            out << picker.Selected()->item(i)->text();
        return out.join(u'|');
    };
    const auto xmlText = [&] {
        XMLNode* out = picker.GetSelectionXml(xml);
        QString text;
        xml.ToString(out, text, {}, {}, -1);
        xml.DeleteNode(out);
        return text.remove(u'\r').remove(u'\n');
    };
    picker.AddSelected(Find(picker.Tree(), QStringLiteral("Alapító okirat")));
    picker.AddSelected(Find(picker.Tree(), QStringLiteral("Aláírási címpéldány")));
    // No row is set before this: the name added last is the current one. It moves from index 2 to
    // 1 here, and to 0 with the next press.
    click("selectedUp");
    EXPECT_EQ(names(), QStringLiteral("Meghatalmazás|Aláírási címpéldány|Alapító okirat"));
    click("selectedUp");
    click("selectedUp"); // already first: stays
    EXPECT_EQ(names(), QStringLiteral("Aláírási címpéldány|Meghatalmazás|Alapító okirat"));
    // Row 1 is "Meghatalmazás". The first press takes it to the last place, 2; the second has
    // nowhere to go.
    picker.Selected()->setCurrentRow(1);
    click("selectedDown");
    click("selectedDown"); // already last: stays
    EXPECT_EQ(names(), QStringLiteral("Aláírási címpéldány|Alapító okirat|Meghatalmazás"));
    // The moved entry keeps its count and language.
    EXPECT_TRUE(xmlText().endsWith(QStringLiteral("<melleklet:Megnevezés>Meghatalmazás</melleklet:Megnevezés>"
                                                  "<db:Darab>3</db:Darab><melleklet:Nyelv>angol</melleklet:Nyelv>"
                                                  "</melleklet:Melléklet></melleklet:Mellékletek>")));
    picker.Selected()->setCurrentRow(0);
    click("selectedDelete");
    EXPECT_EQ(names(), QStringLiteral("Alapító okirat|Meghatalmazás"));
    // After deleting row 0 the entry that moved up into its place is current, so the buttons still
    // have a row to work on.
    EXPECT_EQ(picker.Selected()->currentRow(), 0);

    // A new name is typed in place; one left empty is dropped.
    const auto typeNew = [&](const QString& text) {
        click("selectedNew");
        // The item view creates this line edit as a child while a row is edited in place; it
        // exists only after the new button was pressed.
        auto* editor = picker.Selected()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        Pump();
        // Pump alone doesn't carry out a deferred delete outside an event loop, so that event type
        // is named explicitly. Otherwise the finished editor would still be found below, and could
        // be mistaken for the new one in the next call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
        EXPECT_FALSE(picker.Selected()->findChild<QLineEdit*>());
    };
    typeNew(QStringLiteral("Tagjegyzék"));
    EXPECT_EQ(names(), QStringLiteral("Alapító okirat|Meghatalmazás|Tagjegyzék"));
    typeNew(QString());
    EXPECT_EQ(names(), QStringLiteral("Alapító okirat|Meghatalmazás|Tagjegyzék"));

    // Dragging a name from the tree onto the list adds it; a group is refused.
    QAbstractItemModel* model = picker.Tree()->model();
    const QModelIndex group = model->index(0, 0);
    const QModelIndex name = model->index(1, 0, group);
    // Guards the index arithmetic above: the second child must be the name deleted from the list
    // earlier, so that dropping it is a real addition.
    ASSERT_EQ(name.data().toString(), QStringLiteral("Aláírási címpéldány"));
    EXPECT_FALSE(model->flags(group) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model->flags(name) & Qt::ItemIsDragEnabled);
    const auto drop = [&](const QModelIndex& index) {
        // The caller owns the data returned by mimeData. It is kept until both events have been
        // handled, since they only point to it.
        std::unique_ptr<QMimeData> mime(model->mimeData({index}));
        QWidget* target = picker.Selected()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        // The list must decide the same way on entering and on dropping; a drop accepted after a
        // refused entry would let a group in.
        EXPECT_EQ(dropped.isAccepted(), accepted);
        return accepted;
    };
    EXPECT_FALSE(drop(group));
    EXPECT_EQ(names(), QStringLiteral("Alapító okirat|Meghatalmazás|Tagjegyzék"));
    EXPECT_TRUE(drop(name));
    EXPECT_EQ(names(), QStringLiteral("Alapító okirat|Meghatalmazás|Tagjegyzék|Aláírási címpéldány"));
    // The repeated drop is accepted as a gesture but adds no second entry, so the count stays at
    // 4.
    EXPECT_TRUE(drop(name)); // once only
    EXPECT_EQ(picker.Selected()->count(), 4);

    picker.Tree()->expandAll();
    Shot(&picker, "picker_mellekletneve_buttons.png");
    EXPECT_EQ(PickerTabChainInReadingOrder(picker, picker.Tree()).join(u' '),
              QStringLiteral("tree selectedNew selectedDelete selectedUp selectedDown selected 11161 11130"));
}

TEST_F(Pickers, EscChangesNothingInAnyPicker)
{
    // Fault: Esc hid the attachment picker without marking it closed, and the next press of its
    // button wrote the hidden list into the form. Esc now does nothing in any picker.
    Tree(QStringLiteral("#Caption=Mellékletek neve\nOkiratok\n\tAlapító okirat\n"), 32);
    CSelectCourt court(&m_owner);
    CTreeDlg tree(&m_owner, 32);
    CSelectChamber chamber(&m_owner);
    CSelectMellekletNeve names(&m_owner, nullptr, QStringLiteral("melleklet:Mellékletek"));
    ASSERT_TRUE(names.LoadTree(Db()));
    for (QDialog* picker : std::initializer_list<QDialog*>{&court, &tree, &chamber, &names}) {
        picker->show();
        // Sent straight to the dialog, where QDialog's own handling of Esc would call reject().
        // The picker has to stop that, so visibility, the closed flag and the owner's record are
        // all checked.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(picker, &esc);
        Pump();
        EXPECT_TRUE(picker->isVisible()) << picker->objectName().toStdString();
    }
    EXPECT_FALSE(court.IsClosed());
    EXPECT_FALSE(tree.IsClosed());
    EXPECT_FALSE(names.IsClosed());
    EXPECT_FALSE(chamber.IsClosed());
    EXPECT_TRUE(m_owner.got.empty());

    // The chamber's close box tells the page (which frees it) as the attachment picker's does.
    chamber.close();
    Pump();
    EXPECT_TRUE(chamber.IsClosed());
    EXPECT_TRUE(chamber.isVisible()); // the owner destroys the window
    EXPECT_EQ(m_owner.Count(EndEditMessage()), 1);
}

TEST_F(Pickers, LettersTypedIntoTheChamberListReachTheFilter)
{
    // Fault: once a one-row filter had focused the list, typed letters went to the list's own
    // search instead of the filter.
    CSelectChamber chamber(&m_owner);
    chamber.SetEntries({QStringLiteral("Budapesti Ügyvédi Kamara"), QStringLiteral("Baranya Megyei Ügyvédi Kamara"),
                        QStringLiteral("Pécsi Ügyvédi Kamara")});
    chamber.Populate();
    chamber.show();
    chamber.FilterEdit()->setFocus();
    chamber.FilterEdit()->setText(QStringLiteral("bu"));
    ASSERT_EQ(chamber.List()->selectedItems().size(), 1);
    // Both events carry the key code of A, but different texts. The filter ends as "buda", so what
    // is passed on is the text of the event and not its key code.
    for (const QString& letter : {QStringLiteral("d"), QStringLiteral("a")}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letter);
        QApplication::sendEvent(chamber.List(), &key);
    }
    EXPECT_EQ(chamber.FilterEdit()->text(), QStringLiteral("buda"));
    ASSERT_EQ(chamber.List()->selectedItems().size(), 1);
    EXPECT_EQ(chamber.List()->selectedItems().first()->text(), QStringLiteral("Budapesti Ügyvédi Kamara"));
    // Arrow keys still move in the list.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // An arrow key has no text to pass on, so the filter has to stay as it was.
    QApplication::sendEvent(chamber.List(), &down);
    EXPECT_EQ(chamber.FilterEdit()->text(), QStringLiteral("buda"));
}

// Enter pressed in the list or in the filter applies the selected row: the dialog itself has no
// default button that would take the key.
TEST_F(Pickers, EnterInTheChamberListOrFilterAppliesTheSelectedRow)
{
    for (const bool inFilter : {false, true}) {
        SCOPED_TRACE(inFilter ? "filter" : "list");
        // Return is the main key and Enter the one on the keypad. Qt reports them as different
        // keys, so both are tried on both widgets.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            CSelectChamber chamber(&m_owner);
            chamber.SetEntries({QStringLiteral("Budapesti Ügyvédi Kamara|1055 Budapest"),
                                QStringLiteral("Pécsi Ügyvédi Kamara")});
            // Collects every call instead of keeping the last one, so the comparison with a
            // one-element list also catches a row applied twice.
            QStringList applied;
            chamber.SetApplyHandler([&](const QString& n, const QString& a) { applied << n + u'|' + a; });
            chamber.Populate();
            chamber.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&chamber));
            chamber.FilterEdit()->setFocus();
            QTest::keyClicks(chamber.FilterEdit(), QStringLiteral("bu"));
            ASSERT_EQ(chamber.List()->selectedItems().size(), 1);
            QWidget* target = inFilter ? static_cast<QWidget*>(chamber.FilterEdit()) : chamber.List();
            // Set again after typing because a filter that leaves one row may have moved the focus
            // to the list.
            target->setFocus();
            QTest::keyClick(target, key);
            Pump();
            EXPECT_EQ(applied, QStringList{QStringLiteral("Budapesti Ügyvédi Kamara|1055 Budapest")});
            chamber.hide();
        }
    }
}

TEST_F(Pickers, TreeDlgRunsModallyBothWays)
{
    const QStringList lines{QStringLiteral("#Caption=Választás"), QStringLiteral("#OutLevel=1"),
                            QStringLiteral("#OutFormat=%L99;"), QStringLiteral("Csoport"),
                            QStringLiteral("\tElem")};
    {
        CTreeDlg tree(&m_owner, 0);
        tree.SetDefinitionLines(lines);
        // DoModal blocks, so the choice is queued beforehand; the zero timer fires once the
        // dialog's own event loop runs.
        QTimer::singleShot(0, &tree, [&tree] {
            tree.Tree()->setCurrentItem(tree.Tree()->topLevelItem(0)->child(0));
        });
        EXPECT_EQ(tree.DoModal(), QDialog::Accepted);
        EXPECT_EQ(tree.Result(), QStringLiteral("Elem"));
        // In a modal run the return value reports the choice. The flag and the posted message
        // belong to the modeless use and stay untouched.
        EXPECT_FALSE(tree.TakeSelectedFlag());
    }
    {
        CTreeDlg tree(&m_owner, 0);
        tree.SetDefinitionLines(lines);
        QTimer::singleShot(0, &tree, [&tree] { tree.close(); }); // the close box
        EXPECT_EQ(tree.DoModal(), QDialog::Rejected);
        // Closing a modal run is reported as Rejected only; the closed flag that a modeless picker
        // sets is not raised.
        EXPECT_FALSE(tree.IsClosed());
    }
    Pump();
    EXPECT_TRUE(m_owner.got.empty()); // nothing posted either way
}

TEST(MellekletDrag, ImageAndHotSpot)
{
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    const QString text = QStringLiteral("Alapító & okirat");
    const QPixmap pm = MellekletDragPixmap(text, font);
    const QFontMetrics metrics(font);
    // Measured with the same font object as the picture, so the check holds even where the font is
    // replaced by another. The width covers the whole text, with "&" taken as an ordinary
    // character.
    EXPECT_EQ(pm.width(), metrics.horizontalAdvance(text) + 2);
    EXPECT_EQ(pm.height(), metrics.height() + 2);
    const QImage image = pm.toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, pm.height() / 2), QColor(Qt::white)); // the text starts 3 pixels in
    bool black = false;
    // Stops at the first dark pixel. A lightness limit is used instead of pure black because
    // smoothed glyph edges may be grey.
    for (int x = 3; x < image.width() && !black; ++x)
        for (int y = 0; y < image.height() && !black; ++y)
            black = image.pixelColor(x, y).lightness() < 80;
    EXPECT_TRUE(black);
    EXPECT_EQ(MellekletDragHotSpot(), QPoint(10, 14));
}

TEST_F(Pickers, PositionsOffEveryScreenAreIgnored)
{
    platform::CProfileStore& profile = m_services->Profile();
    // The positions are written before the dialogs are made, because a picker takes its stored
    // place during construction.
    for (const QString& section : {QStringLiteral("CourtDlg"), CSelectMellekletNeve::ProfileSection()}) {
        profile.WriteProfileInt(section, QStringLiteral("PosX"), 40000);
        profile.WriteProfileInt(section, QStringLiteral("PosY"), 30000);
    }
    CSelectCourt court(&m_owner);
    EXPECT_LT(court.pos().x(), 40000);
    CSelectMellekletNeve names(&m_owner, nullptr, QStringLiteral("melleklet:Mellékletek"));
    EXPECT_LT(names.pos().x(), 40000);
    // A place on the screen is taken.
    profile.WriteProfileInt(QStringLiteral("CourtDlg"), QStringLiteral("PosX"), 30);
    profile.WriteProfileInt(QStringLiteral("CourtDlg"), QStringLiteral("PosY"), 40);
    // A new dialog is needed, since the earlier one has already chosen its place. Here the stored
    // 30 and 40 must be used exactly.
    CSelectCourt placed(&m_owner);
    EXPECT_EQ(placed.pos(), QPoint(30, 40));
}

// The history combo (order, profile keys, completion, archive bytes), the registration-number,
// new-type and pictures dialogs, the resize helper's edge rules, the metadata page in a sheet and
// the footnote pop-up (fitting, colour, links and what they may open).

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/DialogLook.h"
#include "tests/support/TestSupport.h"
#include "widgets/CBaseRichEditCtrl.h"
#include "widgets/CCegjegyzekDlg.h"
#include "widgets/CHistoryCombo.h"
#include "widgets/CMetaDataPropPage.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CNewCtrlTypeDlg.h"
#include "widgets/CRtfTextDlg.h"
#include "widgets/DlgResizeHelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Headless services whose desktop hand-over is recorded instead of run.
class RecordingServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    // Reports success without starting anything, so callers take the normal path while a test
    // reads what would have been launched.
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return true;
    }
    // Grows in call order and keeps duplicates, so its size is also the number of openings since
    // the object was made.
    QStringList opened;
};

// GoogleTest builds a fresh fixture object for each test, so every one starts with its own folder,
// profile and empty opening list.
class SmallDialogs : public ::testing::Test
{
protected:
    // The returned pointer is kept because the fixture's services die with the fixture. Without
    // putting it back in TearDown, the global would point at a destroyed object.
    void SetUp() override { previous = platform::SetAppServices(&services); }
    void TearDown() override { platform::SetAppServices(previous); }

    // Key(3) gives "HistoryCombo3": the prefix handed to LoadHistory followed by the zero-based
    // place of the item.
    QString Key(int i) const { return QStringLiteral("HistoryCombo%1").arg(i); }
    QStringList Items(const QComboBox& combo) const
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }

    // The C++ literal holds a single backslash. The stale-key test reaches the same section
    // through QSettings as LocalSettings3/FindDlg.
    const QString section = QStringLiteral("LocalSettings3\\FindDlg");
    testsupport::CTempFolder folder;
    // Must stay below the folder: members are built in declaration order and this initializer asks
    // the folder for a path. In reverse order, the services go before the folder does.
    RecordingServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
};

// ---- history combo

TEST_F(SmallDialogs, HistoryKeepsTheNewestOnTopOnceTrimmedAndWithinItsMaximum)
{
    CHistoryCombo combo;
    // An editable QComboBox normally brings its own completer. It has to be absent here because
    // the class completes typed text itself through DoAutoComplete.
    EXPECT_EQ(combo.completer(), nullptr);
    EXPECT_TRUE(combo.isEditable());
    combo.SetMaxHistoryItems(3);
    // The return value is the index of the stored item, 0 for the top, and the surrounding blanks
    // are gone from the stored text.
    EXPECT_EQ(combo.AddString(QStringLiteral(" Abc ")), 0);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Abc"));
    combo.AddString(QStringLiteral("def"));
    combo.AddString(QStringLiteral("ABC")); // the older spelling goes
    // Equality ignores case, so "ABC" replaces "Abc" instead of joining it: two items remain, in
    // the newest spelling.
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("ABC"), QStringLiteral("def")}));
    EXPECT_EQ(combo.currentIndex(), 0);
    combo.AddString(QStringLiteral("x"));
    combo.AddString(QStringLiteral("y"));
    // With a maximum of 3, [ABC, def] becomes [x, ABC, def], and adding "y" then pushes out "def",
    // the oldest.
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("ABC")}));
    EXPECT_EQ(combo.AddString(QStringLiteral("   ")), -1); // an empty item would end the stored history
    combo.SetMaxHistoryItems(1);
    // Lowering the maximum cuts the existing list at once, from the bottom, without waiting for
    // the next AddString.
    EXPECT_EQ(Items(combo), QStringList{QStringLiteral("y")});
}

TEST_F(SmallDialogs, HistoryProfileKeysAreReadToAGapAndStaleOnesGo)
{
    // The profile is written directly here, bypassing the combo, so that loading is tested against
    // known keys: five numbered items and the current text under the bare prefix.
    platform::CProfileStore& profile = services.Profile();
    for (int i = 0; i < 5; ++i)
        profile.WriteProfileString(section, Key(i), QStringLiteral("szó%1").arg(i));
    profile.WriteProfileString(section, QStringLiteral("HistoryCombo"), QStringLiteral("szó1"));
    {
        CHistoryCombo combo;
        // The maximum is raised above five first, so that the limit cannot be what ends the
        // loading.
        combo.SetMaxHistoryItems(16);
        EXPECT_EQ(combo.LoadHistory(section, QStringLiteral("HistoryCombo")), QStringLiteral("szó1"));
        EXPECT_EQ(combo.count(), 5);
        EXPECT_EQ(combo.currentIndex(), 1); // the current text is an item: selected
        // Three items saved over five: keys 3 and 4 go.
        combo.SetMaxHistoryItems(3);
        // Emptying the edit field makes the save store an empty current text, which is checked
        // below under the bare prefix.
        combo.setEditText(QString());
        combo.SaveHistory(false);
    }
    // Key 2 is the last of the three items kept (0 to 2), so it marks the border between what is
    // written and what is removed.
    EXPECT_EQ(profile.GetProfileString(section, Key(2)), QStringLiteral("szó2"));
    EXPECT_FALSE(profile.HasValue(section, Key(3)));
    EXPECT_FALSE(profile.HasValue(section, Key(4)));
    EXPECT_EQ(profile.GetProfileString(section, QStringLiteral("HistoryCombo")), QString());

    // A gap at key 2 ends the reading there; a current text that is no item is shown as typed.
    profile.Remove(section, Key(2));
    // Keys 3 and 4 went with the save above, so 0, 1 and this 5 are left. It lies beyond the gap
    // and must not turn up among the items.
    profile.WriteProfileString(section, Key(5), QStringLiteral("túl"));
    profile.WriteProfileString(section, QStringLiteral("HistoryCombo"), QStringLiteral("új szöveg"));
    CHistoryCombo combo;
    combo.SetMaxHistoryItems(16);
    combo.LoadHistory(section, QStringLiteral("HistoryCombo"));
    EXPECT_EQ(Items(combo), (QStringList{QStringLiteral("szó0"), QStringLiteral("szó1")}));
    EXPECT_EQ(combo.currentText(), QStringLiteral("új szöveg"));
    // No section or a null prefix: nothing read, nothing changed.
    EXPECT_EQ(combo.LoadHistory(QString(), QStringLiteral("HistoryCombo")), QString());
    EXPECT_EQ(combo.LoadHistory(section, QString()), QString());
    // The two refused loads leave the items of the earlier load in place; a load that cleared
    // first would give 0 here.
    EXPECT_EQ(combo.count(), 2);
    // Without a prefix the current text is kept under "Last".
    CHistoryCombo last;
    last.LoadHistory(QStringLiteral("Other"), QStringLiteral(""));
    EXPECT_EQ(last.CurrentKey(), QStringLiteral("Last"));
}

TEST_F(SmallDialogs, HistorySaveClearsAThousandStaleKeys)
{
    // A profile left with 1,000 history keys (written in one go).
    const QString path = folder.Path(QStringLiteral("stale.ini"));
    {
        // The inner block matters: the QSettings destructor writes the file, and the services
        // created next must find the keys on disk.
        QSettings ini(path, QSettings::IniFormat);
        for (int i = 0; i < 1000; ++i)
            ini.setValue(QStringLiteral("LocalSettings3/FindDlg/HistoryCombo%1").arg(i), QStringLiteral("régi"));
    }
    // The combo is given no profile, just a section name, so it is pointed at this file by
    // swapping the global services.
    RecordingServices stale(path);
    platform::SetAppServices(&stale);
    platform::CProfileStore& profile = stale.Profile();
    // Guards the checks at the end: if the file had not been read, "key 999 is gone" would pass
    // without any clearing.
    ASSERT_TRUE(profile.HasValue(section, Key(999)));
    CHistoryCombo combo;
    combo.SetMaxHistoryItems(2);
    combo.LoadHistory(section, QStringLiteral("HistoryCombo"), false);
    // The stored items are all the same word. With a maximum of 2, the new one on top leaves room
    // for one old one, which gives keys 0 and 1 below.
    combo.AddString(QStringLiteral("új"));
    combo.SaveHistory(false);
    EXPECT_EQ(profile.GetProfileString(section, Key(0)), QStringLiteral("új"));
    EXPECT_EQ(profile.GetProfileString(section, Key(1)), QStringLiteral("régi"));
    EXPECT_FALSE(profile.HasValue(section, Key(2)));
    // Clearing has to run on to the last stored key, far past the maximum of 2, or old items would
    // come back once the maximum is raised.
    EXPECT_FALSE(profile.HasValue(section, Key(999)));
    // The local services are destroyed when this body ends, before TearDown runs, so the global
    // must leave them here.
    platform::SetAppServices(&services);
}

TEST_F(SmallDialogs, HistoryCompletesTypedTextButNotAfterBackspace)
{
    QWidget window;
    // The window is the parent and deletes the combo, hence no delete in this test.
    auto* combo = new CHistoryCombo(false, &window);
    combo->AddString(QStringLiteral("xyz"));
    combo->AddString(QStringLiteral("Abcde"));
    combo->setEditText(QString());
    window.show();
    QLineEdit* edit = combo->lineEdit();
    // The match ignores case and the field takes over the item's spelling: typed "a" turns into
    // "Abcde" with a capital.
    QTest::keyClicks(edit, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abcde"));
    // The completed tail is selected, so the next key replaces it: "A" plus "b" gives "Ab", which
    // completes again with "cde" selected.
    QTest::keyClicks(edit, QStringLiteral("b"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abcde"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("cde"));
    // Backspace removes the selected "cde". Completing again at this point would put it straight
    // back and the user could never shorten the text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("Ab"));
    // "Ab" still begins "Abcde", so the refusal comes from the Backspace before it and not from a
    // missing match.
    EXPECT_FALSE(combo->DoAutoComplete());
    // With the caret inside the text the text completes but the caret stays.
    combo->setEditText(QStringLiteral("Acd"));
    // Typing "b" at caret 1 turns "Acd" into "Abcd" with the caret at 2. Completion adds the final
    // "e" but selects nothing, so typing can go on in the middle.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, QStringLiteral("b"));
    EXPECT_EQ(edit->text(), QStringLiteral("Abcde"));
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 2);
    // No item begins with the text: it stays as typed.
    combo->setEditText(QString());
    QTest::keyClicks(edit, QStringLiteral("q"));
    EXPECT_EQ(edit->text(), QStringLiteral("q"));
}

TEST_F(SmallDialogs, HistoryArchiveBytesAndBrokenArchives)
{
    struct Case
    {
        int length;
        const char* head; // the record's bytes before the characters
    };
    // The lengths pick the three forms of the length field after the FF FE FF mark. 2 fits one
    // byte. 300 is 0x012C, so FF announces two bytes, 2C 01. 0xFFFE no longer uses the two-byte
    // form: FF FF follows the first FF and then four bytes, FE FF 00 00.
    const Case cases[] = {
        {2, "FF FE FF 02"},
        {300, "FF FE FF FF 2C 01"},
        {0xFFFE, "FF FE FF FF FF FF FE FF 00 00"},
    };
    for (const Case& c : cases) {
        QByteArray out;
        // The letter lies outside Latin-1, so both of its bytes are non-zero and a swap or a
        // narrowing would show.
        const QString text(c.length, u'ő');
        ArchiveWriteString(out, text);
        const QByteArray head = testsupport::Hex(c.head);
        EXPECT_TRUE(out.startsWith(head)) << c.length;
        // Two bytes for each character and no terminator: length 2 gives 4 + 4 = 8 bytes.
        EXPECT_EQ(out.size(), head.size() + 2 * c.length);
        EXPECT_EQ(quint8(out[head.size()]), 0x51); // ő is U+0151, low byte first
        // The position goes in and out: reading starts at it and leaves it just behind the record,
        // so records can be read one after another.
        qsizetype pos = 0;
        QString back;
        ASSERT_TRUE(ArchiveReadString(out, pos, back));
        EXPECT_EQ(back, text);
        EXPECT_EQ(pos, out.size());
    }

    CHistoryCombo combo;
    combo.AddString(QStringLiteral("ab"));
    combo.setEditText(QStringLiteral("ab"));
    const QByteArray archive = combo.Store();
    // 01 00 is the item count, low byte first. Then come the one item and, as a last record of the
    // same form, the text in the edit field.
    EXPECT_EQ(archive, testsupport::Hex("01 00 FF FE FF 02 61 00 62 00 FF FE FF 02 61 00 62 00"));
    CHistoryCombo other;
    other.AddString(QStringLiteral("marad"));
    // The third one claims FF FF FF 7F, that is 2,147,483,647 characters, with a single one
    // present. Doubling that count for bytes would overflow a 32-bit int, so the length has to be
    // checked against what is left.
    const QByteArray broken[] = {
        archive.left(archive.size() - 1),                    // cut short
        QByteArray::fromHex("01"),                           // no full count
        testsupport::Hex("01 00 FF FE FF FF FF FF FF FF FF 7F 61 00"), // a length past the end
        testsupport::Hex("01 00 02 61 62 FF FE FF 00"),       // not a wide record
    };
    for (const QByteArray& bytes : broken) {
        EXPECT_FALSE(other.Load(bytes)) << bytes.toHex().toStdString();
        // A failed Load must leave the list as it was, so an archive may replace the items only
        // after it has been read to its end.
        EXPECT_EQ(Items(other), QStringList{QStringLiteral("marad")});
    }
    ASSERT_TRUE(other.Load(archive));
    // A good archive replaces the list; "marad" is gone and not pushed down.
    EXPECT_EQ(Items(other), QStringList{QStringLiteral("ab")});
    EXPECT_EQ(other.currentText(), QStringLiteral("ab"));
}

// ---- registration number, control type, pictures

TEST_F(SmallDialogs, RegistrationNumberShowsDashesAndReturnsDigits)
{
    struct Case
    {
        const char* preset;
        const char* shown;
        const char* returned;
    };
    // The digits are shown in groups of 2, 2 and 6, and a preset may come with dashes or without.
    // For "1234" the second dash stands with nothing after it, and the returned value has neither
    // dashes nor padding.
    const Case cases[] = {
        {"0000000000", "00-00-000000", "0000000000"},
        {"01-09-123456", "01-09-123456", "0109123456"},
        {"1234", "12-34-", "1234"}, // fewer digits stay fewer: the caller checks
    };
    for (const Case& c : cases) {
        CCegjegyzekDlg dialog;
        EXPECT_EQ(CCegjegyzekDlg().value, QStringLiteral("0000000000"));
        // The value must be set before OnInitDialog, which fills the field from it.
        dialog.value = QString::fromLatin1(c.preset);
        dialog.OnInitDialog();
        // The controls are found by object names that are their numeric ids; "1" is the button
        // that accepts.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("11127"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.preset;
        // The click goes the whole way through accepting, where the field's text is carried back
        // into value without its dashes.
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.value, QString::fromLatin1(c.returned)) << c.preset;
    }
    // Letters pasted into the field are not taken; the label is bold.
    CCegjegyzekDlg dialog;
    // Replaces the default of ten zeros, so the field starts empty and has free places for what is
    // typed.
    dialog.value = QString();
    dialog.OnInitDialog();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("11127"));
    // With the caret in front, accepted digits land in the first places. insert() stands in for a
    // paste, and of "x1y2" the 1 and the 2 are kept.
    edit->setCursorPosition(0);
    edit->insert(QStringLiteral("ab"));
    QTest::keyClicks(edit, QStringLiteral("x1y2"));
    dialog.accept();
    EXPECT_EQ(dialog.value, QStringLiteral("12"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("11128"))->font().bold());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cégjegyzékszám"));
}

TEST_F(SmallDialogs, NewControlTypeIsMinusOneWithoutAChoiceElseTheButtonsIndex)
{
    CNewCtrlTypeDlg none;
    none.accept();
    // Accepting is possible with nothing chosen, so a caller has to handle -1 before using the
    // value as an index.
    EXPECT_EQ(none.m_nChosenType, -1);

    CNewCtrlTypeDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Új kontrol típus"));
    // No button may be checked at the start; a preset one would hide the "no choice" answer.
    for (int id : CNewCtrlTypeDlg::kButtonIds) {
        auto* radio = dialog.findChild<QRadioButton*>(QString::number(id));
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_FALSE(radio->isChecked());
    }
    dialog.findChild<QRadioButton*>(QStringLiteral("11057"))->setChecked(true);
    dialog.findChild<QRadioButton*>(QStringLiteral("11064"))->setChecked(true); // exclusive
    EXPECT_FALSE(dialog.findChild<QRadioButton*>(QStringLiteral("11057"))->isChecked());
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    EXPECT_EQ(dialog.m_nChosenType, 9);
    // "Dialog" (11122) stands between "Date" and "Editbox".
    CNewCtrlTypeDlg third;
    third.findChild<QRadioButton*>(QStringLiteral("11122"))->setChecked(true);
    third.accept();
    // The answer is the button's place and cannot be worked out from its id: 11122 gives 3 while
    // the lower 11064 gives 9. Moving a button in the order changes the values callers get.
    EXPECT_EQ(third.m_nChosenType, 3);
}

TEST_F(SmallDialogs, PicturesFromDocReturnsTheTicks)
{
    CPicturesFromDocDlg dialog;
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("11202"))->isEnabled());
    dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    // OK on an untouched dialog returns all three parts, so the boxes start ticked, and the locked
    // one does not turn its part off.
    EXPECT_TRUE(dialog.m_bHeader && dialog.m_bBody && dialog.m_bFooter);
    CPicturesFromDocDlg without;
    without.findChild<QCheckBox*>(QStringLiteral("11203"))->setChecked(false);
    without.accept();
    EXPECT_TRUE(without.m_bHeader);
    EXPECT_FALSE(without.m_bFooter);
}

TEST_F(SmallDialogs, TheNewDialogsReadWell)
{
    CCegjegyzekDlg registration;
    CNewCtrlTypeDlg type;
    CPicturesFromDocDlg pictures;
    // The list type is spelled out because the three pointers have different types, and a bare
    // braced list could not be deduced in a range-based for.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&registration, &type, &pictures}) {
        dialog->show();
        // Pending show and layout events must run first, or the checks below would measure
        // controls not yet in their final places.
        QCoreApplication::processEvents();
        // The check returns a description of what it found, empty for nothing, so comparing with
        // "" prints the problem itself on failure.
        EXPECT_EQ(testsupport::MnemonicProblems(*dialog, {QStringLiteral("OK")}).toStdString(), "")
            << dialog->windowTitle().toStdString();
        EXPECT_EQ(testsupport::OverlapProblems(*dialog).toStdString(), "") << dialog->windowTitle().toStdString();
        // Esc leaves every one of them open.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // QDialog closes itself on Esc by default, so staying visible means that the dialogs
        // handle the key otherwise.
        EXPECT_TRUE(dialog->isVisible()) << dialog->windowTitle().toStdString();
        dialog->hide();
    }
}

// ---- resize helper

TEST(DlgResizeHelperRules, EdgesFollowTheirAnchors)
{
    struct Case
    {
        const char* name;
        int anchors;
        QSize size0;
        QRect expected;
    };
    // A control at x 10..50, y 20..30 in a dialog going from 100 × 100 to 200 × 150.
    const QRect at(10, 20, 40, 10);
    // The dialog grows by 100 across and 50 down. Following the far side adds that to an edge:
    // right 50 + 100 = 150 makes the width 140, bottom 30 + 50 = 80 makes the height 60. Without
    // anchors, the factors 2 and 1.5 apply to position and size. A start size of 0 would mean
    // dividing by zero, so the factor is 1.
    const Case cases[] = {
        {"near and far: stretches", DlgResizeHelper::kKeepNear | DlgResizeHelper::kFollowFar, {100, 100},
         QRect(10, 20, 140, 60)},
        {"size and far: moves", DlgResizeHelper::kKeepSize | DlgResizeHelper::kFollowFar, {100, 100},
         QRect(110, 70, 40, 10)},
        {"none: scales", 0, {100, 100}, QRect(20, 30, 80, 15)},
        {"near and size: stays", DlgResizeHelper::kKeepNear | DlgResizeHelper::kKeepSize, {100, 100},
         QRect(10, 20, 40, 10)},
        {"no start size: factor 1", 0, {0, 0}, QRect(10, 20, 40, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DlgResizeHelper::ResizeRect(at, c.anchors, c.anchors, c.size0, QSize(200, 150)), c.expected)
            << c.name;
}

TEST(DlgResizeHelperRules, RegisteredChildrenMoveWithTheDialog)
{
    QWidget dialog;
    dialog.resize(100, 100);
    auto* stretch = new QWidget(&dialog);
    stretch->setGeometry(10, 10, 80, 20);
    auto* button = new QWidget(&dialog);
    button->setGeometry(60, 70, 30, 20);
    DlgResizeHelper helper;
    // Without a dialog there is no size to measure from, so the control is refused and nothing is
    // remembered for later.
    EXPECT_EQ(helper.Add(button), nullptr); // no dialog yet
    helper.Init(&dialog);
    // Init registers the dialog's existing children by itself: both are there although the earlier
    // Add was refused.
    EXPECT_EQ(helper.Controls().size(), 2u);
    // The first set of anchors is for the horizontal direction, the second for the vertical.
    // SetAnchors needs a registered control, so it comes after Init.
    EXPECT_TRUE(helper.SetAnchors(stretch, DlgResizeHelper::kKeepNear | DlgResizeHelper::kFollowFar,
                                  DlgResizeHelper::kKeepNear | DlgResizeHelper::kKeepSize));
    EXPECT_TRUE(helper.SetAnchors(button, DlgResizeHelper::kKeepSize | DlgResizeHelper::kFollowFar,
                                  DlgResizeHelper::kKeepSize | DlgResizeHelper::kFollowFar));
    QWidget stranger;
    EXPECT_FALSE(helper.SetAnchors(&stranger, 0, 0));
    dialog.resize(160, 130);
    // The helper is told about the new size by hand; here nothing else passes the resize on to it.
    helper.OnSize();
    // The dialog grew by 60 across and 30 down: width 80 + 60 = 140 with the height kept, while
    // the button moves from 60, 70 to 120, 100 at its old size.
    EXPECT_EQ(stretch->geometry(), QRect(10, 10, 140, 20));
    EXPECT_EQ(button->geometry(), QRect(120, 100, 30, 20));
    delete button; // a window gone is passed over
    dialog.resize(100, 100);
    helper.OnSize();
    // Back at the starting size the control must have exactly its starting geometry, and the
    // deleted neighbour must not stop the pass before or after it.
    EXPECT_EQ(stretch->geometry(), QRect(10, 10, 80, 20));
}

// ---- metadata page

// Two metadata rows kept in a table; what the page asked for is counted.
class TableRows : public IMetaDataRows
{
public:
    // The last argument, 1 or 2, is the tag by which ApplyPropertyGrid finds the row again. The
    // two methods must agree on it, whatever the order of the rows.
    void FillPropertyGrid(CMFCPropertyGridCtrlX& grid) override
    {
        ++fills;
        grid.AddProperty(new CMFCPropertyGridPropertyX(QStringLiteral("Szerző"), QVariant(author), QString(), 1));
        grid.AddProperty(new CMFCPropertyGridPropertyX(QStringLiteral("Végleges"), QVariant(final), QString(), 2));
    }
    // Needs a grid filled by FillPropertyGrid: both lookups are used without a null check.
    void ApplyPropertyGrid(const CMFCPropertyGridCtrlX& grid) override
    {
        ++applies;
        author = grid.FindItemByData(1)->GetValue().toString();
        final = grid.FindItemByData(2)->GetValue().toBool();
    }
    // Writes the author alone, as UTF-8, which is enough for the test to see that saving reached
    // the file.
    bool SaveMetaData(QIODevice& file) override
    {
        ++saves;
        file.write(QStringLiteral("<Meta Szerző=\"%1\"/>").arg(author).toUtf8());
        return true;
    }
    QString author = QStringLiteral("Minta Márta");
    // The word "final" is special in C++ only in certain places, so it can serve as a member name.
    bool final = false;
    int fills = 0;
    int applies = 0;
    int saves = 0;
};

TEST_F(SmallDialogs, MetadataPageShowsTheRowsAndAppliesOnlyChanges)
{
    TableRows rows;
    QBuffer file;
    // The rows and the buffer are declared before the sheet and so outlive it; the page keeps
    // working with both through their addresses.
    file.open(QIODevice::ReadWrite);
    CMFCPropertySheetX sheet(QStringLiteral("Tulajdonságok"));
    auto* page = new CMetaDataPropPage(&file, &rows);
    sheet.AddPage(page);
    // A second page is needed so that the first can be left and activated again below.
    sheet.AddPage(new CMFCPropertyPageX(QStringLiteral("Más")));
    sheet.show();
    QCoreApplication::processEvents();
    CMFCPropertyGridCtrlX& grid = page->Grid();
    EXPECT_EQ(grid.objectName(), QStringLiteral("11137"));
    EXPECT_EQ(grid.Tree()->headerItem()->text(0), QStringLiteral("Megnevezés"));
    EXPECT_EQ(grid.Tree()->headerItem()->text(1), QStringLiteral("Beállítás"));
    CMFCPropertyGridPropertyX* final = grid.FindItemByData(2);
    ASSERT_NE(final, nullptr);
    // Truth values are shown and typed as Hungarian words: "hamis" for false, "igaz" for true.
    EXPECT_EQ(final->FormatProperty(), QStringLiteral("hamis"));

    // Unchanged: applying takes and writes nothing.
    EXPECT_TRUE(sheet.Apply());
    EXPECT_EQ(rows.applies, 0);
    EXPECT_EQ(rows.saves, 0);

    // Each activation fills the rows again.
    const int fills = rows.fills;
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    // Compared with the count taken just before, since how often showing the sheet fills the grid
    // is not fixed here. Leaving the page and returning must add exactly one.
    EXPECT_EQ(rows.fills, fills + 1);
    // Filling creates new property objects, so the pointer found before the page switch must be
    // looked up again.
    final = grid.FindItemByData(2);

    // A change: bold, Apply enabled, and once applied the table and the file have it.
    EXPECT_TRUE(grid.CommitText(final, QStringLiteral("igaz")));
    EXPECT_TRUE(final->GetValue().toBool());
    EXPECT_TRUE(final->IsModified());
    // Row 1 is the second one added and column 1 holds the value. The unchanged author in row 0
    // has to stay plain.
    EXPECT_TRUE(grid.Tree()->topLevelItem(1)->font(1).bold());
    EXPECT_FALSE(grid.Tree()->topLevelItem(0)->font(1).bold());
    // The event loop runs before the page and the sheet are asked, so a change notice that arrives
    // through it counts as well.
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(sheet.IsApplyEnabled());
    // Changes not applied yet survive a visit to the other page.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    // The table still holds false, as nothing has been applied yet. A plain refill on activation,
    // as seen above, would therefore lose the edit.
    EXPECT_TRUE(grid.FindItemByData(2)->GetValue().toBool());
    EXPECT_TRUE(sheet.Apply());
    EXPECT_EQ(rows.applies, 1);
    EXPECT_TRUE(rows.final);
    EXPECT_EQ(rows.saves, 1);
    // The searched text stops before the accented letter, so it is pure ASCII and matches the
    // UTF-8 bytes directly.
    EXPECT_TRUE(file.data().contains("Minta M"));
    EXPECT_FALSE(grid.Tree()->topLevelItem(1)->font(1).bold()); // applied values are plain again
}

TEST_F(SmallDialogs, MetadataPageWithoutRowsIsEmpty)
{
    CMFCPropertySheetX sheet(QStringLiteral("Tulajdonságok"));
    auto* page = new CMetaDataPropPage(nullptr);
    sheet.AddPage(page);
    EXPECT_EQ(page->Grid().GetPropertyCount(), 0);
    // Marking the page as changed makes Apply reach it although it has neither rows nor a file; it
    // must still succeed.
    page->SetModified(true);
    EXPECT_TRUE(sheet.Apply());
}

// ---- footnote pop-up

struct PopupHost
{
    // Declared before the dialog pointer because the constructor passes its address as the
    // dialog's parent. As the parent, it also deletes the dialog.
    QWidget page;
    explicit PopupHost(const QString& rtf) : dialog(new CRtfTextDlg(nullptr, &page))
    {
        page.resize(900, 700);
        // The text goes in before Create, so the pop-up is built and fitted with its content
        // known.
        dialog->m_strRtf = rtf;
        dialog->Create();
        page.show();
        dialog->move(20, 20);
        dialog->show();
        QCoreApplication::processEvents();
    }
    CBaseRichEditCtrl& Text() const { return dialog->Text(); }
    // The middle of the character at a text position, in viewport coordinates.
    QPoint At(int position) const
    {
        // The caret rectangle lies at a character's left edge, so the middle is halfway to the
        // next caret: edges at 40 and 48 give 44. Both positions must be on the same line, or the
        // point falls elsewhere.
        QTextCursor cursor(Text().document());
        cursor.setPosition(position);
        const QRect before = Text().cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect after = Text().cursorRect(cursor);
        return QPoint((before.left() + after.left()) / 2, before.center().y());
    }
    CRtfTextDlg* dialog;
};

TEST_F(SmallDialogs, FootnotePopupFitsShortTextAndScrollsLongText)
{
    PopupHost one(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 {\\b Egy} sor, "
                                 "amely egy sorban elf\\'e9r a t\\'e1bl\\'e1n.\\par}"));
    // The template height is in dialog units, which depend on the font, so it is converted by the
    // dialog itself and not compared as pixels.
    const int templateHeight = one.dialog->DialogUnitsY(CRtfTextDlg::kTemplateHeight);
    EXPECT_EQ(one.dialog->width(), one.dialog->DialogUnitsX(CRtfTextDlg::kTemplateWidth));
    EXPECT_LT(one.dialog->height(), 3 * one.Text().fontMetrics().height() + 12); // a line, not a box
    // The height follows the laid-out text: a document 14.4 high gives 15 + 2 = 17. The width
    // stays that of the template.
    EXPECT_EQ(one.dialog->height(), int(std::ceil(one.Text().document()->size().height())) + 2);
    EXPECT_FALSE(one.Text().verticalScrollBar()->isVisible());
    EXPECT_EQ(one.Text().palette().color(QPalette::Base), QColor(196, 255, 196));
    const QImage shown = one.Text().viewport()->grab().toImage();
    // The palette alone does not prove what is painted, so a pixel near the lower right corner,
    // away from the text, is read from a real picture.
    EXPECT_EQ(QColor(shown.pixel(shown.width() - 3, shown.height() - 3)), QColor(196, 255, 196));
    EXPECT_EQ(one.Text().textCursor().position(), 0);
    EXPECT_TRUE(one.Text().isReadOnly());

    QString longText = QStringLiteral("{\\rtf1\\ansi ");
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("A %1. sor a hosszú lábjegyzetben.\\par ").arg(i);
    PopupHost tall(longText + u'}');
    // Eighty lines exceed the template, which is the upper limit of the fitting; past it the text
    // scrolls, starting from the top.
    EXPECT_EQ(tall.dialog->height(), templateHeight);
    EXPECT_TRUE(tall.Text().verticalScrollBar()->isVisible());
    EXPECT_EQ(tall.Text().verticalScrollBar()->value(), 0);
}

TEST_F(SmallDialogs, FootnotePopupKeepsAccentsAndSurvivesBadText)
{
    // Raw accented letters (not escaped) come through the program's 8-bit table.
    PopupHost raw(QStringLiteral("{\\rtf1\\ansi Árvíztűrő tükörfúrógép: ŐŰőű\\par}"));
    // The closing \par leaves no empty line behind in the plain text.
    EXPECT_EQ(raw.Text().toPlainText(), QStringLiteral("Árvíztűrő tükörfúrógép: ŐŰőű"));

    // A reader that calls itself for every opening brace could run out of stack at this depth.
    const QString deep = QString(10000, u'{') + QStringLiteral("\\rtf1 mély") + QString(10000, u'}');
    // For the large ones, 2^18 repeats of a four-character word make 1,048,576 characters, the
    // same as the single long word. That one has no place to break a line.
    const QString inputs[] = {
        QStringLiteral("{\\rtf1\\ansi {\\b félbe"),  // cut short
        deep,                                        // 10,000 groups deep
        QStringLiteral("csak sima szöveg, www.példa.hu"), // no RTF: shown as text
        QString(),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("szó ").repeated(1 << 18) + u'}', // 1 MB
        QStringLiteral("{\\rtf1 ") + QString(1 << 20, u'x') + u'}',                      // 1 MB, one word
    };
    // Getting through the construction is half of the check; the other half is that no input makes
    // the pop-up higher than its template.
    for (const QString& input : inputs) {
        PopupHost host(input);
        EXPECT_LE(host.dialog->height(), host.dialog->DialogUnitsY(CRtfTextDlg::kTemplateHeight));
    }
    PopupHost plain(inputs[2]);
    EXPECT_EQ(plain.Text().toPlainText(), inputs[2]);
}

TEST_F(SmallDialogs, FootnoteLinksOpenOnlyWebAndMailAddresses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://e-cegjegyzek.hu/a?b=c", "http://e-cegjegyzek.hu/a?b=c"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"www.birosag.hu/ugyfelkapu", "http://www.birosag.hu/ugyfelkapu"},
        {"mailto:iroda@example.hu", "mailto:iroda@example.hu"},
        {"file:///etc/passwd", ""},
        {"/usr/bin/xterm", ""},
        {"javascript:x", ""},
        {"www.", ""},
        {"http://a b", ""},
        {"ftp://example.org", ""},
    };
    for (const auto& [text, target] : cases) {
        EXPECT_EQ(CRtfTextDlg::LinkTarget(QString::fromUtf8(text)), QString::fromUtf8(target)) << text;
        // The right side looks at the target's first character, so opening has to succeed exactly
        // where a target is expected.
        EXPECT_EQ(CRtfTextDlg::OpenLink(QString::fromUtf8(text)), *target != 0) << text;
    }
    // Four of the ten cases have a target and each is opened once. LinkTarget merely computes the
    // address, or the count would be higher.
    EXPECT_EQ(services.opened.size(), 4);
}

TEST_F(SmallDialogs, FootnoteLinkOpensOnPressAndReleaseOnIt)
{
    PopupHost host(QStringLiteral("{\\rtf1\\ansi L\\'e1sd: www.e-cegjegyzek.hu, vagy file:///etc/passwd.\\par}"));
    const QString text = host.Text().toPlainText();
    const int link = int(text.indexOf(QStringLiteral("www.")));
    QTextCursor cursor(host.Text().document());
    // QTextCursor gives the format of the character before its position, so this looks at the
    // second letter of the link. Likewise, the position one past the link's end looks at the
    // comma.
    cursor.setPosition(link + 2);
    EXPECT_TRUE(cursor.charFormat().isAnchor());
    cursor.setPosition(link + int(QStringLiteral("www.e-cegjegyzek.hu").size()) + 1); // the comma is no part
    EXPECT_FALSE(cursor.charFormat().isAnchor());

    QWidget* viewport = host.Text().viewport();
    const QPoint onLink = host.At(link + 4);
    const QPoint outside = host.At(1);
    // A press outside and a release on the link open nothing.
    QTest::mousePress(viewport, Qt::LeftButton, {}, outside);
    // A release counts only together with a press on the link, so dragging onto it by chance opens
    // nothing.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onLink);
    EXPECT_TRUE(services.opened.isEmpty());
    // A press and a release on it open it once.
    QTest::mousePress(viewport, Qt::LeftButton, {}, onLink);
    // The pressed state belongs to the class, not to one pop-up, so the release must clear it or
    // it would carry over to the next one.
    EXPECT_TRUE(CRtfTextDlg::LinkPressed());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onLink);
    EXPECT_FALSE(CRtfTextDlg::LinkPressed());
    EXPECT_EQ(services.opened, QStringList{QStringLiteral("http://www.e-cegjegyzek.hu")});
    // The click must not be taken for the start of a text selection.
    EXPECT_FALSE(host.Text().textCursor().hasSelection());
    // The file address is no link and opens nothing.
    const int file = int(text.indexOf(QStringLiteral("file:")));
    QTest::mousePress(viewport, Qt::LeftButton, {}, host.At(file + 3));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, host.At(file + 3));
    // The count is still the 1 from the web link, so the click on the file address added nothing.
    EXPECT_EQ(services.opened.size(), 1);
}

// The new dialogs, the metadata page in a sheet and two footnote pop-ups rendered beside the test
// program (looked at by eye); with QUILLON_SHOT_HOLD_MS set they stay on screen that long.
TEST_F(SmallDialogs, DialogsRenderedForALook)
{
    // Only for looking at: QUILLON_SHOTS asks for the pictures, as the other look tests do.
    if (qEnvironmentVariable("QUILLON_SHOTS").isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    // The position applies to top-level windows alone. The footnotes are children placed by their
    // own move(), so an empty point is passed for them.
    const auto shot = [](QWidget* widget, const char* name, const QPoint& at) {
        widget->show();
        if (widget->isWindow())
            widget->move(at);
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget->grab().save(QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name)));
    };
    CCegjegyzekDlg registration;
    registration.value = QStringLiteral("0109123456");
    registration.OnInitDialog();
    shot(&registration, "dialog_registration.png", {0, 0});
    CNewCtrlTypeDlg type;
    shot(&type, "dialog_newtype.png", {0, 160});
    CPicturesFromDocDlg pictures;
    shot(&pictures, "dialog_pictures.png", {260, 160});

    TableRows rows;
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    CMFCPropertySheetX sheet(QStringLiteral("Dokumentum tulajdonságai"));
    auto* page = new CMetaDataPropPage(&file, &rows);
    sheet.AddPage(page);
    sheet.resize(420, 360);
    shot(&sheet, "dialog_metadata.png", {520, 0});
    page->Grid().CommitText(page->Grid().FindItemByData(2), QStringLiteral("igaz"));
    // Saved under the same name on purpose or not, this picture replaces the first, so the file
    // left on disk shows the changed row.
    shot(&sheet, "dialog_metadata.png", {520, 0});

    QWidget host;
    host.setWindowTitle(QStringLiteral("Lábjegyzetek"));
    host.resize(1000, 420);
    host.move(0, 480);
    host.show();
    auto* shortNote = new CRtfTextDlg(nullptr, &host);
    shortNote->m_strRtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 {\\b Kit\\'f6lt\\'e9si "
                                         "\\'fatmutat\\'f3:} a c\\'e9g sz\\'e9khely\\'e9t kell megadni. L\\'e1sd: "
                                         "www.e-cegjegyzek.hu\\par}");
    shortNote->Create();
    shortNote->move(10, 10);
    shot(shortNote, "footnote_short.png", {});
    // Each line's pattern has %1 twice, and a single arg() fills both, so every link carries the
    // number of its own line.
    QString longText = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs18 ");
    for (int i = 1; i <= 30; ++i)
        longText += QStringLiteral("%1. A rovatban a t\\'e1rsas\\'e1g tagjainak adatait kell megadni, "
                                   "https://e-cegjegyzek.hu/?t=%1 \\par ").arg(i);
    auto* longNote = new CRtfTextDlg(nullptr, &host);
    longNote->m_strRtf = longText + u'}';
    longNote->Create();
    longNote->move(500, 10);
    shot(longNote, "footnote_long.png", {});
    // The value reads as 0 when the variable is missing or not a number, and the hold is then
    // skipped.
    if (const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS"); hold > 0) {
        QElapsedTimer timer;
        timer.start();
        // Events are processed during the wait so that the windows repaint and react; a plain
        // sleep would leave them frozen.
        while (timer.elapsed() < hold)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

} // namespace

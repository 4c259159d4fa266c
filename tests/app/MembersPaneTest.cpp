// The members pane of contract templates: rows by member name and company form, and the drop
// of members onto empty blocks.

#include "app/CMembersPaneDialog.h"

#include "blockdocs/Block.h"
#include "pages/FormGlobals.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCListCtrlX.h"

#include <QEvent>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

using testsupport::CTempFolder;

namespace {

// A block with the named fields; a non-empty value makes the field filled.
std::unique_ptr<CDataBlock> MemberBlock(int id, const std::vector<std::pair<QString, QString>>& fields)
{
    // An empty value leaves EditText equal to the placeholder in Text, and that equality is what
    // marks a field as unfilled. With "" the control holds "........" in both; with "Kiss Anna"
    // just EditText differs. Controls keep the order of the list, which the tests rely on when
    // they reach for Controls[0].
    auto block = std::make_unique<CDataBlock>();
    block->ID = id;
    for (const auto& [name, value] : fields) {
        auto* control = new CSzerCtrl;
        control->Name = name;
        control->Type = 1;
        control->Text = QStringLiteral("........");
        control->EditText = value.isEmpty() ? control->Text : value;
        block->Controls.append(control);
    }
    return block;
}

// The frame: records the blocks selected on its tree.
class RecordingFrame : public QWidget
{
public:
    // The pane tells its frame which block to select by a named message carrying the block's ID in
    // WParam. Returning true ends the handling here; other events, for which the cast gives null
    // or the message number differs, go on to QWidget.
    bool event(QEvent* e) override
    {
        if (auto* m = dynamic_cast<platform::CNamedMessageEvent*>(e);
            m && m->Message() == platform::RegisterNamedMessage(QStringLiteral("RM_SETSELONTREE"))) {
            selected.push_back(int(m->WParam()));
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<int> selected;
};

// Stands in for the page: the tests set what it answers through its public fields, then read the
// recorded calls and counters to see what the pane asked of it.
class FakeBlockView : public IMembersBlockView
{
public:
    QWidget* Frame() const override { return frame; }
    QWidget* RichEditWindow() const override { return richEdit; }
    CDataBlock* BlockFromPoint(const QPoint&) override { return under; }
    QString GetBlockPath(const CDataBlock* block) override { return paths.value(block); }
    // Hands out the scripted blocks in order, whatever member and target are passed, and records
    // both arguments first, so a call that finds nothing is still counted. Null means no empty
    // block is left.
    CDataBlock* GetNextEmptyBlock(CDataBlock* member, CDataBlock* target) override
    {
        calls.push_back({member, target});
        if (empties.empty())
            return nullptr;
        CDataBlock* next = empties.front();
        empties.erase(empties.begin());
        return next;
    }
    void SetModified() override { ++modified; }
    void CollapseSelection() override { ++collapsed; }
    void RedrawPage() override { ++redrawn; }
    int FormCode() const override { return formCode; }

    QWidget* frame = nullptr;
    QWidget* richEdit = nullptr;
    CDataBlock* under = nullptr;
    QHash<const CDataBlock*, QString> paths;
    std::vector<CDataBlock*> empties;
    std::vector<std::pair<CDataBlock*, CDataBlock*>> calls;
    int modified = 0, collapsed = 0, redrawn = 0;
    // Form 18 lists companies as members too and has the single heading "Tagok", so tests that
    // don't care about the form start from it.
    int formCode = 18;
};

// The pane with its drop reachable from the test (the window under the cursor is given).
class TestMembersPane : public CMembersPaneDialog
{
public:
    void OnDropForTest(QWidget* window, const QPoint& point) { OnDrop(window, point); }
};

// The folder is declared first because the services keep their profile file in it, and so it also
// outlives them. The pane is constructed before SetUp installs the services.
struct MembersFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    TestMembersPane pane;
    FakeBlockView view;
    RecordingFrame frame;
    QTextEdit richEdit;

    void SetUp() override
    {
        // The services and the designer flag are global to the process; both are put back in
        // TearDown so that one test can't influence the next.
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
        view.frame = &frame;
        view.richEdit = &richEdit;
        pane.SetBlockView(&view);
    }
    void TearDown() override
    {
        g_bDesignerMode = false;
        platform::SetAppServices(previous);
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < pane.List()->GetItemCount(); ++i)
            rows << pane.List()->GetItemText(i, 0);
        return rows;
    }
};

} // namespace

// UpdateMember returns true just when it adds a row; a rename, a removal, a repeat and a refusal
// all return false, so the row list is checked beside the result. The name comes first and the
// company name stands in when it is empty, except in forms 15 and 21.
TEST_F(MembersFixture, RowsFollowTheMembersNamesByCompanyForm)
{
    const struct
    {
        int form;
        const char* name;
        const char* company;
        bool added;
        const char* row;
    } rows[] = {
        {18, "Kiss Anna", "", true, "Kiss Anna"},
        {18, "", "Alfa Kft.", true, "Alfa Kft."},  // a company as member
        {21, "", "Alfa Kft.", false, nullptr},     // Evi: only natural persons
        {15, "", "Alfa Kft.", false, nullptr},     // Ec
        {22, "Nagy Béla", "Alfa Kft.", true, "Nagy Béla"},
        {18, "", "", false, nullptr},
    };
    for (const auto& row : rows) {
        pane.RemoveAllMembers();
        view.formCode = row.form;
        auto block = MemberBlock(1, {{QStringLiteral("Név"), QString::fromUtf8(row.name)},
                                     {QStringLiteral("Cégnév"), QString::fromUtf8(row.company)}});
        EXPECT_EQ(pane.UpdateMember(block.get(), 0), row.added) << row.form << row.name << row.company;
        EXPECT_EQ(Rows(), row.row ? QStringList{QString::fromUtf8(row.row)} : QStringList()) << row.form;
        // The block dies at the end of this pass while the pane still refers to it, so its row has
        // to go first.
        pane.RemoveAllMembers();
    }
    // A block without "Név" is no member.
    auto noName = MemberBlock(2, {{QStringLiteral("Cégnév"), QStringLiteral("Béta Zrt.")}});
    // The form is still 18 from the last table row, which would accept a company, so the refusal
    // comes from the missing field alone.
    EXPECT_FALSE(pane.UpdateMember(noName.get(), 0));

    // Listed once; a rename changes the row in place; an emptied name removes it.
    view.formCode = 18;
    auto member = MemberBlock(3, {{QStringLiteral("Név"), QStringLiteral("Tóth Ödön")}});
    EXPECT_TRUE(pane.UpdateMember(member.get(), 0));
    EXPECT_FALSE(pane.UpdateMember(member.get(), 0));
    member->Controls[0]->EditText = QStringLiteral("Tóth Ödönné");
    EXPECT_FALSE(pane.UpdateMember(member.get(), 0));
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("Tóth Ödönné")});
    // The upper 16 bits of the item data hold the member's serial, which leads back to its block.
    // The rename has kept that link.
    EXPECT_EQ(pane.FindMemberBlock(std::uint16_t(pane.List()->GetItemData(0) >> 16)), member.get());
    // Putting the placeholder back makes the field unfilled again, as MemberBlock does for an
    // empty value.
    member->Controls[0]->EditText = member->Controls[0]->Text;
    EXPECT_FALSE(pane.UpdateMember(member.get(), 0));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(pane.RowOf(member.get()), -1);
}

TEST_F(MembersFixture, GroupsCarryTheHeadingsOfTheCompanyForm)
{
    const struct
    {
        int form;
        QStringList headings;
    } rows[] = {
        {13, {}},
        {14, {QStringLiteral("Beltagok"), QStringLiteral("Kültagok")}},
        {15, {QStringLiteral("Cégtulajdonos")}},
        {16, {QStringLiteral("Alapító")}},
        {17, {QStringLiteral("Részvényes")}},
        {18, {QStringLiteral("Tagok")}},
        {19, {QStringLiteral("Tagok")}},
        {20, {QStringLiteral("Részvényesek")}},
        {21, {QStringLiteral("Alapító")}},
        {22, {QStringLiteral("Tagok")}},
    };
    // HeadingsOf counts forms from zero: 13 becomes 0, with no headings, and 22 becomes 9.
    for (const auto& row : rows)
        EXPECT_EQ(CMembersPaneDialog::HeadingsOf(row.form - 13), row.headings) << row.form;
    view.formCode = 14;
    // 1 is form 14 on the same zero-based scale (14 - 13), the one form here with two groups. The
    // second argument of UpdateMember then picks the group: 0 for "Beltagok", 1 for "Kültagok".
    pane.SetMemberGroups(1);
    auto general = MemberBlock(1, {{QStringLiteral("Név"), QStringLiteral("Bel Tag")}});
    auto limited = MemberBlock(2, {{QStringLiteral("Név"), QStringLiteral("Kül Tag")}});
    pane.UpdateMember(general.get(), 0);
    pane.UpdateMember(limited.get(), 1);
    CMFCListCtrlX* list = pane.List();
    ASSERT_TRUE(list->IsGroupViewEnabled());
    EXPECT_EQ(list->GetGroupHeader(list->GetItemGroupId(0)), QStringLiteral("Beltagok"));
    EXPECT_EQ(list->GetGroupHeader(list->GetItemGroupId(1)), QStringLiteral("Kültagok"));
}

// A drop is accepted when the window is the page body, the block has a "Név" field and its path
// isn't refused. The refused paths depend on the form: "Tagok" is refused in form 18 but accepted
// in 14, where "Beltagok" and "Kültagok" are refused instead.
TEST_F(MembersFixture, DropTargetsAreNameBlocksOutsideTheRefusedPaths)
{
    auto target = MemberBlock(10, {{QStringLiteral("Név"), QString()}});
    auto noName = MemberBlock(11, {{QStringLiteral("Lakcím"), QString()}});
    const struct
    {
        int form;
        const char* path;
        bool accepted;
    } rows[] = {
        {18, "TársaságiSzerződés/Aláírók/Aláíró", true},
        {18, "TársaságiSzerződés/Tagok/TagAdatai", false},
        {14, "TársaságiSzerződés/Tagok/TagAdatai", true},
        {14, "TársaságiSzerződés/Beltagok/TagAdatai", false},
        {14, "TársaságiSzerződés/Kültagok/TagAdatai", false},
        {20, "TársaságiSzerződés/TagokTörzsbetétje/Betét", false},
        {18, "TársaságiSzerződés/Üzletrész/Üzletrészek/Üzletrész", false},
        {18, "TársaságiSzerződés/NyereségFelosztása/EredményFelosztás", false},
        {18, "TársaságiSzerződés/TársaságTaggyűlése/TagiSzavazatiJog/Jog", false},
    };
    view.under = target.get();
    for (const auto& row : rows) {
        view.formCode = row.form;
        view.paths[target.get()] = QString::fromUtf8(row.path);
        EXPECT_EQ(pane.GetDropTarget(&richEdit, {5, 5}) != nullptr, row.accepted) << row.form << row.path;
    }
    // The loop ended on a refused path. An accepted one is set again so that the next result
    // depends on the window alone.
    view.formCode = 18;
    view.paths[target.get()] = QStringLiteral("TársaságiSzerződés/Aláírók/Aláíró");
    EXPECT_EQ(pane.GetDropTarget(&frame, {5, 5}), nullptr); // not the page's rich edit
    // A real drag finds the body's viewport under the pointer: that is the body too.
    EXPECT_NE(pane.GetDropTarget(richEdit.viewport(), {5, 5}), nullptr);
    view.under = noName.get();
    EXPECT_EQ(pane.GetDropTarget(&richEdit, {5, 5}), nullptr);
}

TEST_F(MembersFixture, DroppedMembersFillConsecutiveBlocksAndTheNoticeCanBeSilenced)
{
    auto anna = MemberBlock(1, {{QStringLiteral("Név"), QStringLiteral("Kiss Anna")}});
    auto bela = MemberBlock(2, {{QStringLiteral("Név"), QStringLiteral("Nagy Béla")}});
    auto signer1 = MemberBlock(20, {{QStringLiteral("Név"), QString()}});
    auto signer2 = MemberBlock(21, {{QStringLiteral("Név"), QString()}});
    pane.UpdateMember(anna.get(), 0);
    pane.UpdateMember(bela.get(), 0);
    view.under = signer1.get();
    view.paths[signer1.get()] = QStringLiteral("TársaságiSzerződés/Aláírók/Aláíró");
    // Two empty blocks for two selected members, so this drop comes out even and the next one
    // finds none.
    view.empties = {signer1.get(), signer2.get()};
    pane.List()->selectAll();
    pane.OnDropForTest(&richEdit, {5, 5});
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0], std::make_pair(anna.get(), signer1.get()));
    EXPECT_EQ(view.calls[1], std::make_pair(bela.get(), signer1.get())); // the filled block is the next target
    // The IDs of the filled blocks, in order. The event loop isn't run here, so the messages must
    // have reached the frame by the time the drop returns.
    EXPECT_EQ(frame.selected, (std::vector<int>{20, 21}));
    EXPECT_EQ(view.modified, 2);
    EXPECT_TRUE(services.MessageBoxes().empty());

    // No empty block left: the notice, until its box is ticked.
    view.calls.clear();
    // The scripted answer presses OK with the box ticked. The drop after it meets the same
    // shortage, and the count staying at 1 shows that the tick was remembered.
    services.ScriptAnswer({platform::IDOK, true});
    pane.OnDropForTest(&richEdit, {5, 5});
    ASSERT_EQ(services.MessageBoxes().size(), 1u);
    EXPECT_EQ(services.MessageBoxes().front().mainInstruction, QStringLiteral("Nincs elég üres blokk az adatok bemásolásához!"));
    EXPECT_EQ(view.calls.size(), 1u); // stopped at the first member
    pane.OnDropForTest(&richEdit, {5, 5});
    EXPECT_EQ(services.MessageBoxes().size(), 1u);

    // A drop elsewhere fills nothing and collapses the page's selection.
    view.calls.clear();
    // Earlier drops may have collapsed the selection too, so the check compares with the count
    // taken here.
    const int collapsed = view.collapsed;
    pane.OnDropForTest(&frame, {5, 5});
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(view.collapsed, collapsed + 1);
}

// Serials have 16 bits, so 0x10000 additions run through the whole range while the first member
// keeps its own. If numbers are given out in sequence, the last pass arrives back at that serial;
// were it reused, removing the passing member could take the first one's lookup entry with it. The
// final lookup checks for that.
TEST_F(MembersFixture, SerialsStayUniqueAfterTheCounterWraps)
{
    auto first = MemberBlock(1, {{QStringLiteral("Név"), QStringLiteral("Első")}});
    pane.UpdateMember(first.get(), 0);
    const std::uint16_t kept = std::uint16_t(pane.List()->GetItemData(0) >> 16);
    auto passing = MemberBlock(2, {{QStringLiteral("Név"), QStringLiteral("Átutazó")}});
    for (int i = 0; i < 0x10000; ++i) {
        pane.UpdateMember(passing.get(), 0);
        pane.RemoveMember(passing.get());
    }
    auto last = MemberBlock(3, {{QStringLiteral("Név"), QStringLiteral("Utolsó")}});
    pane.UpdateMember(last.get(), 0);
    EXPECT_NE(std::uint16_t(pane.List()->GetItemData(1) >> 16), kept);
    EXPECT_EQ(pane.FindMemberBlock(kept), first.get());
}

TEST_F(MembersFixture, StateIsKeptUnderMembersButNotInDesignerMode)
{
    const QString key = pane.StateKey(QStringLiteral("LocalSettings3\\"), -1, -1);
    EXPECT_TRUE(key.contains(QStringLiteral("Members"))) << key.toStdString();
    // The designer case runs first: once a normal save had written "Placement", its absence could
    // no longer be tested.
    g_bDesignerMode = true;
    pane.SaveState();
    EXPECT_FALSE(services.Profile().HasValue(key, QStringLiteral("Placement")));
    g_bDesignerMode = false;
    pane.SaveState();
    EXPECT_TRUE(services.Profile().HasValue(key, QStringLiteral("Placement")));
}

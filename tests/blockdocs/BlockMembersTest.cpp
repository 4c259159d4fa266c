// The members of company-form contract templates: the links of a member to its blocks in the
// member-dependent lists, the members pane, deleting members and linked blocks, and the next
// empty block a dropped member or activity fills.
#include "CompanyFormTestSupport.h"

using namespace Qt::StringLiterals;
using companyform::FormDoc;

namespace {

const QStringList kKftLists = {u"TagokTörzsbetétje"_s, u"Üzletrész/Üzletrészek"_s,
                               u"NyereségFelosztása/EredményFelosztás"_s, u"TársaságTaggyűlése/TagiSzavazatiJog"_s};

TEST(BlockMembersTest, KftMemberLinksFollowNameRenameAndSecondMember)
{
    FormDoc f(18);
    CDataBlock* first = f.Set(u"Tagok"_s, 0, u"Név"_s, u"Kiss Anna"_s);
    f.doc->UpdateMemberBlocks(first);
    ASSERT_EQ(first->LinkedBlocks.size(), 4);
    for (const QString& list : kKftLists)
        EXPECT_EQ(f.Names(list).first(), u"Kiss Anna"_s) << list.toStdString();
    EXPECT_EQ(f.host.pane.rows.at(first).first, u"Kiss Anna"_s);
    EXPECT_EQ(f.host.pane.autoShows, 1);

    first->FindControl(u"Név"_s)->SetValue(u"Kiss Anna Mária"_s);
    f.doc->UpdateMemberBlocks(first);
    for (const QString& list : kKftLists)
        EXPECT_EQ(f.Names(list), QStringList{u"Kiss Anna Mária"_s} + (list.startsWith(u"Üzlet") ? QStringList{u"-"_s} : QStringList{}))
            << list.toStdString();
    EXPECT_EQ(f.host.pane.autoShows, 1) << "a rename adds no row";

    // A second member: each list takes a copy; the share goes before the closing block of its run.
    CDataBlock* second = f.Set(u"Tagok"_s, 1, u"Cégnév"_s, u"Beta Zrt."_s);
    f.doc->UpdateMemberBlocks(second);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Kiss Anna Mária"_s, u"Beta Zrt."_s}));
    EXPECT_EQ(f.Names(u"Üzletrész/Üzletrészek"_s), (QStringList{u"Kiss Anna Mária"_s, u"Beta Zrt."_s, u"-"_s}));
    EXPECT_EQ(f.Children(u"Üzletrész/Üzletrészek"_s).back()->Template->Name, u"Záradék"_s);
    // Updating again finds the same blocks by their links.
    f.doc->UpdateMemberBlocks(second);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s).size(), 2);
}

TEST(BlockMembersTest, CopiesAreLaidOutFromTheChangedPage)
{
    FormDoc f(18);
    f.host.withPageWindow = true;
    f.Set(u"Tagok"_s, 0, u"Név"_s, u"Aba"_s);
    CDataBlock* second = f.Set(u"Tagok"_s, 1, u"Név"_s, u"Bod"_s);
    f.doc->UpdateAllMemberBlocks();
    // The first member takes the lists' first blocks; the second one's four copies are laid out.
    EXPECT_EQ(f.host.pageWindow.repaginated, (QList<int>{202, 202, 202, 202}));
    // The page shown (3) was among those laid out again: it is shown anew once, after the copies.
    EXPECT_EQ(f.host.pageWindow.shownAgain, 1);
    f.host.pageWindow.repaginated.clear();
    f.doc->UpdateMemberBlocks(second);
    EXPECT_TRUE(f.host.pageWindow.repaginated.isEmpty());
    EXPECT_EQ(f.host.pageWindow.shownAgain, 1);

    // A shown page before the changed one keeps its text.
    FormDoc g(18);
    g.host.withPageWindow = true;
    g.host.pageWindow.curPage = 1;
    g.Set(u"Tagok"_s, 0, u"Név"_s, u"Aba"_s);
    g.Set(u"Tagok"_s, 1, u"Név"_s, u"Bod"_s);
    g.doc->UpdateAllMemberBlocks();
    EXPECT_FALSE(g.host.pageWindow.repaginated.isEmpty());
    EXPECT_EQ(g.host.pageWindow.shownAgain, 0);
}

TEST(BlockMembersTest, MemberWithoutNameGetsNoLinksAndClearsItsBlocks)
{
    FormDoc f(18);
    CDataBlock* member = f.Children(u"Tagok"_s).front();
    f.doc->UpdateMemberBlocks(member);
    for (const QString& list : kKftLists)
        EXPECT_EQ(f.Names(list).first(), u"-"_s);
    for (CDataBlock* linked : member->LinkedBlocks)
        EXPECT_EQ(linked, nullptr);

    member->FindControl(u"Név"_s)->SetValue(u"Nagy Béla"_s);
    f.doc->UpdateMemberBlocks(member);
    member->FindControl(u"Név"_s)->SetValue(QString());
    f.doc->UpdateMemberBlocks(member);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), QStringList{u"-"_s}) << "the linked block's name goes back to unfilled";
    EXPECT_NE(member->LinkedBlocks[0], nullptr) << "the link stays";
    EXPECT_TRUE(f.host.pane.rows.empty());
}

// Per form: the member lists, the pane group and how many lists a member is linked to.
TEST(BlockMembersTest, LinksPerCompanyForm)
{
    struct Case
    {
        int form;
        const char16_t* memberList;
        int group;
        int links;
        bool companyNameCounts;
    };
    const Case cases[] = {
        {14, u"Beltagok", 0, 3, true}, {14, u"Kültagok", 1, 3, true}, {15, u"Tagok", 0, 0, true},
        {16, u"Tagok", 0, 0, true},    {17, u"Tagok", 0, 0, true},    {18, u"Tagok", 0, 4, true},
        {19, u"Tagok", 0, 3, true},    {20, u"Tagok", 0, 1, true},    {21, u"Tagok", 0, 0, true},
        {22, u"Tagok", 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        FormDoc f(c.form);
        const QString list = QString::fromUtf16(c.memberList);
        CDataBlock* member = f.Set(list, 0, u"Cégnév"_s, u"Gamma Kft."_s);
        f.doc->UpdateMemberBlocks(member);
        EXPECT_EQ(member->LinkedBlocks.size(), c.links);
        const int linked = int(std::count_if(member->LinkedBlocks.begin(), member->LinkedBlocks.end(),
                                             [](CDataBlock* b) { return b != nullptr; }));
        EXPECT_EQ(linked, c.companyNameCounts ? c.links : 0) << "Vi names members by \"Név\" alone";
        ASSERT_EQ(f.host.pane.rows.count(member), 1u);
        EXPECT_EQ(f.host.pane.rows.at(member).second, c.group);
        // A block that is no member changes nothing.
        CDataBlock* contribution = f.Children(u"TagokTörzsbetétje"_s).front();
        f.host.pane.updates = 0;
        f.doc->UpdateMemberBlocks(contribution);
        EXPECT_EQ(f.host.pane.updates, 0);
    }
    // The generic contract template has no members.
    FormDoc generic(13, companyform::FormTemplate(18));
    CDataBlock* member = generic.Set(u"Tagok"_s, 0, u"Név"_s, u"X"_s);
    generic.doc->UpdateMemberBlocks(member);
    EXPECT_TRUE(member->LinkedBlocks.isEmpty());
    EXPECT_TRUE(generic.host.pane.rows.empty());
}

TEST(BlockMembersTest, BtUpdatesGeneralPartnersBeforeLimitedPartners)
{
    FormDoc f(14);
    f.Set(u"Kültagok"_s, 0, u"Név"_s, u"Kül Ede"_s);
    f.Set(u"Beltagok"_s, 0, u"Név"_s, u"Bel Ádám"_s);
    f.doc->UpdateAllMemberBlocks();
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Bel Ádám"_s, u"Kül Ede"_s}));
    EXPECT_EQ(f.Names(u"TársaságTaggyűlése/TagiSzavazatiJog"_s), (QStringList{u"Bel Ádám"_s, u"Kül Ede"_s}));
}

TEST(BlockMembersTest, DeletingMembersAndLinkedBlocks)
{
    FormDoc f(18);
    CDataBlock* a = f.Set(u"Tagok"_s, 0, u"Név"_s, u"Aba"_s);
    CDataBlock* b = f.Set(u"Tagok"_s, 1, u"Név"_s, u"Bod"_s);
    CDataBlock* c = f.Set(u"Tagok"_s, 2, u"Név"_s, u"Cak"_s);
    f.doc->UpdateAllMemberBlocks();
    ASSERT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Aba"_s, u"Bod"_s, u"Cak"_s}));

    // Deleting a linked block alone: its member stays and is unlinked; the blocks after it moved
    // up and their members' links follow them.
    f.doc->RemoveDataBlock(a->LinkedBlocks[0], 1);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Bod"_s, u"Cak"_s}));
    EXPECT_EQ(f.Names(u"Tagok"_s), (QStringList{u"Aba"_s, u"Bod"_s, u"Cak"_s}));
    ASSERT_EQ(a->LinkedBlocks.size(), 4);
    EXPECT_EQ(a->LinkedBlocks[0], nullptr);
    ASSERT_NE(c->LinkedBlocks[0], nullptr);
    EXPECT_EQ(c->LinkedBlocks[0]->FindControl(u"Név"_s)->GetDisplayText(), u"Cak"_s);
    // Renaming Cak now renames the block that holds Cak's contribution, not a removed one.
    c->FindControl(u"Név"_s)->SetValue(u"Cakó"_s);
    f.doc->UpdateMemberBlocks(c);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Bod"_s, u"Cakó"_s}));
    (void)b;

    // Deleting the first member: its linked blocks and its pane row go; the others stay linked.
    f.doc->RemoveDataBlock(a, 1);
    EXPECT_EQ(f.Names(u"Tagok"_s), (QStringList{u"Bod"_s, u"Cakó"_s}));
    EXPECT_EQ(f.Names(u"NyereségFelosztása/EredményFelosztás"_s), (QStringList{u"Bod"_s, u"Cakó"_s}));
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Bod"_s, u"Cakó"_s}));
    EXPECT_EQ(f.Names(u"Üzletrész/Üzletrészek"_s), (QStringList{u"Bod"_s, u"Cakó"_s, u"-"_s}));
    QStringList rows;
    for (const auto& [block, row] : f.host.pane.rows)
        rows << row.first;
    rows.sort();
    EXPECT_EQ(rows, (QStringList{u"Bod"_s, u"Cakó"_s}));
    // Every link names a live block of the document (the sanitizer sees any stale one).
    for (CDataBlock* member : f.Children(u"Tagok"_s))
        for (CDataBlock* linked : member->LinkedBlocks) {
            if (linked) {
                EXPECT_NE(std::find(f.doc->m_DataBlocks.begin(), f.doc->m_DataBlocks.end(), linked),
                          f.doc->m_DataBlocks.end());
            }
        }
    // A further update after the deletes adds nothing twice.
    f.doc->UpdateAllMemberBlocks();
    EXPECT_EQ(f.Names(u"NyereségFelosztása/EredményFelosztás"_s), (QStringList{u"Bod"_s, u"Cakó"_s}));
}

TEST(BlockMembersTest, RemoveIsRefusedWhileGuarded)
{
    FormDoc f(18);
    CDataBlock* member = f.Set(u"Tagok"_s, 0, u"Név"_s, u"Aba"_s);
    f.doc->m_ExpandGuard.push_back(true);
    f.doc->RemoveDataBlock(member, 1);
    f.doc->UpdateMemberBlocks(member);
    f.doc->m_ExpandGuard.pop_back();
    EXPECT_EQ(f.Names(u"Tagok"_s), QStringList{u"Aba"_s});
    EXPECT_TRUE(member->LinkedBlocks.isEmpty());
}

TEST(BlockMembersTest, NextEmptyBlockCopiesPersonOrCompany)
{
    FormDoc f(18);
    CDataBlock* person = f.Set(u"Tagok"_s, 0, u"Név"_s, u"Kiss Anna"_s);
    person->FindControl(u"Lakcím"_s)->SetValue(u"Vác, Fő utca 1."_s);
    CDataBlock* company = f.Set(u"Tagok"_s, 1, u"Cégnév"_s, u"Beta Zrt."_s);
    company->FindControl(u"Székhely"_s)->SetValue(u"Győr, Ipar utca 2."_s);
    company->FindControl(u"KépviseletreJogosult"_s)->SetValue(u"Beta Béla"_s);
    company->FindControl(u"KépviselőLakcíme"_s)->SetValue(u"Győr"_s);
    company->FindControl(u"Lakcím"_s)->SetValue(u"nem ez"_s);

    // Members dropped in turn fill consecutive blocks of a list (a copy appended when it is full).
    CDataBlock* target = f.Children(u"TagokTörzsbetétje"_s).front();
    CDataBlock* filled = f.doc->GetNextEmptyBlock(person, target, false);
    ASSERT_NE(filled, nullptr);
    filled = f.doc->GetNextEmptyBlock(company, filled, false);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(f.Names(u"TagokTörzsbetétje"_s), (QStringList{u"Kiss Anna"_s, u"Beta Zrt."_s}));

    // Into the member list itself: the company's seat and representative land in the copy.
    CDataBlock* copy = f.doc->GetNextEmptyBlock(company, f.Children(u"Tagok"_s).front(), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FindControl(u"Név"_s)->GetDisplayText(), u"Beta Zrt."_s);
    EXPECT_EQ(copy->FindControl(u"Lakcím"_s)->GetDisplayText(), u"Győr, Ipar utca 2."_s);
    EXPECT_EQ(copy->FindControl(u"KépviseletreJogosult"_s)->GetDisplayText(), u"Beta Béla"_s);
    EXPECT_EQ(copy->FindControl(u"KépviselőLakcíme"_s)->GetDisplayText(), u"Győr"_s);
    EXPECT_EQ(f.Names(u"Tagok"_s).size(), 3);

    // Forced (a member chosen for the block being edited): the target is filled, and the list's
    // first block keeps its own member.
    const std::vector<CDataBlock*> members = f.Children(u"Tagok"_s);
    const QString firstName = members.front()->FindControl(u"Név"_s)->GetDisplayText();
    CDataBlock* forced = f.doc->GetNextEmptyBlock(person, members.back(), true);
    EXPECT_EQ(forced, members.back());
    EXPECT_EQ(f.Names(u"Tagok"_s).back(), u"Kiss Anna"_s);
    EXPECT_EQ(members.front()->FindControl(u"Név"_s)->GetDisplayText(), firstName);
    EXPECT_EQ(forced->FindControl(u"Lakcím"_s)->GetDisplayText(), u"Vác, Fő utca 1."_s);

    EXPECT_EQ(f.doc->GetNextEmptyBlock(person, nullptr, false), nullptr);
}

TEST(BlockMembersTest, NextEmptyActivityBlockAndListsThatTakeNoCopy)
{
    FormDoc f(18);
    CDataBlock* target = f.Children(u"TevékenységiKörök/EgyébTevékenységek"_s).front();
    CDataBlock* first = f.doc->GetNextEmptyActivityBlock(target, u"6201'08 Számítógépes programozás"_s, false);
    ASSERT_EQ(first, target);
    CDataBlock* second = f.doc->GetNextEmptyActivityBlock(target, u"6202'08 Tanácsadás"_s, false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->FindControl(u"Tevékenység"_s)->GetDisplayText(), u"6202'08 Tanácsadás"_s);

    // The closing block of the share run takes no copy: once it is filled, nothing can be had.
    for (CDataBlock* block : f.Children(u"Üzletrész/Üzletrészek"_s))
        block->FindControl(u"Név"_s)->SetValue(u"x"_s);
    CDataBlock* closing = f.Children(u"Üzletrész/Üzletrészek"_s).back();
    EXPECT_EQ(f.doc->GetNextEmptyActivityBlock(closing, u"y"_s, false), nullptr);
}

// The Kft's activities as the shipped template has them: the main activity beside the list of
// the others, a group without an activity field of its own.
QString WithMainActivity()
{
    QString text = companyform::FormTemplate(18);
    const QString group = u"<Name>TevékenységiKörök</Name></Settings><Controls/><Blocks>"_s;
    EXPECT_TRUE(text.contains(group));
    text.replace(group, group + u"<Block ID=\"901\" Type=\"0\"><Settings><Name>Főtevékenység</Name></Settings><Controls>"
                                u"<Control ID=\"0\" Name=\"Főtevékenység\" Type=\"4\"><Text>......</Text></Control>"
                                u"</Controls></Block>"_s);
    return text;
}

// An activity dropped on a filled main activity goes to an empty activity block below it; with
// none left it is refused and nothing changes. The group of the other activities is empty by
// the rule of blocks but has no field to hold the code: it is never the one filled.
TEST(BlockMembersTest, AnActivityFillsOnlyABlockWithAnActivityField)
{
    FormDoc f(18, WithMainActivity());
    CDataBlock* main = f.Block(u"TevékenységiKörök/Főtevékenység"_s);
    ASSERT_NE(main, nullptr);
    main->FindControl(u"Főtevékenység"_s)->SetValue(u"6201'08 Számítógépes programozás"_s);
    CDataBlock* other = f.Children(u"TevékenységiKörök/EgyébTevékenységek"_s).front();
    const auto values = [&] {
        QStringList texts{main->FindControl(u"Főtevékenység"_s)->GetDisplayText()};
        for (CDataBlock* block : f.Children(u"TevékenységiKörök/EgyébTevékenységek"_s))
            texts << block->FindControl(u"Tevékenység"_s)->GetDisplayText();
        return texts;
    };

    f.doc->SetModifiedFlag(false);
    EXPECT_EQ(f.doc->GetNextEmptyActivityBlock(main, u"0111'08 Gabonaféle termesztése"_s, false), other);
    EXPECT_EQ(values(), (QStringList{u"6201'08 Számítógépes programozás"_s, u"0111'08 Gabonaféle termesztése"_s}));
    EXPECT_TRUE(f.doc->IsModified());

    f.doc->SetModifiedFlag(false);
    const QStringList before = values();
    const std::size_t blocks = f.doc->m_DataBlocks.size();
    const int refreshed = f.host.refreshed;
    EXPECT_EQ(f.doc->GetNextEmptyActivityBlock(main, u"0112'08 Rizstermesztés"_s, false), nullptr);
    EXPECT_EQ(values(), before);
    EXPECT_EQ(f.doc->m_DataBlocks.size(), blocks);
    EXPECT_EQ(f.host.refreshed, refreshed);
    EXPECT_FALSE(f.doc->IsModified());
}

// The same walk for a member: a block of the list without a name field (a closing text after
// the shares) is passed over, and the list takes a copy of its last share instead.
TEST(BlockMembersTest, AMemberPassesOverABlockWithoutANameField)
{
    QString text = companyform::FormTemplate(18);
    const QString closing = u"<Name>Záradék</Name></Settings><Controls><Control ID=\"0\" Name=\"Név\""_s;
    ASSERT_TRUE(text.contains(closing));
    text.replace(closing, u"<Name>Záradék</Name></Settings><Controls><Control ID=\"0\" Name=\"Szöveg\""_s);
    FormDoc f(18, text);
    CDataBlock* person = f.Set(u"Tagok"_s, 0, u"Név"_s, u"Kiss Anna"_s);
    CDataBlock* share = f.Set(u"Üzletrész/Üzletrészek"_s, 0, u"Név"_s, u"Nagy Béla"_s);
    CDataBlock* filled = f.doc->GetNextEmptyBlock(person, share, false);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->Template->Name, u"Üzletrész"_s);
    EXPECT_EQ(f.Names(u"Üzletrész/Üzletrészek"_s), (QStringList{u"Nagy Béla"_s, u"Kiss Anna"_s, u"?"_s}));
}

} // namespace

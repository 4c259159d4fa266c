// The section-code tables of the company requests and their reverse look-ups.

#include "companydata/FilingSectionCodes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Codes 0..count-1, each exactly once.
void ExpectDenseCodes(const std::map<QString, int>& map, int count)
{
    // The set orders the codes and refuses repeats, so a code given to two names fails at the
    // insertion and is printed.
    std::set<int> codes;
    for (const auto& [name, code] : map) {
        EXPECT_TRUE(codes.insert(code).second) << code;
    }
    // Distinctness, size and both ends together prove there are no gaps: 82 different codes from 0
    // to 81 must be every number between them.
    EXPECT_EQ(int(map.size()), count);
    EXPECT_EQ(*codes.begin(), 0);
    EXPECT_EQ(*codes.rbegin(), count - 1);
}

} // namespace

TEST(FilingSectionCodes, TablesHoldEverySectionOnce)
{
    ExpectDenseCodes(GetGroupCodeMap(), 8);
    ExpectDenseCodes(GetNkGroupCodeMap(), 2);
    ExpectDenseCodes(GetCkRovatCodeMap(), 82);
    ExpectDenseCodes(GetVkRovatCodeMap(), 84);
    // Comparing addresses shows that each call returns a reference to the same map, not a fresh
    // copy.
    EXPECT_EQ(&GetCkRovatCodeMap(), &GetCkRovatCodeMap());
    // The change-registration request has no activity section.
    EXPECT_EQ(GetVkRovatCodeMap().count(QStringLiteral("r9:CégTevékenységiKöre")), 0u);
    // Codes do not follow the order of the section numbers: r0409 has 47 and r0309 has 48, so they
    // must be looked up, not computed.
    EXPECT_EQ(GetCkRovatCodeMap().at(QStringLiteral("r0409:ÜzletrészenAlzálog")), 47);
    EXPECT_EQ(GetCkRovatCodeMap().at(QStringLiteral("r0309:KftKözösTulajdonúÜzletrészTulajdonosai")), 48);
    EXPECT_EQ(GetGroupCodeMap().at(QStringLiteral("vk:CégformátólFüggőAdatok")), 5);
    EXPECT_EQ(GetNkGroupCodeMap().at(QStringLiteral("nk:Névfoglalások")), 1);
}

TEST(FilingSectionCodes, LookUpsBothWays)
{
    // A code of -1 means the table lacks that name. A name in both tables may have different
    // codes, such as 19 and 18 for r10.
    struct Case
    {
        const char16_t* name;
        int ck;
        int vk;
    } cases[] = {
        {u"ck:EljárásAdatai", 0, -1},
        {u"afa:ÁfaNyilatkozat", 7, -1},
        {u"r1:Cégforma", 10, -1},
        {u"r10:MűködésBefejezése", 19, 18},
        {u"CégHivatalosElektronikusElérhetősége", 37, 37},
        {u"r0223:EuSzövÜgyvezetésTípusa", 81, 83},
        {u"cgjsz:Cégjegyzékszám", -1, 0},
        {u"r64:TőkeegyesítőJogutód", -1, 39},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        // No table holds -5, so a failed look-up that wrote to the output argument would show; the
        // check after the loop relies on this.
        int code = -5;
        EXPECT_EQ(FindCkRovatCode(code, name), c.ck >= 0) << name.toStdString();
        if (c.ck >= 0) {
            EXPECT_EQ(code, c.ck);
            EXPECT_EQ(GetCkRovatName(c.ck), name);
        }
        if (c.vk >= 0) {
            EXPECT_EQ(GetVkRovatName(c.vk), name);
        }
    }
    // Case-sensitive names; codes out of range give the one static empty string.
    int code = -5;
    EXPECT_FALSE(FindCkRovatCode(code, QStringLiteral("r2:cégnév")));
    EXPECT_EQ(code, -5);
    // Here 82 is the first code past the end, since the last valid one is 81.
    for (int bad : {-1, 82, 1000}) {
        EXPECT_TRUE(GetCkRovatName(bad).isEmpty());
    }
    EXPECT_TRUE(GetVkRovatName(84).isEmpty());
    EXPECT_EQ(&GetVkRovatName(84), &GetCkRovatName(-1));
    // Group names come from the eight-code table: 6 could not exist in the two-code nk table, and
    // 8 is one past the end.
    EXPECT_EQ(GetRovatGroupName(6), QStringLiteral("nk:Adatlap"));
    EXPECT_TRUE(GetRovatGroupName(8).isEmpty());
    // Every code of every table reads back its own name.
    for (const auto& [name, c] : GetCkRovatCodeMap()) {
        EXPECT_EQ(GetCkRovatName(c), name);
    }
    for (const auto& [name, c] : GetVkRovatCodeMap()) {
        EXPECT_EQ(GetVkRovatName(c), name);
    }
}

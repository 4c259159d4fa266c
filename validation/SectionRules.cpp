// The section-to-rule table of the company requests.

#include "validation/SectionRules.h"

#include "validation/CXmlChecker.h"

#include <QHash>

namespace {

// Rules with the plain signature.
template <int (CXmlChecker::*Rule)(XMLTree&, XMLNode*, const QString&, ICheckListControl*)>
int SectionPlain(CXmlChecker& checker, const CSectionRuleArgs& args)
{
    // Each instantiation is an ordinary function that fits SectionRuleFunction, with the rule
    // fixed at compile time. The parentheses are needed because a call binds tighter than .*. A
    // null section or list goes on to the rule unchanged, and the rule's result goes back
    // unchanged. The const of args does not reach through its tree reference or section pointer,
    // so a rule can still modify the tree.
    return (checker.*Rule)(args.tree, args.section, args.rowText, args.list);
}

// Serves the three name sections r2, r3 and r4, which share one check and differ in the label
// passed to it. Because of this extra parameter it does not match SectionRuleFunction, so the
// table reaches it through lambdas.
int SectionName(CXmlChecker& c, const CSectionRuleArgs& a, const char16_t* label)
{
    // fromUtf16 without a length reads up to the terminating zero, so a label must be a
    // zero-terminated text, as the table's literals are.
    return c.CheckCompanyNameSection(a.tree, a.section, a.rowText, a.list, QString::fromUtf16(label));
}

// The same arrangement for the address sections r5, r6 and r7: one check, with the label telling
// them apart.
int SectionAddress(CXmlChecker& c, const CSectionRuleArgs& a, const char16_t* label)
{
    return c.CheckAddressSection(a.tree, a.section, a.rowText, a.list, QString::fromUtf16(label));
}

using SectionRuleChecker = CXmlChecker;

// The two code columns are separate numberings: they agree for 11 to 17, then r9 has only a
// registration code, and r10 is 19 in one and 18 in the other. Within a column each code other
// than -1 must stay unique, and so must each element name, because the index keeps one row per
// key. The lambdas must not capture anything, or they would not convert to a function pointer.
// Sections may share a rule, as r0610 and r0710 share CheckBonds, so a change to a rule can reach
// several rows.
const CSectionRule kSectionRuleEntries[] = {
    // General data.
    {u"r2:Cégnév", 11, 11, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionName(c, a, u"cég neve"); }},
    {u"r3:CégRövidNeve", 12, 12, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionName(c, a, u"cég rövid neve"); }},
    {u"r4:CégIdegenNeve", 13, 13, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionName(c, a, u"cég idegen neve"); }},
    {u"r5:CégSzékhelye", 14, 14, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionAddress(c, a, u"cég székhelye"); }},
    {u"r6:CégTelephelye", 15, 15, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionAddress(c, a, u"telephely címe"); }},
    {u"r7:CégFióktelepe", 16, 16, [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return SectionAddress(c, a, u"fióktelep címe"); }},
    {u"r8:AlapítóOkiratKelte", 17, 17,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // CheckDateSection serves both r8 and r10, so each row passes its own element name and
         // label; these extra arguments are why SectionPlain does not fit.
         return c.CheckDateSection(a.tree, a.section, a.rowText, a.list, QStringLiteral("r8:OkiratDátuma"),
                                   QStringLiteral("Az alapítás dátuma"));
     }},
    {u"r9:CégTevékenységiKöre", 18, -1, SectionPlain<&SectionRuleChecker::CheckActivities>},
    {u"r10:MűködésBefejezése", 19, 18,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // "û" (U+00FB) as the court's text has it.
         return c.CheckDateSection(a.tree, a.section, a.rowText, a.list, QStringLiteral("r10:BefejezésIdeje"),
                                   QStringLiteral("A megsz\u00FBnés dátuma"));
     }},
    {u"r11:JegyzettTőke", 20, 19, SectionPlain<&SectionRuleChecker::CheckCapital>},
    {u"r13:KépviseletreJogosultak", 21, 20, SectionPlain<&SectionRuleChecker::CheckRepresentatives>},
    {u"r14:Könyvvizsgálók", 22, 21, SectionPlain<&SectionRuleChecker::CheckAuditors>},
    {u"r15:FelügyelőbizottságiTagok", 23, 22, SectionPlain<&SectionRuleChecker::CheckSupervisoryBoard>},
    {u"r16:Jogelőd", 24, 23, SectionPlain<&SectionRuleChecker::CheckPredecessor>},
    {u"r18:KamaraiTagság", 25, 24, SectionPlain<&SectionRuleChecker::CheckChamberMembership>},
    {u"r45:ElektronikusElérhetőség", 26, 28, SectionPlain<&SectionRuleChecker::CheckElectronicContacts>},
    {u"r46:VállalatcsoportiTagság", 27, 29, SectionPlain<&SectionRuleChecker::CheckGroupMembership>},
    {u"r47:VállalatcsoportCégei", 28, 30, SectionPlain<&SectionRuleChecker::CheckGroupCompanies>},
    {u"r48:KözhasznúságiFokozat", 29, 31, SectionPlain<&SectionRuleChecker::CheckSubsectionsWithoutRule>},
    {u"r50:KözpontiÜgyintézésHelye", 30, 32, SectionPlain<&SectionRuleChecker::CheckCentralAdministration>},
    {u"r51:ÖsszevontBeszámolóAdatai", 31, 33, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r52:ÖsszevontBeszámolóCégei", 32, 34, SectionPlain<&SectionRuleChecker::CheckConsolidatedCompanies>},
    {u"r53:Mérlegfordulónap", 33, 35, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r54:TulajdonosiJoggyakorló", 34, 36, SectionPlain<&SectionRuleChecker::CheckOwnerRightsHolder>},
    {u"r56:CégiratokFordítása", 35, 40, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r63:TőkeegyesítőJogelőd", 36, 38,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // This rule also takes the node given to the request's entry point, which the plain
         // signature does not carry; the r64 row does the same with its own rule.
         return c.CheckMergingPredecessor(a.tree, a.section, a.rowText, a.list, a.entryNode);
     }},
    {u"CégHivatalosElektronikusElérhetősége", 37, 37, SectionPlain<&SectionRuleChecker::CheckOfficialElectronicAddress>},
    // Company-form-dependent data.
    {u"r0101:VállalatTípusa", 38, 41, SectionPlain<&SectionRuleChecker::CheckEnterpriseType>},
    {u"r0201:VállalatIrányításiForma", 39, 42, SectionPlain<&SectionRuleChecker::CheckGovernanceForm>},
    {u"r0103:KözkeresetiTársaságTagjai", 40, 43, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0106:BetétiTársaságBeltagja", 41, 44, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0206:BetétiTársaságKültagja", 42, 45, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0107:EgyesülésTagjai", 43, 46, SectionPlain<&SectionRuleChecker::CheckUnionMembers>},
    {u"r0108:KözösVállalatTagjai", 44, 47, SectionPlain<&SectionRuleChecker::CheckJointVentureMembers>},
    {u"r0109:KftTagokAdatai", 45, 48, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0209:ÜzletrészenJelzálog", 46, 49, SectionPlain<&SectionRuleChecker::CheckMortgages>},
    {u"r0409:ÜzletrészenAlzálog", 47, 51, SectionPlain<&SectionRuleChecker::CheckSubMortgages>},
    {u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai", 48, 50, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0110:RészvényesekAdatai", 49, 52, SectionPlain<&SectionRuleChecker::CheckShareholders>},
    {u"r0310:Részvényátruházás", 50, 53, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r0610:ÁtváltoztathatóKötvények", 51, 56, SectionPlain<&SectionRuleChecker::CheckBonds>},
    {u"r0710:JegyzésiJogotBiztosítóKötvények", 52, 57, SectionPlain<&SectionRuleChecker::CheckBonds>},
    {u"r0910:ÜgyvezetésTípusa", 53, 59, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r1010:RészvényekSzámaNévértéke", 54, 60, SectionPlain<&SectionRuleChecker::CheckShareCountAndValue>},
    {u"r0111:Cégtulajdonos", 55, 61, SectionPlain<&SectionRuleChecker::CheckCompanyOwner>},
    {u"r0112:KülföldiVállalkozásAdatai", 56, 62, SectionPlain<&SectionRuleChecker::CheckForeignCompany>},
    {u"r0212:KülföldiVállalkozástNyilvántartóHatóság", 57, 63, SectionPlain<&SectionRuleChecker::CheckForeignRegistryAuthority>},
    {u"r0312:KülföldiVállalkozásKépviselője", 58, 64,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // The company form is an extra argument of this rule. The r0317 row calls the same rule,
         // so a change to it affects both sections.
         return c.CheckForeignRepresentatives(a.tree, a.section, a.rowText, a.list, a.companyForm);
     }},
    {u"r0116:VízgazdálkodásiTársulatTípusa", 59, 65, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai", 60, 66,
     SectionPlain<&SectionRuleChecker::CheckControlCommittee>},
    {u"r0117:KülföldiVállalkozásFióktelepeAdatai", 61, 67, SectionPlain<&SectionRuleChecker::CheckForeignCompany>},
    {u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", 62, 68,
     SectionPlain<&SectionRuleChecker::CheckForeignRegistryAuthority>},
    {u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", 63, 69,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // The rule is not told which row called it, so it can tell this section from r0312 only
         // by what args carries, such as the row text and the company form.
         return c.CheckForeignRepresentatives(a.tree, a.section, a.rowText, a.list, a.companyForm);
     }},
    {u"r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés", 64, -1,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) { return c.AcceptSubsections(a.tree, a.section, a.list); }},
    {u"r0118:VégrehajtóIrodaTagjai", 65, 70, SectionPlain<&SectionRuleChecker::CheckShareholders>},
    {u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", 66, 71, SectionPlain<&SectionRuleChecker::CheckExecutorMember>},
    {u"r0119:EuGazdaságiEgyesülésTagjai", 67, 72, SectionPlain<&SectionRuleChecker::CheckJointVentureMembers>},
    {u"r0219:EuGazdaságiEgyesülésElőzőSzékhelyAdatai", 68, -1, SectionPlain<&SectionRuleChecker::CheckPreviousSeat>},
    {u"r0120:EuRtRészvényesekAdatai", 69, 73, SectionPlain<&SectionRuleChecker::CheckShareholders>},
    {u"r0320:EuRtRészvény", 70, 74, SectionPlain<&SectionRuleChecker::CheckShareCountAndValue>},
    {u"r0420:EuRtÁtváltoztathatóKötvény", 71, 75, SectionPlain<&SectionRuleChecker::CheckBonds>},
    {u"r0520:EuRtJegyzésiKötvény", 72, 76, SectionPlain<&SectionRuleChecker::CheckBonds>},
    {u"r0620:EuRtHirdetményekKözzététele", 73, 77, SectionPlain<&SectionRuleChecker::CheckEuRtPublication>},
    {u"r0720:EuRtElőzőSzékhelySzerintiAdatok", 74, -1, SectionPlain<&SectionRuleChecker::CheckPreviousSeat>},
    {u"r0820:EuRtÜgyvezetésTípusa", 75, 78, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r1020:RészvényÁtruházás", 76, 79, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    {u"r0121:KözjegyzőiIrodaTagjai", 77, 80, SectionPlain<&SectionRuleChecker::CheckNotaryMembers>},
    {u"r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés", 78, 81, SectionPlain<&SectionRuleChecker::CheckForeignCompany>},
    {u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", 79, 82, SectionPlain<&SectionRuleChecker::CheckMembers>},
    {u"r0123:EuSzövSzékhelyÁthelyezés", 80, -1, SectionPlain<&SectionRuleChecker::CheckPreviousSeat>},
    {u"r0223:EuSzövÜgyvezetésTípusa", 81, 83, SectionPlain<&SectionRuleChecker::CheckChangeDateOnly>},
    // Sections of the change-registration request only.
    {u"r22:Jogutód", -1, 25, SectionPlain<&SectionRuleChecker::CheckSuccessor>},
    {u"r25:JogutódNélküliMegszűnés", -1, 26, SectionPlain<&SectionRuleChecker::CheckDissolutionDecision>},
    {u"r26:Végelszámolás", -1, 27, SectionPlain<&SectionRuleChecker::CheckLiquidation>},
    {u"r64:TőkeegyesítőJogutód", -1, 39,
     [](SectionRuleChecker& c, const CSectionRuleArgs& a) {
         // With no registration code, this row cannot come back from FindCkSectionRule; it is
         // reached by name or by change-registration code 39.
         return c.CheckMergingSuccessor(a.tree, a.section, a.rowText, a.list, a.entryNode);
     }},
    {u"r0410:BemutatóraSzólóRészvények", -1, 54, SectionPlain<&SectionRuleChecker::CheckBearerShares>},
    {u"r0510:NévreSzólóRészvények", -1, 55, SectionPlain<&SectionRuleChecker::CheckRegisteredShares>},
    {u"r0810:HirdetményekKözzététele", -1, 58, SectionPlain<&SectionRuleChecker::CheckPublication>},
};

// Lookup maps over the table, filled once by the constructor and only read afterwards. They hold
// pointers into kSectionRuleEntries, not copies; these stay valid because the array has static
// storage.
struct CSectionRuleIndex
{
    QHash<QString, const CSectionRule*> byName;
    // Two code maps are needed because one number can mean different sections: 47 is r0409 here
    // and r0108 in byVk.
    QHash<int, const CSectionRule*> byCk;
    QHash<int, const CSectionRule*> byVk;

    CSectionRuleIndex()
    {
        for (const CSectionRule& entry : kSectionRuleEntries) {
            // insert replaces an existing value, so of two rows with the same key the later one
            // would win without notice, while SectionRuleTable would still show both.
            byName.insert(QString::fromUtf16(entry.element), &entry);
            // -1 marks a missing code and must not become a key. Without these tests such rows
            // would all land on one key, and looking up -1 would return the last of them, r0810
            // here and r0123 in the other map, instead of null.
            if (entry.ckCode >= 0)
                byCk.insert(entry.ckCode, &entry);
            if (entry.vkCode >= 0)
                byVk.insert(entry.vkCode, &entry);
        }
    }
};

const CSectionRuleIndex& SectionRuleIndex()
{
    // Built at the first lookup. C++ runs this initialisation once even if several threads arrive
    // together, and the const maps are then read without a lock.
    static const CSectionRuleIndex index;
    return index;
}

} // namespace

std::span<const CSectionRule> SectionRuleTable()
{
    // The span takes its length from the array type, so a new row needs no change here. It refers
    // to static data, so a caller may keep it.
    return kSectionRuleEntries;
}

const CSectionRule* FindSectionRule(QStringView element)
{
    // The view is copied into a QString because that is the key type, and value returns a null
    // pointer for an unknown key. The prefix is part of the key: "r2:Cégnév" is found, "Cégnév" is
    // not. A hit does not show that the section exists in the request at hand: "r22:Jogutód" is
    // found with ckCode -1, so the caller has to look at the code for its own request.
    return SectionRuleIndex().byName.value(element.toString());
}

const CSectionRule* FindCkSectionRule(int ckCode)
{
    // The table holds registration codes 11 to 81; any other number, -1 included, gives null.
    return SectionRuleIndex().byCk.value(ckCode);
}

const CSectionRule* FindVkSectionRule(int vkCode)
{
    // The same lookup in the other numbering, which runs from 11 to 83. Code 25 gives r22 here but
    // r18 in FindCkSectionRule, so a code must go to the function for its own request.
    return SectionRuleIndex().byVk.value(vkCode);
}

// The section-code tables of the company requests.

#include "companydata/FilingSectionCodes.h"

#include <vector>

namespace {

// Holds the section-code tables of the filing kinds and translates element names into codes and
// back. Each table is a constant array of names and codes; FilingLookupOf builds one lookup per
// array on first use, first the map by name and then, from that map, the names by code. The public
// functions hand out references into these lookups, which stay unchanged for the run, so a caller
// may keep them. A failed search by name leaves the caller's code as it was, and a failed search
// by code gives a shared empty string.
struct CFilingSectionEntry
{
    // Compared as a whole, prefix and letter case included: r0310:Részvényátruházás and
    // r1020:RészvényÁtruházás are two different sections.
    const char16_t* name;
    // Written out instead of taken from the position, so moving a row does not change its code.
    // Two rows with one code can both still be found by name, but the code then has no name in the
    // reverse direction.
    int code;
};

// One number range runs through the groups of all three request kinds, so a code also tells the
// kind: ck:Adatlap is 0, vk:Adatlap is 3 and nk:Adatlap is 6.
const CFilingSectionEntry kFilingGroups[] = {
    {u"ck:Adatlap", 0}, {u"ck:ÁltalánosAdatok", 1}, {u"ck:CégformátólFüggőAdatok", 2},
    {u"vk:Adatlap", 3}, {u"vk:ÁltalánosAdatok", 4}, {u"vk:CégformátólFüggőAdatok", 5},
    {u"nk:Adatlap", 6}, {u"nk:Névfoglalások", 7},
};

// The same two elements have codes 6 and 7 in kFilingGroups and 0 and 1 here. A code from one
// table must not be looked up in the other.
const CFilingSectionEntry kFilingNkGroups[] = {{u"nk:Adatlap", 0}, {u"nk:Névfoglalások", 1}};

// 47 belongs to r0409 and 48 to r0309, not in the order of the element numbers.
const CFilingSectionEntry kFilingCkSections[] = {
    {u"ck:EljárásAdatai", 0},
    {u"ck:KérelmezőAdatai", 1},
    {u"io:IlletékÖsszeg", 2},
    {u"ko:KöltségtérítésÖsszeg", 3},
    {u"melleklet:Mellékletek", 4},
    {u"NemCsatoltOkiratok", 5},
    {u"TörvényességiVizsgálat", 6},
    {u"afa:ÁfaNyilatkozat", 7},
    {u"ck:KisadózóiNyilatkozat", 8},
    {u"jka:JogiKépviselőAdatai", 9},
    {u"r1:Cégforma", 10},
    {u"r2:Cégnév", 11},
    {u"r3:CégRövidNeve", 12},
    {u"r4:CégIdegenNeve", 13},
    {u"r5:CégSzékhelye", 14},
    {u"r6:CégTelephelye", 15},
    {u"r7:CégFióktelepe", 16},
    {u"r8:AlapítóOkiratKelte", 17},
    {u"r9:CégTevékenységiKöre", 18},
    {u"r10:MűködésBefejezése", 19},
    {u"r11:JegyzettTőke", 20},
    {u"r13:KépviseletreJogosultak", 21},
    {u"r14:Könyvvizsgálók", 22},
    {u"r15:FelügyelőbizottságiTagok", 23},
    {u"r16:Jogelőd", 24},
    {u"r18:KamaraiTagság", 25},
    {u"r45:ElektronikusElérhetőség", 26},
    {u"r46:VállalatcsoportiTagság", 27},
    {u"r47:VállalatcsoportCégei", 28},
    {u"r48:KözhasznúságiFokozat", 29},
    {u"r50:KözpontiÜgyintézésHelye", 30},
    {u"r51:ÖsszevontBeszámolóAdatai", 31},
    {u"r52:ÖsszevontBeszámolóCégei", 32},
    {u"r53:Mérlegfordulónap", 33},
    {u"r54:TulajdonosiJoggyakorló", 34},
    {u"r56:CégiratokFordítása", 35},
    {u"r63:TőkeegyesítőJogelőd", 36},
    {u"CégHivatalosElektronikusElérhetősége", 37},
    {u"r0101:VállalatTípusa", 38},
    {u"r0201:VállalatIrányításiForma", 39},
    {u"r0103:KözkeresetiTársaságTagjai", 40},
    {u"r0106:BetétiTársaságBeltagja", 41},
    {u"r0206:BetétiTársaságKültagja", 42},
    {u"r0107:EgyesülésTagjai", 43},
    {u"r0108:KözösVállalatTagjai", 44},
    {u"r0109:KftTagokAdatai", 45},
    {u"r0209:ÜzletrészenJelzálog", 46},
    {u"r0409:ÜzletrészenAlzálog", 47},
    {u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai", 48},
    {u"r0110:RészvényesekAdatai", 49},
    {u"r0310:Részvényátruházás", 50},
    {u"r0610:ÁtváltoztathatóKötvények", 51},
    {u"r0710:JegyzésiJogotBiztosítóKötvények", 52},
    {u"r0910:ÜgyvezetésTípusa", 53},
    {u"r1010:RészvényekSzámaNévértéke", 54},
    {u"r0111:Cégtulajdonos", 55},
    {u"r0112:KülföldiVállalkozásAdatai", 56},
    {u"r0212:KülföldiVállalkozástNyilvántartóHatóság", 57},
    {u"r0312:KülföldiVállalkozásKépviselője", 58},
    {u"r0116:VízgazdálkodásiTársulatTípusa", 59},
    {u"r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai", 60},
    {u"r0117:KülföldiVállalkozásFióktelepeAdatai", 61},
    {u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", 62},
    {u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", 63},
    {u"r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés", 64},
    {u"r0118:VégrehajtóIrodaTagjai", 65},
    {u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", 66},
    {u"r0119:EuGazdaságiEgyesülésTagjai", 67},
    {u"r0219:EuGazdaságiEgyesülésElőzőSzékhelyAdatai", 68},
    {u"r0120:EuRtRészvényesekAdatai", 69},
    {u"r0320:EuRtRészvény", 70},
    {u"r0420:EuRtÁtváltoztathatóKötvény", 71},
    {u"r0520:EuRtJegyzésiKötvény", 72},
    {u"r0620:EuRtHirdetményekKözzététele", 73},
    {u"r0720:EuRtElőzőSzékhelySzerintiAdatok", 74},
    {u"r0820:EuRtÜgyvezetésTípusa", 75},
    {u"r1020:RészvényÁtruházás", 76},
    {u"r0121:KözjegyzőiIrodaTagjai", 77},
    {u"r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés", 78},
    {u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", 79},
    {u"r0123:EuSzövSzékhelyÁthelyezés", 80},
    {u"r0223:EuSzövÜgyvezetésTípusa", 81},
};

// The codes are not interchangeable with those of kFilingCkSections. Both tables give r2 to r8 the
// codes 11 to 17, but this one has no r9, so 18 is r10:MűködésBefejezése here and
// r9:CégTevékenységiKöre there. The rows r0309 and r0409 stand in element order here, as 50 and
// 51.
const CFilingSectionEntry kFilingVkSections[] = {
    {u"cgjsz:Cégjegyzékszám", 0},
    {u"vk:EljárásAdatai", 1},
    {u"ca:CégAzonosító", 2},
    {u"nev:Név", 3},
    {u"tc:TagoltCím", 4},
    {u"io:IlletékÖsszeg", 5},
    {u"ko:KöltségtérítésÖsszeg", 6},
    {u"melleklet:Mellékletek", 7},
    {u"NemCsatoltOkiratok", 8},
    {u"TörvényességiVizsgálat", 9},
    {u"jka:JogiKépviselőAdatai", 10},
    {u"r2:Cégnév", 11},
    {u"r3:CégRövidNeve", 12},
    {u"r4:CégIdegenNeve", 13},
    {u"r5:CégSzékhelye", 14},
    {u"r6:CégTelephelye", 15},
    {u"r7:CégFióktelepe", 16},
    {u"r8:AlapítóOkiratKelte", 17},
    {u"r10:MűködésBefejezése", 18},
    {u"r11:JegyzettTőke", 19},
    {u"r13:KépviseletreJogosultak", 20},
    {u"r14:Könyvvizsgálók", 21},
    {u"r15:FelügyelőbizottságiTagok", 22},
    {u"r16:Jogelőd", 23},
    {u"r18:KamaraiTagság", 24},
    {u"r22:Jogutód", 25},
    {u"r25:JogutódNélküliMegszűnés", 26},
    {u"r26:Végelszámolás", 27},
    {u"r45:ElektronikusElérhetőség", 28},
    {u"r46:VállalatcsoportiTagság", 29},
    {u"r47:VállalatcsoportCégei", 30},
    {u"r48:KözhasznúságiFokozat", 31},
    {u"r50:KözpontiÜgyintézésHelye", 32},
    {u"r51:ÖsszevontBeszámolóAdatai", 33},
    {u"r52:ÖsszevontBeszámolóCégei", 34},
    {u"r53:Mérlegfordulónap", 35},
    {u"r54:TulajdonosiJoggyakorló", 36},
    {u"CégHivatalosElektronikusElérhetősége", 37},
    {u"r63:TőkeegyesítőJogelőd", 38},
    {u"r64:TőkeegyesítőJogutód", 39},
    {u"r56:CégiratokFordítása", 40},
    {u"r0101:VállalatTípusa", 41},
    {u"r0201:VállalatIrányításiForma", 42},
    {u"r0103:KözkeresetiTársaságTagjai", 43},
    {u"r0106:BetétiTársaságBeltagja", 44},
    {u"r0206:BetétiTársaságKültagja", 45},
    {u"r0107:EgyesülésTagjai", 46},
    {u"r0108:KözösVállalatTagjai", 47},
    {u"r0109:KftTagokAdatai", 48},
    {u"r0209:ÜzletrészenJelzálog", 49},
    {u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai", 50},
    {u"r0409:ÜzletrészenAlzálog", 51},
    {u"r0110:RészvényesekAdatai", 52},
    {u"r0310:Részvényátruházás", 53},
    {u"r0410:BemutatóraSzólóRészvények", 54},
    {u"r0510:NévreSzólóRészvények", 55},
    {u"r0610:ÁtváltoztathatóKötvények", 56},
    {u"r0710:JegyzésiJogotBiztosítóKötvények", 57},
    {u"r0810:HirdetményekKözzététele", 58},
    {u"r0910:ÜgyvezetésTípusa", 59},
    {u"r1010:RészvényekSzámaNévértéke", 60},
    {u"r0111:Cégtulajdonos", 61},
    {u"r0112:KülföldiVállalkozásAdatai", 62},
    {u"r0212:KülföldiVállalkozástNyilvántartóHatóság", 63},
    {u"r0312:KülföldiVállalkozásKépviselője", 64},
    {u"r0116:VízgazdálkodásiTársulatTípusa", 65},
    {u"r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai", 66},
    {u"r0117:KülföldiVállalkozásFióktelepeAdatai", 67},
    {u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", 68},
    {u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", 69},
    {u"r0118:VégrehajtóIrodaTagjai", 70},
    {u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", 71},
    {u"r0119:EuGazdaságiEgyesülésTagjai", 72},
    {u"r0120:EuRtRészvényesekAdatai", 73},
    {u"r0320:EuRtRészvény", 74},
    {u"r0420:EuRtÁtváltoztathatóKötvény", 75},
    {u"r0520:EuRtJegyzésiKötvény", 76},
    {u"r0620:EuRtHirdetményekKözzététele", 77},
    {u"r0820:EuRtÜgyvezetésTípusa", 78},
    {u"r1020:RészvényÁtruházás", 79},
    {u"r0121:KözjegyzőiIrodaTagjai", 80},
    {u"r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés", 81},
    {u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", 82},
    {u"r0223:EuSzövÜgyvezetésTípusa", 83},
};

// Takes the array by reference so that its length N is deduced and the loop covers every row, with
// no count to keep in step when a row is added.
template <std::size_t N>
std::map<QString, int> FilingFillMap(const CFilingSectionEntry (&entries)[N])
{
    std::map<QString, int> map;
    // emplace keeps the first row when a name occurs twice; the code of the later row is then
    // missing from the map and from the reverse names built from it.
    for (const CFilingSectionEntry& entry : entries)
        map.emplace(QString::fromUtf16(entry.name), entry.code);
    return map;
}

// The names by code: a code that no entry or several entries carry maps to the empty string.
std::vector<QString> FilingReverse(const std::map<QString, int>& map)
{
    std::vector<QString> names;
    // Counts how many names claim each code, parallel to names. For A=0, C=2, D=2 the counts end
    // as 1, 0, 2, so code 0 gives A while 1 and 2 give the empty string.
    std::vector<int> counts;
    for (const auto& [name, code] : map) {
        // A negative code cannot be an index. It stays in the name map but gets no reverse name.
        if (code < 0)
            continue;
        // The map is ordered by name, so codes arrive in no particular order and the vectors grow
        // to the highest one met so far. Both have to grow together, as one index serves both; new
        // slots start as an empty name and a count of zero.
        if (std::size_t(code) >= names.size()) {
            names.resize(std::size_t(code) + 1);
            counts.resize(std::size_t(code) + 1);
        }
        if (counts[std::size_t(code)]++ == 0)
            names[std::size_t(code)] = name;
    }
    // Runs after the whole map has been counted, because a second name for a code may turn up
    // late. It wipes the name that the first claimant left there.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (counts[i] != 1)
            names[i].clear();
    return names;
}

const QString& FilingNameOf(const std::vector<QString>& names, int code)
{
    static const QString empty;
    // The range tests come first so that names is indexed with a valid position only. In the
    // change-request table 83 is the last code with a name; -1 and 84 both end here.
    if (code < 0 || std::size_t(code) >= names.size() || names[std::size_t(code)].isEmpty())
        return empty;
    return names[std::size_t(code)];
}

// One table's lookups both ways, built on first use.
struct FilingCodeLookup
{
    std::map<QString, int> map;
    // Indexed by code. The strings are handed out by reference, so this vector must not be altered
    // once the lookup has been built.
    std::vector<QString> names;
};

// The array itself is the template argument, so each table gets its own instantiation and with it
// its own static lookup. Two tables cannot share one by mistake, but a table has to be a named
// object with static storage to be usable here.
template <const auto& Entries>
const FilingCodeLookup& FilingLookupOf()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together; later calls just return the reference.
    static const FilingCodeLookup lookup = [] {
        FilingCodeLookup built{FilingFillMap(Entries), {}};
        // Has to follow the filling of the map, since the reverse names are derived from it.
        built.names = FilingReverse(built.map);
        return built;
    }();
    return lookup;
}

template <const auto& Entries>
const QString& FilingLookupName(int code)
{
    return FilingNameOf(FilingLookupOf<Entries>().names, code);
}

// Sets code on success and leaves it alone otherwise, so a caller has to test the result or give
// code a default beforehand.
bool FilingFindCode(const std::map<QString, int>& map, const QString& name, int& code)
{
    const auto found = map.find(name);
    if (found == map.end())
        return false;
    code = found->second;
    return true;
}

} // namespace

const std::map<QString, int>& GetGroupCodeMap()
{
    return FilingLookupOf<kFilingGroups>().map;
}

const std::map<QString, int>& GetNkGroupCodeMap()
{
    return FilingLookupOf<kFilingNkGroups>().map;
}

const std::map<QString, int>& GetCkRovatCodeMap()
{
    return FilingLookupOf<kFilingCkSections>().map;
}

const std::map<QString, int>& GetVkRovatCodeMap()
{
    return FilingLookupOf<kFilingVkSections>().map;
}

// The output comes first in the parameter list, the reverse of the order that FilingFindCode
// takes.
bool FindCkRovatCode(int& code, const QString& name)
{
    return FilingFindCode(GetCkRovatCodeMap(), name, code);
}

const QString& GetCkRovatName(int code)
{
    return FilingLookupName<kFilingCkSections>(code);
}

const QString& GetVkRovatName(int code)
{
    return FilingLookupName<kFilingVkSections>(code);
}

// Expects a code of the common range 0 to 7. For the separate 0 and 1 of the name-reservation
// groups use GetNkGroupName.
const QString& GetRovatGroupName(int code)
{
    return FilingLookupName<kFilingGroups>(code);
}

// ---- the section tables of the other filing kinds

namespace {

const CFilingSectionEntry kFilingCgtSections[] = {
    {u"cgt:CgtÜgyAdatai", 0}, {u"cgt:BenyújtóFélAdatai", 1}, {u"cgt:Nyilatkozat", 2},
};

const CFilingSectionEntry kFilingNkSections[] = {
    {u"cgjsz:Cégjegyzékszám", 0}, {u"nk:Elnevezése", 1}, {u"tc:TagoltCím", 2}, {u"io:IlletékÖsszeg", 3},
    {u"jka:JogiKépviselőAdatai", 4}, {u"nk:Névfoglalás", 5},
};

// Agrees with kFilingPaymentOrderSections for the codes 0 to 5 and then parts from it: principal
// is 7 here and 8 there, so a number needs the table of its own form.
const CFilingSectionEntry kFilingEnforcementSections[] = {
    {u"version", 0}, {u"related", 1}, {u"relatedType", 2}, {u"type", 3}, {u"header", 4}, {u"persons", 5},
    {u"basedocument", 6}, {u"principal", 7}, {u"interest", 8}, {u"cost", 9}, {u"codeptor", 10},
    {u"estatelocation", 11}, {u"financialData", 12}, {u"employers", 13}, {u"properties", 14},
    {u"realestate", 15}, {u"executionmode", 16}, {u"vhcost", 17}, {u"additionaltext", 18}, {u"mbvk", 19},
    {u"statements", 20}, {u"calculatedfee", 21}, {u"technicalid", 22}, {u"creationdate", 23},
    {u"notarysignature1", 24}, {u"notarysignature2", 25}, {u"notarysignature3", 26},
};

// The digits in the statement names have gaps, so the code cannot be computed from them:
// statement2 is 14, statement4 is 15 and statement12 is 21.
const CFilingSectionEntry kFilingPaymentOrderSections[] = {
    {u"version", 0}, {u"related", 1}, {u"relatedType", 2}, {u"type", 3}, {u"header", 4}, {u"persons", 5},
    {u"jurisdictionbase", 6}, {u"bank", 7}, {u"principal", 8}, {u"interest", 9}, {u"cost", 10},
    {u"evidence", 11}, {u"statement0", 12}, {u"statement1", 13}, {u"statement2", 14}, {u"statement4", 15},
    {u"statement6", 16}, {u"statement7", 17}, {u"statement8", 18}, {u"statement9", 19}, {u"statement11", 20},
    {u"statement12", 21}, {u"calculatedfee", 22}, {u"technicalid", 23},
};

} // namespace

const std::map<QString, int>& GetCgtSectionMap()
{
    return FilingLookupOf<kFilingCgtSections>().map;
}

const std::map<QString, int>& GetNkSectionMap()
{
    return FilingLookupOf<kFilingNkSections>().map;
}

const std::map<QString, int>& GetEnforcementSectionMap()
{
    return FilingLookupOf<kFilingEnforcementSections>().map;
}

const std::map<QString, int>& GetPaymentOrderSectionMap()
{
    return FilingLookupOf<kFilingPaymentOrderSections>().map;
}

bool FindPaymentOrderSection(int& number, const QString& name)
{
    return FilingFindCode(GetPaymentOrderSectionMap(), name, number);
}

const QString& GetCgtSectionName(int number)
{
    return FilingLookupName<kFilingCgtSections>(number);
}

const QString& GetNkSectionName(int number)
{
    return FilingLookupName<kFilingNkSections>(number);
}

const QString& GetEnforcementSectionName(int number)
{
    return FilingLookupName<kFilingEnforcementSections>(number);
}

const QString& GetPaymentOrderSectionName(int number)
{
    return FilingLookupName<kFilingPaymentOrderSections>(number);
}

// ---- founding deed and name reservation

namespace {

// The names carry no prefix. The # keeps the second Részvény (16) and the second
// EgyüttesKépviselet (28) apart from the plain names at 15 and 26; as equal keys they would be
// dropped when the map is filled.
const CFilingSectionEntry kFilingLoGroups[] = {
    {u"ÁltalánosAdatok", 0},     {u"Tagok", 1},
    {u"Tag", 2},                 {u"Alapító", 3},
    {u"Beltagok", 4},            {u"Kültagok", 5},
    {u"Részvényesek", 6},        {u"Részvényes", 7},
    {u"TevékenységiKörök", 8},   {u"Főtevékenység", 9},
    {u"MűködésIdőtartama", 10},  {u"Vagyon", 11},
    {u"Tőke", 12},               {u"Törzstőke", 13},
    {u"AlapTőke", 14},           {u"Részvény", 15},
    {u"#Részvény", 16},          {u"Pótbefizetés", 17},
    {u"TagokGyűlése", 18},       {u"KözösÜzletrész", 19},
    {u"ÜzletrészÁtruházás", 20}, {u"RészvényÁtruházás", 21},
    {u"NyereségFelosztás", 22},  {u"TagGyűlés", 23},
    {u"Közgyűlés", 24},          {u"ÜgyvezetésKépviselet", 25},
    {u"EgyüttesKépviselet", 26}, {u"Cégvezetők", 27},
    {u"#EgyüttesKépviselet", 28}, {u"FelügyelőBizottság", 29},
    {u"Könyvvizsgáló", 30},      {u"KözleményHelye", 31},
    {u"Kelt", 32},               {u"Ellenjegyzés", 33},
};

} // namespace

const std::map<QString, int>& GetLoGroupCodeMap()
{
    return FilingLookupOf<kFilingLoGroups>().map;
}

const QString& GetLoGroupName(int code)
{
    return FilingLookupName<kFilingLoGroups>(code);
}

const QString& GetNkGroupName(int code)
{
    return FilingLookupName<kFilingNkGroups>(code);
}

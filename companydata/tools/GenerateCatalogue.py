#!/usr/bin/env python3
"""Writes cgRovatok.h/.cpp (the 70 section classes, the two request parts and their catalogue
rows) and cgAlrovatok.h/.cpp (the 70 subsection classes with their members, binding and
writing order) from the tables below. Run from the companydata folder:
    python3 tools/GenerateCatalogue.py
"""
import unicodedata

# Child tokens, in writing order:
#   ("I"|"D"|"B", element, aw)       item, date, yes/no
#   ("E", element, aw, table)        enumeration over a value table
#   ("C", element, aw, class)        compound
#   ("VI",)                          the base's change date at this place
#   ("CHOICE",)                      choice 0 "tsz:TermészetesSzemély" / 1 "cm:Cégmutató"
VI = ("VI",)
CHOICE = ("CHOICE",)
def I(e, aw=False): return ("I", e, aw)
def D(e, aw=False): return ("D", e, aw)
def B(e, aw=False): return ("B", e, aw)
def E(e, t, aw=False): return ("E", e, aw, t)
def C(e, c, aw=False): return ("C", e, aw, c)

TSZ = lambda aw=False: C("tsz:TermészetesSzemély", "cgTermeszetesSzemely", aw)
CM = lambda aw=False: C("cm:Cégmutató", "cgCegmutato", aw)
TC = lambda aw=True: C("tc:TagoltCím", "cgTagoltCim", aw)
JV = C("jv:Jogviszony", "cgJogviszony")
BV = B("bv:BizalmiVagyonkezelő")

# Nested compounds: (class, element, children)
NESTED = {
    "cgBemutatoraSzoloReszvenyekAlrovat": [("cgBemutatoraSzoloReszveny", "r0410:Részvény", [
        I("db:Darab", True), I("nevertek:Névérték", True), I("pn:Pénznem", True),
        I("r0410:Szövegesen", True), I("nev:Név", True)])],
    "cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat": [("cgSzolgalatiHely", "r0218:SzolgálatiHely", [
        I("r0218:JelzőSzám", True), I("r0218:BíróságNeve", True), TC(True),
        I("r0218:IlletékességKiterjesztése")])],
    "cgKozjegyzoiIrodaTagjaiAlrovat": [("cgKozjegyzoTagokAdatai", "r0121:KözjegyzőTagokAdatai", [
        I("r0121:SzavazatiJogTerjedelme", True), TC(True)])],
    "cgUzletreszenJelzalogAlrovat": [
        ("cgZalogKotelezett", "r0209:Zálogkötelezett", [CHOICE]),
        ("cgZalogJogosult", "r0209:Zálogjogosult", [CHOICE])],
}

# Subsections that read something from the company-extract answer: they declare their own
# ReadFormData (written in cgReaderAlrovatok.cpp); the others keep the base's, which reads
# nothing and answers false. Extra declarations of a class go with it.
READERS = {
    "cgCegnevAlrovat", "cgCegRovidNeveAlrovat", "cgCegIdegenNeveAlrovat", "cgCegSzekhelyeAlrovat",
    "cgCegTelephelyeAlrovat", "cgCegFioktelepeAlrovat", "cgKozpontiUgyintezesHelyeAlrovat",
    "cgAlapitoOkiratKelteAlrovat", "cgMukodesBefejezeseAlrovat", "cgJegyzettTokeAlrovat",
    "cgJogelodAlrovat", "cgJogutodAlrovat", "cgKamaraiTagsagAlrovat", "cgElektronikusElerhetosegAlrovat",
    "cgOsszevontBeszamoloAdataiAlrovat", "cgMerlegfordulonapAlrovat", "cgUgyvezetesTipusaAlrovat",
    "cgEuRtUgyvezetesTipusaAlrovat", "cgVizgazdalkodasiTarsulatTipusaAlrovat", "cgReszvenyatruhazasAlrovat",
    "cgHirdetmenyekKozzeteteleAlrovat", "cgEuRtHirdetmenyekKozzeteteleAlrovat", "cgNevreSzoloReszvenyekAlrovat",
    "cgReszvenyekSzamaNevertekeAlrovat", "cgEuRtReszvenyAlrovat", "cgBemutatoraSzoloReszvenyekAlrovat",
    "cgKepviseletreJogosultakAlrovat", "cgKonyvvizsgalokAlrovat", "cgFelugyelobizottsagiTagokAlrovat",
    "cgVizgazdalkodasiTarsulatEllenorzoBizottsagiTagokAdataiAlrovat", "cgKozjegyzoiIrodaTagjaiAlrovat",
    "cgKozkeresetiTarsasagTagjaiAlrovat", "cgBetetiTarsasagBeltagjaAlrovat", "cgBetetiTarsasagKultagjaAlrovat",
    "cgKftKozosTulajdonuUzletreszTulajdonosaiAlrovat", "cgKulfoldiVallalkozasKepviselojeAlrovat",
    "cgKulfoldiVallalkozasFioktelepenekVezetoTisztsegviseloiAlrovat", "cgEgyesulesTagjaiAlrovat",
    "cgKozosVallalatTagjaiAlrovat", "cgEuGazdasagiEgyesulesTagjaiAlrovat", "cgVegrehajtoIrodaTagjaiAlrovat",
    "cgKftTagokAdataiAlrovat", "cgReszvenyesekAdataiAlrovat", "cgEuRtReszvenyesekAdataiAlrovat",
    "cgCegtulajdonosAlrovat", "cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat",
    "cgOsszevontBeszamoloCegeiAlrovat", "cgKulfoldiVallalkozasAdataiAlrovat",
    "cgKulfoldiVallalkozasFioktelepeAdataiAlrovat", "cgKulfoldiVallalkozastNyilvantartoHatosagAlrovat",
}
NESTED_READERS = {"cgBemutatoraSzoloReszveny", "cgKozjegyzoTagokAdatai"}
EXTRA_DECLS = {
    "cgKepviseletreJogosultakAlrovat": [
        "// Mode of representation, signer markers and the person from an \"ns1:alany\" subject.",
        "// Always true.",
        "bool ReadRepresentation(const XMLNode* subject);"],
}

GENERAL = [
    ("cgCegnev", "r2:Cégnév", "2", "A cég elnevezése", [I("nev:Név", True), VI]),
    ("cgCegRovidNeve", "r3:CégRövidNeve", "3", "A cég rövidített elnevezése", [I("nev:Név", True), VI]),
    ("cgCegIdegenNeve", "r4:CégIdegenNeve", "4", "A cég idegen nyelvű elnevezése(i), idegen nyelvű rövidített elnevezése(i)", [I("nev:Név", True), VI]),
    ("cgCegSzekhelye", "r5:CégSzékhelye", "5", "A cég székhelye", [TC(), VI]),
    ("cgCegTelephelye", "r6:CégTelephelye", "6", "A cég telephelye(i)", [TC(), VI]),
    ("cgCegFioktelepe", "r7:CégFióktelepe", "7", "A cég fióktelepe(i)", [TC(), VI]),
    ("cgAlapitoOkiratKelte", "r8:AlapítóOkiratKelte", "8", "A létesítő okirat kelte", [D("r8:OkiratDátuma", True)]),
    ("cgMukodesBefejezese", "r10:MűködésBefejezése", "10", "A meghatározott időtartamra alapított cég esetén a meghatározott idő lejártának napja", [D("r10:BefejezésIdeje", True)]),
    ("cgJegyzettToke", "r11:JegyzettTőke", "11", "A cég jegyzett tőkéje", [I("r11:Összeg", True), I("pn:Pénznem", True), I("r0410:Szövegesen", True), VI]),
    ("cgKepviseletreJogosultak", "r13:KépviseletreJogosultak", "13", "A képviseletre jogosult(ak) adatai", [
        E("r13:KépviseletMódja", "KepviseletModjaValues", True), B("r13:MeghatározóAláíró"), I("r13:MásikAláíróNeve"),
        C("tisztseg:Tisztség", "cgTisztseg"), TSZ(True), CM(), B("r13:CímpéldányCsatolva"), JV, VI]),
    ("cgKonyvvizsgalok", "r14:Könyvvizsgálók", "14", "A könyvvizsgáló(k) adatai", [TSZ(True), CM(), JV, VI]),
    ("cgFelugyelobizottsagiTagok", "r15:FelügyelőbizottságiTagok", "15", "A felügyelőbizottsági tagok adatai", [TSZ(True), B("r15:MunkavállalóKüldött"), JV, VI]),
    ("cgJogelod", "r16:Jogelőd", "16", "Átalakulás folytán létrejött cég esetében a jogelőd cég(ek) adatai", [I("cgjsz:Cégjegyzékszám", True), I("r16:JogelődElnevezése", True), D("atd:ÁtalakulásDátuma")]),
    ("cgKamaraiTagsag", "r18:KamaraiTagság", "18", "Annak a kamarának a megnevezése, melynek a cég tagja", [I("nev:Név", True), I("r18:Számjel", True)]),
    ("cgJogutod", "r22:Jogutód", "22", "Átalakulás folytán megszűnt cég esetében a jogutód cég(ek) adatai", [I("cgjsz:Cégjegyzékszám", True), I("r22:JogutódElnevezése", True), D("atd:ÁtalakulásDátuma")]),
    ("cgJogutodNelkuliMegszunes", "r25:JogutódNélküliMegszűnés", "25", "A jogutód nélküli megszűnés elhatározásának időpontja", [D("r25:ElhatározásDátuma", True)]),
    ("cgVegelszamolas", "r26:Végelszámolás", "26", "A végelszámolás kezdete és befejezése", [D("r26:VégelszámolásKezdete", True), D("r26:VégelszámolásVége"), B("Egyszerűsített"), B("Közzétéve"), B("r26:Fennmarad")]),
    ("cgElektronikusElerhetoseg", "r45:ElektronikusElérhetőség", "45", "A cég elektronikus elérhetősége", [I("r45:Honlap"), B("r45:KözvetlenKözleményAHonlapon"), I("r45:ElektronikusKézbesítésiCím"), I("r45:Email"), VI]),
    ("cgVallalatcsoportiTagsag", "r46:VállalatcsoportiTagság", "46", "Az elismert vállalatcsoportban való tagság adatai", [E("r46:Minőség", "VallalatcsoportiTagsagValues", True), VI]),
    ("cgVallalatcsoportCegei", "r47:VállalatcsoportCégei", "47", "Az elismert vállalatcsoporthoz tartozó többi cég adatai", [CM(True), VI]),
    ("cgKozhasznusagiFokozat", "r48:KözhasznúságiFokozat", "48", "A közhasznú jogállás adatai", [D("r48:MegszerzésDátuma"), D("MódosításDátuma"), D("r48:TörlésDátuma")]),
    ("cgKozpontiUgyintezesHelye", "r50:KözpontiÜgyintézésHelye", "50", "A cég központi ügyintézésének helye", [TC(), VI]),
    ("cgOsszevontBeszamoloAdatai", "r51:ÖsszevontBeszámolóAdatai", "51", "Az összevont (konszolidált) éves beszámoló készítésére vonatkozó adatok", [E("r51:Anyavállalat", "AnyavallalatValues"), E("r51:Leányvállalat", "LeanyvallalatValues"), VI]),
    ("cgOsszevontBeszamoloCegei", "r52:ÖsszevontBeszámolóCégei", "52", "Az összevont (konszolidált) éves beszámoló készítésébe bevont többi cég adatai", [CM(True), VI]),
    ("cgMerlegfordulonap", "r53:Mérlegfordulónap", "53", "A cég üzleti évének mérlegfordulónapja", [E("r53:MérlegfordulónapHónap", "MonthValues"), E("r53:MérlegfordulónapNap", "DayValues"), VI]),
    ("cgTulajdonosiJoggyakorlo", "r54:TulajdonosiJoggyakorló", "54", "Magyar Állam tulajdonos (tag) esetén a tulajdonosi joggyakorló", [CM(True), VI]),
    ("cgCegiratokForditasa", "r56:CégiratokFordítása", "56", "A cégiratok fordítása az Európai Unió melyik hivatalos nyelvén szerepel a cégnyilvántartásban", [E("r56:CégiratNyelve", "NyelvValues", True), VI]),
    ("cgCegHivatalosElektronikusElerhetosege", "CégHivatalosElektronikusElérhetősége", "59", "A cég hivatalos elektronikus elérhetősége", [I("HivatalosElektronikusElérhetőség"), VI]),
]

MEMBER_A = [CHOICE, JV, VI, BV]
FORM = [
    ("cgVallalatTipusa", "r0101:VállalatTípusa", "1(01)", "A vállalat típusa", [I("r0101:VállalatTípus", True), VI]),
    ("cgVallalatIranyitasiForma", "r0201:VállalatIrányításiForma", "2(01)", "A vállalat irányítási formája", [I("r0201:Forma", True), VI]),
    ("cgKozkeresetiTarsasagTagjai", "r0103:KözkeresetiTársaságTagjai", "1(03)", "A tag(ok) adatai", MEMBER_A),
    ("cgBetetiTarsasagBeltagja", "r0106:BetétiTársaságBeltagja", "1(06)", "A beltag(ok) adatai", MEMBER_A),
    ("cgBetetiTarsasagKultagja", "r0206:BetétiTársaságKültagja", "2(06)", "A kültag(ok) adatai", MEMBER_A),
    ("cgEgyesulesTagjai", "r0107:EgyesülésTagjai", "1(07)", "A tag(ok) adatai", [D("ci:CsatlakozásIdőpontja"), I("fk:FelelősségKorlátozása"), CHOICE, JV, VI, BV]),
    ("cgKozosVallalatTagjai", "r0108:KözösVállalatTagjai", "1(08)", "A tag(ok) adatai", [D("ci:CsatlakozásIdőpontja"), I("fk:FelelősségKorlátozása"), CHOICE, VI]),
    ("cgKftTagokAdatai", "r0109:KftTagokAdatai", "1(09)", "A tag(ok) adatai", [E("szjm:SzavazatiJogMértéke", "SzavazatiJogValues"), CHOICE, B("r0109:KözösKépviselő"), JV, VI, BV]),
    ("cgUzletreszenJelzalog", "r0209:ÜzletrészenJelzálog", "2(09)", "Az üzletrészen alapított zálogjog adatai", [C("r0209:Zálogkötelezett", "cgZalogKotelezett", True), C("r0209:Zálogjogosult", "cgZalogJogosult", True), VI]),
    ("cgKftKozosTulajdonuUzletreszTulajdonosai", "r0309:KftKözösTulajdonúÜzletrészTulajdonosai", "3(09)", "Közös tulajdonú üzletrész esetén a tulajdonosok adatai", MEMBER_A),
    ("cgReszvenyesekAdatai", "r0110:RészvényesekAdatai", "1(10)", "A részvényes(ek) adatai", [E("szjm:SzavazatiJogMértéke", "SzavazatiJogValues"), CHOICE, VI, BV]),
    ("cgReszvenyatruhazas", "r0310:Részvényátruházás", "3(10)", "A részvény átruházását az alapszabály korlátozza", [B("korlatozas:Korlátozás", True), VI]),
    ("cgBemutatoraSzoloReszvenyek", "r0410:BemutatóraSzólóRészvények", "4(10)", "Bemutatóra szóló részvények", [C("r0410:Részvény", "cgBemutatoraSzoloReszveny", True), VI]),
    ("cgNevreSzoloReszvenyek", "r0510:NévreSzólóRészvények", "5(10)", "Névre szóló részvények", [C("r0410:Részvény", "cgReszveny", True), VI]),
    ("cgAtvaltoztathatoKotvenyek", "r0610:ÁtváltoztathatóKötvények", "6(10)", "A kibocsátott átváltoztatható kötvények száma és névértéke", [C("kotveny:Kötvény", "cgKotveny", True), VI]),
    ("cgJegyzesiJogotBiztositoKotvenyek", "r0710:JegyzésiJogotBiztosítóKötvények", "7(10)", "A kibocsátott jegyzési jogot biztosító kötvények száma és névértéke", [C("kotveny:Kötvény", "cgKotveny", True), VI]),
    ("cgHirdetmenyekKozzetetele", "r0810:HirdetményekKözzététele", "8(10)", "A részvénytársasági hirdetmények közzétételének módja és helye", [I("ktm:KözzétételMódja", True), VI]),
    ("cgUgyvezetesTipusa", "r0910:ÜgyvezetésTípusa", "9(10)", "Az ügyvezetés típusa", [E("rtut:RtÜgyvezetésTípusa", "UgyvezetesTipusaValues", True), VI]),
    ("cgReszvenyekSzamaNeverteke", "r1010:RészvényekSzámaNévértéke", "10(10)", "A részvények száma és névértéke", [C("reszveny:RészvényAdatok", "cgReszvenyAdatok", True), VI]),
    ("cgCegtulajdonos", "r0111:Cégtulajdonos", "1(11)", "Az egyéni cég tagjának adatai", [C("szm:Személymutató", "cgSzemelymutato", True), E("r0111:EgyéniCégTagja", "CegtulajdonosValues", True), VI]),
    ("cgKulfoldiVallalkozasAdatai", "r0112:KülföldiVállalkozásAdatai", "1(12)", "A külföldi vállalkozás adatai", [CM(True), I("kcf:KülföldiCégforma"), C("nyh:NyilvántartóHatóság", "cgNyilvantartoHatosag"), VI]),
    ("cgKulfoldiVallalkozastNyilvantartoHatosag", "r0212:KülföldiVállalkozástNyilvántartóHatóság", "2(12)", "A külföldi vállalkozás cégjegyzékét (nyilvántartását) vezető bíróság illetve hatóság adatai", [I("nev:Név", True), TC(), VI]),
    ("cgKulfoldiVallalkozasKepviseloje", "r0312:KülföldiVállalkozásKépviselője", "3(12)", "A külföldi vállalkozás képviseletére jogosult személy vagy szerv adatai", [CHOICE, JV, VI]),
    ("cgVizgazdalkodasiTarsulatTipusa", "r0116:VízgazdálkodásiTársulatTípusa", "1(16)", "A társulat típusa", [E("r0116:VízgazdálkodásiTársulatTípus", "VizgazdalkodasiTarsulatTipusaValues", True), VI]),
    ("cgVizgazdalkodasiTarsulatEllenorzoBizottsagiTagokAdatai", "r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai", "2(16)", "Az ellenőrző bizottsági tag(ok) adatai", [TSZ(True), JV, VI]),
    ("cgKulfoldiVallalkozasFioktelepeAdatai", "r0117:KülföldiVállalkozásFióktelepeAdatai", "1(17)", "A külföldi vállalkozás adatai", [CM(True), I("kcf:KülföldiCégforma"), C("nyh:NyilvántartóHatóság", "cgNyilvantartoHatosag"), VI]),
    ("cgKulfoldiVallalkozasFioktelepetNyilvantartoHatosag", "r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", "2(17)", "A külföldi vállalkozás cégjegyzékét (nyilvántartását) vezető bíróság illetve hatóság adatai", [I("nev:Név", True), TC(), VI]),
    ("cgKulfoldiVallalkozasFioktelepenekVezetoTisztsegviseloi", "r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", "3(17)", "A külföldi vállalkozás képviseletére jogosult személy vagy szerv adatai", [CHOICE, JV, VI]),
    ("cgVegrehajtoIrodaTagjai", "r0118:VégrehajtóIrodaTagjai", "1(18)", "A végrehajtói iroda tagjának/tagjainak adatai", [CHOICE, VI, BV]),
    ("cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdatai", "r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", "2(18)", "A végrehajtói iroda önálló bírósági végrehajtó tagjának/tagjainak adatai", [C("szm:Személymutató", "cgSzemelymutato", True), C("r0218:SzolgálatiHely", "cgSzolgalatiHely", True), VI]),
    ("cgEuGazdasagiEgyesulesTagjai", "r0119:EuGazdaságiEgyesülésTagjai", "1(19)", "A tag(ok) adatai", [D("ci:CsatlakozásIdőpontja"), I("fk:FelelősségKorlátozása"), CHOICE, VI, BV]),
    ("cgEuRtReszvenyesekAdatai", "r0120:EuRtRészvényesekAdatai", "1(20)", "A részvényes(ek) adatai", [E("szjm:SzavazatiJogMértéke", "SzavazatiJogValues"), CHOICE, VI, BV]),
    ("cgEuRtReszveny", "r0320:EuRtRészvény", "3(20)", "A részvények száma és névértéke", [C("reszveny:RészvényAdatok", "cgReszvenyAdatok", True), VI]),
    ("cgEuRtAtvaltoztathatoKotveny", "r0420:EuRtÁtváltoztathatóKötvény", "4(20)", "A kibocsátott átváltoztatható kötvények száma és névértéke", [C("kotveny:Kötvény", "cgKotveny", True), VI]),
    ("cgEuRtJegyzesiKotveny", "r0520:EuRtJegyzésiKötvény", "5(20)", "A kibocsátott jegyzési jogot biztosító kötvények száma és névértéke", [C("kotveny:Kötvény", "cgKotveny", True), VI]),
    ("cgEuRtHirdetmenyekKozzetetele", "r0620:EuRtHirdetményekKözzététele", "6(20)", "A részvénytársasági hirdetmények közzétételének módja és helye", [I("ktm:KözzétételMódja", True), VI]),
    ("cgEuRtUgyvezetesTipusa", "r0820:EuRtÜgyvezetésTípusa", "8(20)", "Az ügyvezetés típusa", [E("rtut:RtÜgyvezetésTípusa", "EuRtUgyvezetesTipusaValues", True), VI]),
    ("cgReszvenyAtruhazas", "r1020:RészvényÁtruházás", "10(20)", "A részvény átruházását az alapszabály korlátozza", [B("korlatozas:Korlátozás", True), VI]),
    ("cgKozjegyzoiIrodaTagjai", "r0121:KözjegyzőiIrodaTagjai", "1(21)", "A közjegyzői iroda tagjainak adatai", [TSZ(True), C("r0121:KözjegyzőTagokAdatai", "cgKozjegyzoTagokAdatai"), VI, B("bv:BizalmiVagyonkezelő", True)]),
    ("cgKulfoldiSzekhelyuEuGazdasagiEgyesules", "r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés", "1(22)", "A külföldi székhelyű európai gazdasági egyesülés adatai", [CM(True), C("nyh:NyilvántartóHatóság", "cgNyilvantartoHatosag"), VI]),
    ("cgKulfoldiSzekhelyuEuGazdasagiEgyesulesKepviselete", "r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", "2(22)", "A külföldi vállalkozás képviseletére jogosult személy vagy szerv adatai", [CHOICE, JV, VI]),
    ("cgEuSzovUgyvezetesTipusa", "r0223:EuSzövÜgyvezetésTípusa", "2(23)", "Az ügyvezetés típusa", [E("r0223:Típus", "EuSzovUgyvezetesTipusaValues", True), VI]),
]

assert len(GENERAL) == 28 and len(FORM) == 42
assert READERS <= {t[0] + "Alrovat" for t in GENERAL + FORM} and len(READERS) == 50

def ascii_fold(s):
    return "".join(c for c in unicodedata.normalize("NFD", s) if not unicodedata.combining(c))

def member_name(element):
    local = element.split(":", 1)[-1]
    local = ascii_fold(local)
    return local[0].lower() + local[1:]

def part_member(cls):
    n = cls[2:]
    return n[0].lower() + n[1:]

def form_code(element):
    return element[1:5]

def expand(children):
    out = []
    for c in children:
        if c[0] == "CHOICE":
            out.append(("CH0", "tsz:TermészetesSzemély", True, "cgTermeszetesSzemely"))
            out.append(("CH1", "cm:Cégmutató", True, "cgCegmutato"))
        else:
            out.append(c)
    return out

def lit(s):
    return 'u"%s"_s' % s

def cpp_bool(b):
    return "true" if b else "false"

def decl_members(children, indent):
    lines = []
    seen = set()
    has_choice = False
    for c in expand(children):
        kind = c[0]
        if kind == "VI":
            continue
        name = member_name(c[1])
        assert name not in seen, name
        seen.add(name)
        if kind == "I": lines.append(f"{indent}cgItem {name};")
        elif kind == "D": lines.append(f"{indent}cgDate {name};")
        elif kind == "B": lines.append(f"{indent}cgEnumBool {name};")
        elif kind == "E": lines.append(f"{indent}cgEnum {name}{{{c[3]}}};")
        elif kind in ("C", "CH0", "CH1"):
            cls = c[3]
            lines.append(f"{indent}{cls} {name};" + ("   // choice 0" if kind == "CH0" else "   // choice 1" if kind == "CH1" else ""))
            if kind != "C": has_choice = True
    if has_choice:
        lines.append(f"{indent}int choice = -1;                // 0 the person, 1 the company, else neither")
    return lines

def bind_lines(children):
    lines = []
    for c in expand(children):
        kind = c[0]
        if kind == "VI":
            continue
        name = member_name(c[1])
        if kind in ("I", "D", "B", "E"):
            lines.append(f"    {name}.Bind({lit(c[1])}, this, {cpp_bool(c[2])});")
        else:
            lines.append(f"    {name}.Bind(this, {cpp_bool(c[2])});")
    return lines

def write_lines(children):
    lines = []
    ex = expand(children)
    for c in ex:
        kind = c[0]
        if kind == "VI":
            lines.append("    valtozasIdopontja.WriteTag(stream, indent, 0);")
            continue
        name = member_name(c[1])
        if kind in ("I", "D", "B", "E"):
            lines.append(f"    {name}.WriteTag(stream, indent, 0);")
        elif kind == "C":
            lines.append(f"    {name}.WriteElement(stream, indent);")
        elif kind == "CH0":
            lines.append(f"    if (choice == 0)")
            lines.append(f"        {name}.WriteElement(stream, indent);")
        elif kind == "CH1":
            lines.append(f"    else if (choice == 1)")
            lines.append(f"        {name}.WriteElement(stream, indent);")
    return lines

HEADER_NOTE = "// Generated by tools/GenerateCatalogue.py from the catalogue tables; edit the tables, not this file.\n"

def gen_alrovatok():
    h = ["#pragma once", "// The 70 subsection classes: each subsection's members in writing order, bound after the",
         "// fixed items of cgAlrovat.", HEADER_NOTE.rstrip(), "",
         '#include "companydata/cgComposite.h"', '#include "companydata/cgRovat.h"', "", "namespace tamrel {", ""]
    c = ['#include "companydata/cgAlrovatok.h"', HEADER_NOTE.rstrip(), "", "#include <QTextStream>", "",
         "using namespace Qt::StringLiterals;", "", "namespace tamrel {", ""]
    for (cls, element, number, title, children) in GENERAL + FORM:
        sub = cls + "Alrovat"
        h.append(f"// Subsection of \"{element}\".")
        h.append(f"class {sub} final : public cgAlrovat")
        h.append("{")
        h.append("public:")
        for (ncls, nelem, nchildren) in NESTED.get(sub, []):
            h.append(f"    // \"{nelem}\".")
            h.append(f"    class {ncls} : public cgCompound")
            h.append("    {")
            h.append("    public:")
            h.append("        using cgTag::Bind;")
            h.append("        void Bind(cgTag* owner, bool write);")
            h.append("        void WriteChildren(QTextStream& stream, const QString& indent) const override;")
            if ncls in NESTED_READERS:
                h.append("        // Fills the part from an \"ns1:Alrovat\" entry of the company-extract answer. Always true.")
                h.append("        bool ReadFormData(const XMLNode* entry);")
            h.append("")
            h += decl_members(nchildren, "        ")
            h.append("    };")
            h.append("")
            c.append(f"void {sub}::{ncls}::Bind(cgTag* owner, bool write)")
            c.append("{")
            c.append(f"    cgTag::Bind({lit(nelem)}, owner, write);")
            c += bind_lines(nchildren)
            c.append("}")
            c.append("")
            c.append(f"void {sub}::{ncls}::WriteChildren(QTextStream& stream, const QString& indent) const")
            c.append("{")
            c += write_lines(nchildren)
            c.append("}")
            c.append("")
        h.append("    using cgTag::Bind;")
        h.append("    void Bind(cgRovat* rovat, bool write) override;")
        h.append("    void WriteChildren(QTextStream& stream, const QString& indent) const override;")
        if sub in READERS:
            h.append("    bool ReadFormData(const XMLNode* node) override;")
        for line in EXTRA_DECLS.get(sub, []):
            h.append("    " + line)
        h.append("")
        h += decl_members(children, "    ")
        h.append("};")
        h.append("")
        c.append(f"void {sub}::Bind(cgRovat* rovat, bool write)")
        c.append("{")
        c.append("    cgAlrovat::Bind(rovat, write);")
        c += bind_lines(children)
        c.append("}")
        c.append("")
        c.append(f"void {sub}::WriteChildren(QTextStream& stream, const QString& indent) const")
        c.append("{")
        c += write_lines(children)
        c.append("}")
        c.append("")
    h.append("} // namespace tamrel")
    c.append("} // namespace tamrel")
    open("cgAlrovatok.h", "w").write("\n".join(h) + "\n")
    open("cgAlrovatok.cpp", "w").write("\n".join(c) + "\n")

def gen_rovatok():
    h = ["#pragma once", "// The 70 section classes of the catalogue, the two request parts that hold them by value,",
         "// and the catalogue rows the parts bind them from.", HEADER_NOTE.rstrip(), "",
         '#include "companydata/cgRovat.h"', "", "#include <QStringView>", "", "#include <array>", "",
         "namespace tamrel {", "",
         "// One catalogue row: element name, \"rovat\" number, \"fejléc\" title and code (empty for a",
         "// general section, whose number serves as its code).",
         "struct cgRovatRow", "{", "    QStringView name;", "    QStringView number;", "    QStringView title;",
         "    QStringView code;", "};", "",
         "extern const std::array<cgRovatRow, 28> AltalanosAdatokRows;",
         "extern const std::array<cgRovatRow, 42> CegformatolFuggoAdatokRows;", ""]
    c = ['#include "companydata/cgRovatok.h"', HEADER_NOTE.rstrip(), "", '#include "companydata/cgAlrovatok.h"', "",
         "#include <QTextStream>", "", "using namespace Qt::StringLiterals;", "", "namespace tamrel {", "",
         "namespace {", "",
         "// The rows are static: bound texts share their data instead of copying it.",
         "QString Static(QStringView text)", "{",
         "    return QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());", "}", "",
         "} // namespace", ""]
    for (cls, element, number, title, children) in GENERAL + FORM:
        h.append(f"class {cls} final : public cgRovat")
        h.append("{")
        h.append("public:")
        h.append("    std::unique_ptr<cgAlrovat> CreateAlrovat() const override;")
        h.append("};")
        h.append("")
        c.append(f"std::unique_ptr<cgAlrovat> {cls}::CreateAlrovat() const")
        c.append("{")
        c.append(f"    return std::make_unique<{cls}Alrovat>();")
        c.append("}")
        c.append("")
    for (part, table, rowsname, elem, desc) in [
            ("cgValtozasbejegyzesiKerelemAltalanosAdatok", GENERAL, "AltalanosAdatokRows", "vk:ÁltalánosAdatok", "general data: the 28 sections every company form shares"),
            ("cgValtozasbejegyzesiKerelemCegformatolFuggoAdatok", FORM, "CegformatolFuggoAdatokRows", "vk:CégformátólFüggőAdatok", "company-form-dependent data: 42 sections, one company form each")]:
        n = len(table)
        h.append(f"// \"{elem}\", the {desc}, in catalogue order.")
        h.append(f"class {part} : public cgTag")
        h.append("{")
        h.append("public:")
        h.append("    using cgTag::Bind;")
        h.append("    // Names the part, then binds each section from its catalogue row (always-write false).")
        h.append("    void Bind(cgTag* owner, bool write);")
        h.append("    void WriteAttributes(QTextStream& stream, const QString& indent) const override;")
        h.append("    // Every section that holds data, in member order.")
        h.append("    void WriteChildren(QTextStream& stream, const QString& indent) const override;")
        h.append(f"    // The sections in member order (pointers into this object).")
        h.append(f"    std::array<cgRovat*, {n}> Sections();")
        h.append(f"    std::array<const cgRovat*, {n}> Sections() const;")
        h.append("")
        for (cls, *_rest) in table:
            h.append(f"    {cls} {part_member(cls)};")
        h.append("};")
        h.append("")
        c.append(f"const std::array<cgRovatRow, {n}> {rowsname} = {{{{")
        for (cls, element, number, title, children) in table:
            code = "" if table is GENERAL else form_code(element)
            c.append(f'    {{u"{element}", u"{number}", u"{title}", u"{code}"}},')
        c.append("}};")
        c.append("")
        members = ", ".join("&" + part_member(t[0]) for t in table)
        c.append(f"std::array<cgRovat*, {n}> {part}::Sections()")
        c.append("{")
        c.append(f"    return {{{members}}};")
        c.append("}")
        c.append("")
        c.append(f"std::array<const cgRovat*, {n}> {part}::Sections() const")
        c.append("{")
        c.append(f"    return {{{members}}};")
        c.append("}")
        c.append("")
        c.append(f"void {part}::Bind(cgTag* owner, bool write)")
        c.append("{")
        c.append(f"    cgTag::Bind({lit(elem)}, owner, write);")
        c.append("    const auto sections = Sections();")
        c.append(f"    for (size_t i = 0; i < sections.size(); ++i) {{")
        c.append(f"        const cgRovatRow& row = {rowsname}[i];")
        c.append("        sections[i]->Bind(Static(row.name), this, false, Static(row.number), Static(row.title),")
        c.append("                          Static(row.code));")
        c.append("    }")
        c.append("}")
        c.append("")
        c.append(f"void {part}::WriteAttributes(QTextStream&, const QString&) const {{}}")
        c.append("")
        c.append(f"void {part}::WriteChildren(QTextStream& stream, const QString& indent) const")
        c.append("{")
        c.append("    for (const cgRovat* section : Sections())")
        c.append("        section->WriteElement(stream, indent);")
        c.append("}")
        c.append("")
    h.append("} // namespace tamrel")
    c.append("} // namespace tamrel")
    open("cgRovatok.h", "w").write("\n".join(h) + "\n")
    open("cgRovatok.cpp", "w").write("\n".join(c) + "\n")

gen_alrovatok()
gen_rovatok()

/*
 * Works on the element names of the filing XML in three ways: it gives bare names their namespace
 * prefix, declares on the root the prefixes that a tree uses, and turns element paths into labels
 * for display. Renaming relies on an index by local name, labelling on a table computed from key
 * lists and then corrected by fixed texts; both are built on first use and stay unchanged
 * afterwards. The two tree functions walk with an explicit stack in document order. Names have to
 * be prefixed before the declarations are made, because those follow from the prefixes found in
 * the tree.
 */
#include "companydata/XmlNameTables.h"

#include "core/XMLTree.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <iterator>
#include <map>
#include <memory>

#include <utility>
#include <vector>

namespace {

struct XmlPrefixRecord
{
    // The lookup key, compared with letter case: Részvényátruházás belongs to r0310 and
    // RészvényÁtruházás to r1020. A local name can have one prefix here; the names whose prefix
    // depends on their place are handled in AddXmlNamespacePrefixes.
    const char16_t* localName;
    // Has to contain a colon, because XmlPrefixIndex cuts the prefix off in front of it.
    const char16_t* qualifiedName;
};

// Every element name of the filing XML that carries a fixed namespace prefix, with its
// prefixed form. The six group names ("Adatlap", "Alrovat", ...) are not here: they take the
// prefix of the enclosing element.
constexpr XmlPrefixRecord kXmlPrefixTable[] = {
    {u"ÁfaNyilatkozat", u"afa:ÁfaNyilatkozat"},
    {u"AdóazonosítóJel", u"aj:AdóazonosítóJel"},
    {u"ÁtalakulásNapja", u"an:ÁtalakulásNapja"},
    {u"AnyjaNeve", u"anev:AnyjaNeve"},
    {u"ÁtalakulásDátuma", u"atd:ÁtalakulásDátuma"},
    {u"BizalmiVagyonkezelő", u"bv:BizalmiVagyonkezelő"},
    {u"Adószám", u"ca:Adószám"},
    {u"CégAzonosító", u"ca:CégAzonosító"},
    {u"KülföldiAdószám", u"ca:KülföldiAdószám"},
    {u"NincsAdószám", u"ca:NincsAdószám"},
    {u"Cégjegyzékszám", u"cgjsz:Cégjegyzékszám"},
    {u"CsatlakozásIdőpontja", u"ci:CsatlakozásIdőpontja"},
    {u"BiztosításLétrejön", u"ck:BiztosításLétrejön"},
    {u"CégbejegyzésiKérelem", u"ck:CégbejegyzésiKérelem"},
    {u"Főállású", u"ck:Főállású"},
    {u"KisadózóiNyilatkozat", u"ck:KisadózóiNyilatkozat"},
    {u"KérelmezőAdatai", u"ck:KérelmezőAdatai"},
    {u"MagasabbÖsszegűTételesAdó", u"ck:MagasabbÖsszegűTételesAdó"},
    {u"Szerződésminta", u"ck:Szerződésminta"},
    {u"TársadalombiztosításiAzonosítóJel", u"ck:TársadalombiztosításiAzonosítóJel"},
    {u"a-pont", u"ck:a-pont"},
    {u"b-pont-1", u"ck:b-pont-1"},
    {u"b-pont-G", u"ck:b-pont-G"},
    {u"b-pont-H", u"ck:b-pont-H"},
    {u"b-pont-I", u"ck:b-pont-I"},
    {u"b-pont-J", u"ck:b-pont-J"},
    {u"b-pont-K", u"ck:b-pont-K"},
    {u"b-pont-L", u"ck:b-pont-L"},
    {u"b-pont-M", u"ck:b-pont-M"},
    {u"b-pont-N", u"ck:b-pont-N"},
    {u"b-pont-P", u"ck:b-pont-P"},
    {u"b-pont-R", u"ck:b-pont-R"},
    {u"b-pont-S", u"ck:b-pont-S"},
    {u"b-pont-T", u"ck:b-pont-T"},
    {u"b-pont-V", u"ck:b-pont-V"},
    {u"c-pont-2", u"ck:c-pont-2"},
    {u"c-pont-5", u"ck:c-pont-5"},
    {u"c-pont-6", u"ck:c-pont-6"},
    {u"c-pont-7", u"ck:c-pont-7"},
    {u"c-pont-8", u"ck:c-pont-8"},
    {u"d-pont-1", u"ck:d-pont-1"},
    {u"d-pont-nev", u"ck:d-pont-nev"},
    {u"e-pont-1", u"ck:e-pont-1"},
    {u"e-pont-7", u"ck:e-pont-7"},
    {u"e-pont-8", u"ck:e-pont-8"},
    {u"e-pont-9", u"ck:e-pont-9"},
    {u"f-pont-penzforgalom", u"ck:f-pont-penzforgalom"},
    {u"g-pont-1", u"ck:g-pont-1"},
    {u"g-pont-2", u"ck:g-pont-2"},
    {u"i-pont", u"ck:i-pont"},
    {u"j-pont", u"ck:j-pont"},
    {u"j-pont-2", u"ck:j-pont-2"},
    {u"j-pont-3", u"ck:j-pont-3"},
    {u"j-pont-4", u"ck:j-pont-4"},
    {u"k-pont-1", u"ck:k-pont-1"},
    {u"k-pont-2", u"ck:k-pont-2"},
    {u"l-pont-1", u"ck:l-pont-1"},
    {u"l-pont-azonosito", u"ck:l-pont-azonosito"},
    {u"m-pont-1", u"ck:m-pont-1"},
    {u"m-pont-2", u"ck:m-pont-2"},
    {u"ÁtvevőTársaság", u"ck:ÁtvevőTársaság"},
    {u"Cégmutató", u"cm:Cégmutató"},
    {u"Darab", u"db:Darab"},
    {u"E-mail", u"email:E-mail"},
    {u"Email", u"email:Email"},
    {u"EUID", u"euid:EUID"},
    {u"NincsEUID", u"euid:NincsEUID"},
    {u"EgyéniVállalkozóiNyilvántartásiSzám", u"evnysz:EgyéniVállalkozóiNyilvántartásiSzám"},
    {u"FelelősségKorlátozása", u"fk:FelelősségKorlátozása"},
    {u"IlletékÖsszeg", u"io:IlletékÖsszeg"},
    {u"JogiKépviselőAdatai", u"jka:JogiKépviselőAdatai"},
    {u"KamaraiAzonosítóSzám", u"jka:KamaraiAzonosítóSzám"},
    {u"MunkáltatóNeve", u"jka:MunkáltatóNeve"},
    {u"Telefon", u"jka:Telefon"},
    {u"JogutódlásTípus", u"jt:JogutódlásTípus"},
    {u"Jogviszony", u"jv:Jogviszony"},
    {u"Kezdete", u"jv:Kezdete"},
    {u"Vége", u"jv:Vége"},
    {u"KülföldiCégforma", u"kcf:KülföldiCégforma"},
    {u"KézbesítésiMegbízott", u"km:KézbesítésiMegbízott"},
    {u"KülföldiNyilvántartásiSzám", u"kny:KülföldiNyilvántartásiSzám"},
    {u"KülföldiNyilvántartóHatóságNeve", u"kny:KülföldiNyilvántartóHatóságNeve"},
    {u"KöltségtérítésÖsszeg", u"ko:KöltségtérítésÖsszeg"},
    {u"Korlátozás", u"korlatozas:Korlátozás"},
    {u"Kötvény", u"kotveny:Kötvény"},
    {u"KözzétételMódja", u"ktm:KözzétételMódja"},
    {u"Megnevezés", u"melleklet:Megnevezés"},
    {u"Melléklet", u"melleklet:Melléklet"},
    {u"Mellékletek", u"melleklet:Mellékletek"},
    {u"MellékletekSzáma", u"melleklet:MellékletekSzáma"},
    {u"Nyelv", u"melleklet:Nyelv"},
    {u"NincsAdóazonosítóJel", u"naj:NincsAdóazonosítóJel"},
    {u"Név", u"nev:Név"},
    {u"Névérték", u"nevertek:Névérték"},
    {u"NévfoglalásiHatározat", u"nfh:NévfoglalásiHatározat"},
    {u"Elnevezése", u"nk:Elnevezése"},
    {u"Névfoglalás", u"nk:Névfoglalás"},
    {u"NévfoglalásiKérelem", u"nk:NévfoglalásiKérelem"},
    {u"Névfoglalások", u"nk:Névfoglalások"},
    {u"RövidNév", u"nk:RövidNév"},
    {u"Nyomtatvány", u"ny:Nyomtatvány"},
    {u"NyilvántartóHatóság", u"nyh:NyilvántartóHatóság"},
    {u"NyilvántartásiSzám", u"nysz:NyilvántartásiSzám"},
    {u"OnlineEljárás", u"oe:OnlineEljárás"},
    {u"Ország", u"orszag:Ország"},
    {u"Pénznem", u"pn:Pénznem"},
    {u"RészvényAdatok", u"reszveny:RészvényAdatok"},
    {u"Részvényfajta", u"reszveny:Részvényfajta"},
    {u"Részvényosztály", u"reszveny:Részvényosztály"},
    {u"Sorozatszám", u"reszveny:Sorozatszám"},
    {u"RtÜgyvezetésTípusa", u"rtut:RtÜgyvezetésTípusa"},
    {u"AláíróTanúsítvány", u"szat:AláíróTanúsítvány"},
    {u"KiskorúKépviselője", u"szat:KiskorúKépviselője"},
    {u"KépviselőAdatai", u"szat:KépviselőAdatai"},
    {u"SzavazatiJogMértéke", u"szjm:SzavazatiJogMértéke"},
    {u"KülföldiAdóazonosítóJel", u"szm:KülföldiAdóazonosítóJel"},
    {u"KülföldiLakóhely", u"szm:KülföldiLakóhely"},
    {u"Lakóhely", u"szm:Lakóhely"},
    {u"Személymutató", u"szm:Személymutató"},
    {u"SzületésiIdő", u"szm:SzületésiIdő"},
    {u"Szövegesen", u"szovegesen:Szövegesen"},
    {u"Ajtó", u"tc:Ajtó"},
    {u"Hely", u"tc:Hely"},
    {u"Hsz", u"tc:Hsz"},
    {u"Irsz", u"tc:Irsz"},
    {u"Jelleg", u"tc:Jelleg"},
    {u"Ker", u"tc:Ker"},
    {u"Lépcsőház", u"tc:Lépcsőház"},
    {u"Szint", u"tc:Szint"},
    {u"TagoltCím", u"tc:TagoltCím"},
    {u"Terület", u"tc:Terület"},
    {u"Épület", u"tc:Épület"},
    {u"TársaságElnevezése", u"te:TársaságElnevezése"},
    {u"TEÁOR08", u"teaor:TEÁOR08"},
    {u"TársaságiForma", u"tf:TársaságiForma"},
    {u"Tisztség", u"tisztseg:Tisztség"},
    {u"Tisztségviselő", u"tisztseg:Tisztségviselő"},
    {u"VezetőTisztségviselő", u"tisztseg:VezetőTisztségviselő"},
    {u"TőkeegyesítőJogutódlásTípus", u"tjt:TőkeegyesítőJogutódlásTípus"},
    {u"TermészetesSzemély", u"tsz:TermészetesSzemély"},
    {u"VáltozásIdőpontja", u"vi:VáltozásIdőpontja"},
    {u"IsmételtBenyújtás", u"vk:IsmételtBenyújtás"},
    {u"KftJegyzettTőke", u"vk:KftJegyzettTőke"},
    {u"RtTőzsdeiBevezetés", u"vk:RtTőzsdeiBevezetés"},
    {u"RtTőzsdeiBevezetésCsakTőkeemelés", u"vk:RtTőzsdeiBevezetésCsakTőkeemelés"},
    {u"RtTőzsdeiBevezetésIgazolása", u"vk:RtTőzsdeiBevezetésIgazolása"},
    {u"VáltozásbejegyzésiKérelem", u"vk:VáltozásbejegyzésiKérelem"},
    {u"Cégforma", u"r1:Cégforma"},
    {u"CégformaMegnevezés", u"r1:CégformaMegnevezés"},
    {u"Cégnév", u"r2:Cégnév"},
    {u"KormányhatározatSzáma", u"r2:KormányhatározatSzáma"},
    {u"CégRövidNeve", u"r3:CégRövidNeve"},
    {u"CégIdegenNeve", u"r4:CégIdegenNeve"},
    {u"CégSzékhelye", u"r5:CégSzékhelye"},
    {u"CégTelephelye", u"r6:CégTelephelye"},
    {u"CégFióktelepe", u"r7:CégFióktelepe"},
    {u"AlapítóOkiratKelte", u"r8:AlapítóOkiratKelte"},
    {u"OkiratDátuma", u"r8:OkiratDátuma"},
    {u"Alrovat1", u"r9:Alrovat1"},
    {u"CégTevékenységiKöre", u"r9:CégTevékenységiKöre"},
    {u"Főtevékenység", u"r9:Főtevékenység"},
    {u"TevékenységiKörMegnevezés", u"r9:TevékenységiKörMegnevezés"},
    {u"BefejezésIdeje", u"r10:BefejezésIdeje"},
    {u"MűködésBefejezése", u"r10:MűködésBefejezése"},
    {u"JegyzettTőke", u"r11:JegyzettTőke"},
    {u"Összeg", u"r11:Összeg"},
    {u"CímpéldányCsatolva", u"r13:CímpéldányCsatolva"},
    {u"KépviseletMódja", u"r13:KépviseletMódja"},
    {u"KépviseletreJogosultak", u"r13:KépviseletreJogosultak"},
    {u"MeghatározóAláíró", u"r13:MeghatározóAláíró"},
    {u"MásikAláíróNeve", u"r13:MásikAláíróNeve"},
    {u"Könyvvizsgálók", u"r14:Könyvvizsgálók"},
    {u"FelügyelőbizottságiTagok", u"r15:FelügyelőbizottságiTagok"},
    {u"MunkavállalóKüldött", u"r15:MunkavállalóKüldött"},
    {u"Jogelőd", u"r16:Jogelőd"},
    {u"JogelődElnevezése", u"r16:JogelődElnevezése"},
    {u"KamaraiTagság", u"r18:KamaraiTagság"},
    {u"Számjel", u"r18:Számjel"},
    {u"Jogutód", u"r22:Jogutód"},
    {u"JogutódElnevezése", u"r22:JogutódElnevezése"},
    {u"ElhatározásDátuma", u"r25:ElhatározásDátuma"},
    {u"JogutódNélküliMegszűnés", u"r25:JogutódNélküliMegszűnés"},
    {u"Fennmarad", u"r26:Fennmarad"},
    {u"TovábbiakbanNemEgyszerűsített", u"r26:TovábbiakbanNemEgyszerűsített"},
    {u"Végelszámolás", u"r26:Végelszámolás"},
    {u"VégelszámolásKezdete", u"r26:VégelszámolásKezdete"},
    {u"VégelszámolásVége", u"r26:VégelszámolásVége"},
    {u"ElektronikusElérhetőség", u"r45:ElektronikusElérhetőség"},
    {u"ElektronikusKézbesítésiCím", u"r45:ElektronikusKézbesítésiCím"},
    {u"Honlap", u"r45:Honlap"},
    {u"KözvetlenKözleményAHonlapon", u"r45:KözvetlenKözleményAHonlapon"},
    {u"Minőség", u"r46:Minőség"},
    {u"VállalatcsoportiTagság", u"r46:VállalatcsoportiTagság"},
    {u"VállalatcsoportCégei", u"r47:VállalatcsoportCégei"},
    {u"KözhasznúságiFokozat", u"r48:KözhasznúságiFokozat"},
    {u"MegszerzésDátuma", u"r48:MegszerzésDátuma"},
    {u"TörlésDátuma", u"r48:TörlésDátuma"},
    {u"KözpontiÜgyintézésHelye", u"r50:KözpontiÜgyintézésHelye"},
    {u"Anyavállalat", u"r51:Anyavállalat"},
    {u"Leányvállalat", u"r51:Leányvállalat"},
    {u"ÖsszevontBeszámolóAdatai", u"r51:ÖsszevontBeszámolóAdatai"},
    {u"ÖsszevontBeszámolóCégei", u"r52:ÖsszevontBeszámolóCégei"},
    {u"Mérlegfordulónap", u"r53:Mérlegfordulónap"},
    {u"MérlegfordulónapHónap", u"r53:MérlegfordulónapHónap"},
    {u"MérlegfordulónapNap", u"r53:MérlegfordulónapNap"},
    {u"TulajdonosiJoggyakorló", u"r54:TulajdonosiJoggyakorló"},
    {u"CégiratNyelve", u"r56:CégiratNyelve"},
    {u"CégiratokFordítása", u"r56:CégiratokFordítása"},
    {u"TőkeegyesítőJogelőd", u"r63:TőkeegyesítőJogelőd"},
    {u"TőkeegyesítőJogutód", u"r64:TőkeegyesítőJogutód"},
    {u"VállalatTípus", u"r0101:VállalatTípus"},
    {u"VállalatTípusa", u"r0101:VállalatTípusa"},
    {u"KözkeresetiTársaságTagjai", u"r0103:KözkeresetiTársaságTagjai"},
    {u"BetétiTársaságBeltagja", u"r0106:BetétiTársaságBeltagja"},
    {u"EgyesülésTagjai", u"r0107:EgyesülésTagjai"},
    {u"KözösVállalatTagjai", u"r0108:KözösVállalatTagjai"},
    {u"KftTagokAdatai", u"r0109:KftTagokAdatai"},
    {u"KözösKépviselő", u"r0109:KözösKépviselő"},
    {u"RészvényesekAdatai", u"r0110:RészvényesekAdatai"},
    {u"Cégtulajdonos", u"r0111:Cégtulajdonos"},
    {u"EgyéniCégTagja", u"r0111:EgyéniCégTagja"},
    {u"KülföldiVállalkozásAdatai", u"r0112:KülföldiVállalkozásAdatai"},
    {u"VízgazdálkodásiTársulatTípus", u"r0116:VízgazdálkodásiTársulatTípus"},
    {u"VízgazdálkodásiTársulatTípusa", u"r0116:VízgazdálkodásiTársulatTípusa"},
    {u"KülföldiVállalkozásFióktelepeAdatai", u"r0117:KülföldiVállalkozásFióktelepeAdatai"},
    {u"VégrehajtóIrodaTagjai", u"r0118:VégrehajtóIrodaTagjai"},
    {u"EuGazdaságiEgyesülésTagjai", u"r0119:EuGazdaságiEgyesülésTagjai"},
    {u"EuRtRészvényesekAdatai", u"r0120:EuRtRészvényesekAdatai"},
    {u"KözjegyzőTagokAdatai", u"r0121:KözjegyzőTagokAdatai"},
    {u"KözjegyzőiIrodaTagjai", u"r0121:KözjegyzőiIrodaTagjai"},
    {u"SzavazatiJogTerjedelme", u"r0121:SzavazatiJogTerjedelme"},
    {u"KülföldiSzékhelyűEuGazdaságiEgyesülés", u"r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés"},
    {u"EuSzövSzékhelyÁthelyezés", u"r0123:EuSzövSzékhelyÁthelyezés"},
    {u"Forma", u"r0201:Forma"},
    {u"VállalatIrányításiForma", u"r0201:VállalatIrányításiForma"},
    {u"BetétiTársaságKültagja", u"r0206:BetétiTársaságKültagja"},
    {u"CégjegyzékAlrovatszám", u"r0209:CégjegyzékAlrovatszám"},
    {u"Zálogjogosult", u"r0209:Zálogjogosult"},
    {u"ZálogjogosultVagyBizományos", u"r0209:ZálogjogosultVagyBizományos"},
    {u"Zálogkötelezett", u"r0209:Zálogkötelezett"},
    {u"ÜzletrészenJelzálog", u"r0209:ÜzletrészenJelzálog"},
    {u"KülföldiVállalkozástNyilvántartóHatóság", u"r0212:KülföldiVállalkozástNyilvántartóHatóság"},
    {u"VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai", u"r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai"},
    {u"KülföldiVállalkozásFióktelepétNyilvántartóHatóság", u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság"},
    {u"BíróságNeve", u"r0218:BíróságNeve"},
    {u"IlletékességKiterjesztése", u"r0218:IlletékességKiterjesztése"},
    {u"JelzőSzám", u"r0218:JelzőSzám"},
    {u"SzolgálatiHely", u"r0218:SzolgálatiHely"},
    {u"VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai"},
    {u"EuGazdaságiEgyesülésElőzőSzékhelyAdatai", u"r0219:EuGazdaságiEgyesülésElőzőSzékhelyAdatai"},
    {u"KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete"},
    {u"EuSzövÜgyvezetésTípusa", u"r0223:EuSzövÜgyvezetésTípusa"},
    {u"Típus", u"r0223:Típus"},
    {u"KftKözösTulajdonúÜzletrészTulajdonosai", u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai"},
    {u"Részvényátruházás", u"r0310:Részvényátruházás"},
    {u"KülföldiVállalkozásKépviselője", u"r0312:KülföldiVállalkozásKépviselője"},
    {u"KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői"},
    {u"EuRtRészvény", u"r0320:EuRtRészvény"},
    {u"BemutatóraSzólóRészvények", u"r0410:BemutatóraSzólóRészvények"},
    {u"EuRtÁtváltoztathatóKötvény", u"r0420:EuRtÁtváltoztathatóKötvény"},
    {u"NévreSzólóRészvények", u"r0510:NévreSzólóRészvények"},
    {u"EuRtJegyzésiKötvény", u"r0520:EuRtJegyzésiKötvény"},
    {u"ÁtváltoztathatóKötvények", u"r0610:ÁtváltoztathatóKötvények"},
    {u"EuRtHirdetményekKözzététele", u"r0620:EuRtHirdetményekKözzététele"},
    {u"JegyzésiJogotBiztosítóKötvények", u"r0710:JegyzésiJogotBiztosítóKötvények"},
    {u"EuRtElőzőSzékhelySzerintiAdatok", u"r0720:EuRtElőzőSzékhelySzerintiAdatok"},
    {u"HirdetményekKözzététele", u"r0810:HirdetményekKözzététele"},
    {u"EuRtÜgyvezetésTípusa", u"r0820:EuRtÜgyvezetésTípusa"},
    {u"ÜgyvezetésTípusa", u"r0910:ÜgyvezetésTípusa"},
    {u"RészvényekSzámaNévértéke", u"r1010:RészvényekSzámaNévértéke"},
    {u"RészvényÁtruházás", u"r1020:RészvényÁtruházás"},
};

// The prefix table by local name, built on first use: the qualified name and its prefix, both
// made once so that a rename shares their text.
struct XmlPrefixEntry
{
    QString qualifiedName;
    // The part before the colon, kept ready because a renamed element passes it on to the group
    // elements below it.
    QString prefix;
};

// The keys are views of the string literals in kXmlPrefixTable. Those exist for the whole run, so
// the index needs no copies of the local names; a key made from a temporary string would dangle.
const QHash<QStringView, XmlPrefixEntry>& XmlPrefixIndex()
{
    static const QHash<QStringView, XmlPrefixEntry> index = [] {
        QHash<QStringView, XmlPrefixEntry> map;
        // Room for all the records at once, so the hash does not have to grow while it is filled.
        map.reserve(int(std::size(kXmlPrefixTable)));
        for (const XmlPrefixRecord& record : kXmlPrefixTable) {
            const QString qualified = QString::fromUtf16(record.qualifiedName);
            // For r9:Főtevékenység the colon is at position 2, which gives the prefix r9. insert
            // replaces an earlier entry, so if a local name were listed twice, the later record
            // would count.
            map.insert(QStringView(record.localName), {qualified, qualified.left(qualified.indexOf(u':'))});
        }
        return map;
    }();
    return index;
}

// Matches the bare names alone. An element that already reads ck:Adatlap is not taken for a group
// again, so a second pass over a tree does not put another prefix in front of it.
bool IsXmlGroupElementName(const QString& name)
{
    return name == u"Adatlap" || name == u"CégformátólFüggőAdatok" || name == u"EljárásAdatai"
        || name == u"ÁltalánosAdatok" || name == u"Alrovat" || name == u"Részvény";
}

// ---- Label table ------------------------------------------------------------------------------

struct XmlLabelException
{
    // The full key as it appears in a path segment, with its prefix if it has one. The bare and
    // the prefixed form of a name are separate keys and can have different labels.
    const char16_t* key;
    // Shown exactly as written. It may be empty, and then the segment contributes no text to the
    // path.
    const char16_t* label;
};

// Keys whose label is the local name with a blank between run-together words.
constexpr const char16_t* kXmlLabelSplitKeys[] = {
    u"afa:ÁfaNyilatkozat", u"aj:AdóazonosítóJel", u"an:AnyjaNeve", u"an:ÁtalakulásNapja", u"anev:AnyjaNeve",
    u"atd:ÁtalakulásDátuma", u"bv:BizalmiVagyonkezelő", u"ca:Adószám", u"ca:CégAzonosító",
    u"ca:KülföldiAdószám", u"ca:NincsAdószám", u"ca:NyilvántartásiSzám", u"cgjsz:Cégjegyzékszám",
    u"ci:CsatlakozásIdőpontja", u"ck:Adatlap", u"ck:BiztosításLétrejön", u"ck:CégbejegyzésiKérelem",
    u"ck:CégformátólFüggőAdatok", u"ck:EljárásAdatai", u"ck:Főállású", u"ck:KérelmezőAdatai",
    u"ck:MagasabbÖsszegűTételesAdó", u"ck:Szerződésminta", u"ck:TársadalombiztosításiAzonosítóJel",
    u"ck:a-pont", u"ck:b-pont-1", u"ck:b-pont-G", u"ck:b-pont-H", u"ck:b-pont-I", u"ck:b-pont-J",
    u"ck:b-pont-K", u"ck:b-pont-L", u"ck:b-pont-M", u"ck:b-pont-N", u"ck:b-pont-P", u"ck:b-pont-R",
    u"ck:b-pont-S", u"ck:b-pont-T", u"ck:b-pont-V", u"ck:c-pont-2", u"ck:c-pont-5", u"ck:c-pont-6",
    u"ck:c-pont-7", u"ck:c-pont-8", u"ck:d-pont-1", u"ck:d-pont-nev", u"ck:e-pont-1", u"ck:e-pont-7",
    u"ck:e-pont-8", u"ck:e-pont-9", u"ck:f-pont-penzforgalom", u"ck:g-pont-1", u"ck:g-pont-2", u"ck:i-pont",
    u"ck:j-pont", u"ck:j-pont-2", u"ck:j-pont-3", u"ck:j-pont-4", u"ck:k-pont-1", u"ck:k-pont-2",
    u"ck:l-pont-1", u"ck:l-pont-azonosito", u"ck:ÁfaNyilatkozat", u"ck:ÁltalánosAdatok", u"ck:ÁtvevőTársaság",
    u"cm:Cégmutató", u"db:Darab", u"euid:EUID", u"euid:NincsEUID",
    u"evnysz:EgyéniVállalkozóiNyilvántartásiSzám", u"fk:FelelősségKorlátozása", u"io:IlletékÖsszeg",
    u"jka:E-mail", u"jka:JogiKépviselőAdatai", u"jka:KamaraiAzonosítóSzám", u"jka:MunkáltatóNeve",
    u"jka:Telefon", u"jt:JogutódlásTípus", u"jv:Jogviszony", u"jv:Kezdete", u"jv:Vége",
    u"kcf:KülföldiCégforma", u"km:KézbesítésiMegbízott", u"kny:KülföldiNyilvántartásiSzám",
    u"kny:KülföldiNyilvántartóHatóságNeve", u"ko:KöltségtérítésÖsszeg", u"korlatozas:Korlátozás",
    u"kotveny:Kötvény", u"ktm:KözzétételMódja", u"melleklet:Megnevezés", u"melleklet:Melléklet",
    u"melleklet:Mellékletek", u"melleklet:MellékletekSzáma", u"melleklet:Nyelv", u"naj:NincsAdóazonosítóJel",
    u"nev:Név", u"nevertek:Névérték", u"nfh:NévfoglalásiHatározat", u"nk:Adatlap", u"nk:Elnevezése",
    u"nk:Névfoglalás", u"nk:NévfoglalásiKérelem", u"nk:Névfoglalások", u"nk:RövidNév", u"ny:Nyomtatvány",
    u"nyh:NyilvántartóHatóság", u"nysz:NyilvántartásiSzám", u"orszag:Ország", u"pn:Pénznem",
    u"reszveny:RészvényAdatok", u"reszveny:Részvényfajta", u"reszveny:Részvényosztály",
    u"reszveny:Sorozatszám", u"rtut:RtÜgyvezetésTípusa", u"szat:AláíróTanúsítvány",
    u"szat:KiskorúKépviselője", u"szat:KépviselőAdatai", u"szjm:SzavazatiJogMértéke",
    u"szm:KülföldiAdóazonosítóJel", u"szm:KülföldiLakóhely", u"szm:Lakóhely", u"szm:Személymutató",
    u"szm:SzületésiIdő", u"szovegesen:Szövegesen", u"tc:Ajtó", u"tc:Hely", u"tc:Hsz", u"tc:Irsz",
    u"tc:Jelleg", u"tc:Ker", u"tc:Lépcsőház", u"tc:Szint", u"tc:TagoltCím", u"tc:TermészetesSzemély",
    u"tc:Terület", u"tc:Épület", u"teaor:TEÁOR08", u"teaor:TEÁOR25", u"tisztseg:Tisztség",
    u"tisztseg:Tisztségviselő", u"tisztseg:VezetőTisztségviselő", u"tsz:TermészetesSzemély",
    u"vi:VáltozásIdőpontja", u"vk:Adatlap", u"vk:CégformátólFüggőAdatok", u"vk:EljárásAdatai",
    u"vk:IsmételtBenyújtás", u"vk:KftJegyzettTőke", u"vk:RtTőzsdeiBevezetés",
    u"vk:RtTőzsdeiBevezetésCsakTőkeemelés", u"vk:RtTőzsdeiBevezetésIgazolása",
    u"vk:VáltozásbejegyzésiKérelem", u"vk:ÁltalánosAdatok", u"r1:Cégforma", u"r1:CégformaMegnevezés",
    u"r2:Cégnév", u"r2:KormányhatározatSzáma", u"r3:CégRövidNeve", u"r4:CégIdegenNeve", u"r5:CégSzékhelye",
    u"r6:CégTelephelye", u"r7:CégFióktelepe", u"r8:AlapítóOkiratKelte", u"r8:OkiratDátuma",
    u"r9:CégTevékenységiKöre", u"r9:Főtevékenység", u"r9:TevékenységiKörMegnevezés", u"r10:BefejezésIdeje",
    u"r10:MűködésBefejezése", u"r11:JegyzettTőke", u"r11:Összeg", u"r13:CímpéldányCsatolva",
    u"r13:KépviseletMódja", u"r13:KépviseletreJogosultak", u"r13:MeghatározóAláíró", u"r13:MásikAláíróNeve",
    u"r14:Könyvvizsgálók", u"r15:FelügyelőbizottságiTagok", u"r15:MunkavállalóKüldött", u"r16:Jogelőd",
    u"r16:JogelődElnevezése", u"r18:KamaraiTagság", u"r18:Számjel", u"r22:Jogutód", u"r22:JogutódElnevezése",
    u"r25:ElhatározásDátuma", u"r25:JogutódNélküliMegszűnés", u"r26:Fennmarad",
    u"r26:TovábbiakbanNemEgyszerűsített", u"r26:Végelszámolás", u"r26:VégelszámolásKezdete",
    u"r26:VégelszámolásVége", u"r45:ElektronikusElérhetőség", u"r45:ElektronikusKézbesítésiCím", u"r45:Email",
    u"r45:Honlap", u"r45:KözvetlenKözleményAHonlapon", u"r46:Minőség", u"r46:VállalatcsoportiTagság",
    u"r47:VállalatcsoportCégei", u"r48:KözhasznúságiFokozat", u"r48:MegszerzésDátuma", u"r48:TörlésDátuma",
    u"r50:KözpontiÜgyintézésHelye", u"r51:Anyavállalat", u"r51:Leányvállalat",
    u"r51:ÖsszevontBeszámolóAdatai", u"r52:ÖsszevontBeszámolóCégei", u"r53:Mérlegfordulónap",
    u"r53:MérlegfordulónapHónap", u"r53:MérlegfordulónapNap", u"r54:TulajdonosiJoggyakorló",
    u"r56:CégiratNyelve", u"r56:CégiratokFordítása", u"r63:TőkeegyesítőJogelőd", u"r64:TőkeegyesítőJogutód",
    u"r0101:VállalatTípus", u"r0101:VállalatTípusa", u"r0103:KözkeresetiTársaságTagjai",
    u"r0106:BetétiTársaságBeltagja", u"r0107:EgyesülésTagjai", u"r0108:KözösVállalatTagjai",
    u"r0109:KftTagokAdatai", u"r0109:KözösKépviselő", u"r0110:RészvényesekAdatai", u"r0111:Cégtulajdonos",
    u"r0111:EgyéniCégTagja", u"r0112:KülföldiVállalkozásAdatai", u"r0116:VízgazdálkodásiTársulatTípus",
    u"r0116:VízgazdálkodásiTársulatTípusa", u"r0117:KülföldiVállalkozásFióktelepeAdatai",
    u"r0118:VégrehajtóIrodaTagjai", u"r0119:EuGazdaságiEgyesülésTagjai", u"r0120:EuRtRészvényesekAdatai",
    u"r0121:KözjegyzőTagokAdatai", u"r0121:KözjegyzőiIrodaTagjai", u"r0121:SzavazatiJogTerjedelme",
    u"r0122:KülföldiSzékhelyűEuGazdaságiEgyesülés", u"r0123:EuSzövSzékhelyÁthelyezés", u"r0201:Forma",
    u"r0201:VállalatIrányításiForma", u"r0206:BetétiTársaságKültagja", u"r0209:CégjegyzékAlrovatszám",
    u"r0209:Zálogjogosult", u"r0209:ZálogjogosultVagyBizományos", u"r0209:Zálogkötelezett",
    u"r0209:ÜzletrészenJelzálog", u"r0212:KülföldiVállalkozástNyilvántartóHatóság",
    u"r0216:VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai",
    u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", u"r0218:BíróságNeve",
    u"r0218:IlletékességKiterjesztése", u"r0218:JelzőSzám", u"r0218:SzolgálatiHely",
    u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai",
    u"r0219:EuGazdaságiEgyesülésElőzőSzékhelyAdatai",
    u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", u"r0223:EuSzövÜgyvezetésTípusa",
    u"r0223:Típus", u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai", u"r0310:Részvényátruházás",
    u"r0312:KülföldiVállalkozásKépviselője", u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői",
    u"r0320:EuRtRészvény", u"r0409:ÜzletrészenAlzálog",
    u"r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés", u"r0420:EuRtÁtváltoztathatóKötvény",
    u"r0520:EuRtJegyzésiKötvény", u"r0610:ÁtváltoztathatóKötvények", u"r0620:EuRtHirdetményekKözzététele",
    u"r0710:JegyzésiJogotBiztosítóKötvények", u"r0720:EuRtElőzőSzékhelySzerintiAdatok",
    u"r0810:HirdetményekKözzététele", u"r0820:EuRtÜgyvezetésTípusa", u"r0910:ÜgyvezetésTípusa",
    u"r1010:RészvényekSzámaNévértéke", u"r1020:RészvényÁtruházás",
};
// Keys whose label is written as a sentence: the first word as it is, the others in lower case,
// "Eu" as "EU".
constexpr const char16_t* kXmlLabelSentenceKeys[] = {
    u"ck:KisadózóiNyilatkozat", u"r0410:BemutatóraSzólóRészvények", u"r0510:NévreSzólóRészvények",
    u"CégbejegyzésiKérelem", u"EljárásAdatai", u"KérelmezőAdatai", u"IlletékÖsszeg", u"KöltségtérítésÖsszeg",
    u"FizetésMódja", u"NemCsatoltOkiratok", u"TörvényességiVizsgálat", u"ÁfaNyilatkozat",
    u"JogiKépviselőAdatai", u"ÁltalánosAdatok", u"CégRövidNeve", u"CégIdegenNeve", u"CégSzékhelye",
    u"CégTelephelye", u"CégFióktelepe", u"AlapítóOkiratKelte", u"CégTevékenységiKöre", u"MűködésBefejezése",
    u"JegyzettTőke", u"KépviseletreJogosultak", u"FelügyelőbizottságiTagok", u"KamaraiTagság",
    u"ElektronikusElérhetőség", u"VállalatcsoportiTagság", u"VállalatcsoportCégei", u"KözhasznúságiFokozat",
    u"KözpontiÜgyintézésHelye", u"ÖsszevontBeszámolóAdatai", u"ÖsszevontBeszámolóCégei",
    u"TulajdonosiJoggyakorló", u"CégiratokFordítása", u"CégHivatalosElektronikusElérhetősége",
    u"CégformátólFüggőAdatok", u"VállalatTípusa", u"VállalatIrányításiForma", u"KözkeresetiTársaságTagjai",
    u"BetétiTársaságBeltagja", u"BetétiTársaságKültagja", u"EgyesülésTagjai", u"KözösVállalatTagjai",
    u"KftTagokAdatai", u"ÜzletrészenJelzálog", u"KftKözösTulajdonúÜzletrészTulajdonosai",
    u"RészvényesekAdatai", u"ÁtváltoztathatóKötvények", u"JegyzésiJogotBiztosítóKötvények",
    u"HirdetményekKözzététele", u"ÜgyvezetésTípusa", u"RészvényekSzámaNévértéke",
    u"KülföldiVállalkozásAdatai", u"KülföldiVállalkozástNyilvántartóHatóság",
    u"KülföldiVállalkozásKépviselője", u"KhtTagokAdatai", u"KhtFelelősSzervezet",
    u"VízgazdálkodásiTársulatTípusa", u"VízgazdálkodásiTársulatEllenőrzőBizottságiTagokAdatai",
    u"KülföldiVállalkozásFióktelepeAdatai", u"KülföldiVállalkozásFióktelepétNyilvántartóHatóság",
    u"KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", u"VégrehajtóIrodaTagjai",
    u"VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", u"EuGazdaságiEgyesülésTagjai",
    u"EuGazdaságiEgyesülésElőzőSzékhelyAdatai", u"EuRtRészvényesekAdatai", u"EuRtRészvény",
    u"EuRtÁtváltoztathatóKötvény", u"EuRtJegyzésiKötvény", u"EuRtHirdetményekKözzététele",
    u"EuRtElőzőSzékhelySzerintiAdatok", u"EuRtÜgyvezetésTípusa", u"RészvényÁtruházás",
    u"KözjegyzőiIrodaTagjai", u"KülföldiSzékhelyűEuGazdaságiEgyesülés",
    u"KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", u"EuSzövSzékhelyÁthelyezés",
    u"EuSzövÜgyvezetésTípusa", u"VáltozásbejegyzésiKérelem", u"CégAzonosító", u"Név", u"TagoltCím",
    u"JogutódNélküliMegszűnés", u"KézbesítésiMegbízott", u"KiskorúKépviselője",
};
// Keys whose label is fixed as it stands, whatever the two rules would give (the texts the
// users know, misspellings included).
constexpr XmlLabelException kXmlLabelExceptions[] = {
    {u"anev:AnyjaNeve", u"Anyj aNeve"},
    {u"bv:BizalmiVagyonkezelő", u"Bizalmi Vagyonkezelo"},
    {u"ca:NyilvántartásiSzám", u"NyilvántartásiSzám"},
    {u"ck:BiztosításLétrejön", u"Biztosítás Létre jön"},
    {u"ck:CégformátólFüggőAdatok", u"Cégformától FüggőAdatok"},
    {u"euid:NincsEUID", u"NincsEUID"},
    {u"r0109:KözösKépviselő", u"Közös Képviselo"},
    {u"r0121:KözjegyzőiIrodaTagjai", u"Közjegyző iIroda Tagjai"},
    {u"r0217:KülföldiVállalkozásFióktelepétNyilvántartóHatóság", u"Külföldi Vállalkozás Fióktelepé tNyilvántartó Hatósság"},
    {u"r0218:BíróságNeve", u"BíróságNeve"},
    {u"r0218:VégrehajtóIrodaÖnállóBíróságiVégrehajtóTagjánakAdatai", u"Végrehajtó Iroda Önálló Bírósági Végrehajtó Tagjának"},
    {u"r0222:KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", u"Külföldi Székhelyű Eu Gazdasági Egyesülés Képviselet"},
    {u"r0312:KülföldiVállalkozásKépviselője", u"Külföldi Vállalkozás Képviseloje"},
    {u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", u"Külföldi Vállalkozás Fióktelepének VezetőTisztségviselői"},
    {u"r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés", u"Sportfióktelep Megjelölés"},
    {u"r0720:EuRtElőzőSzékhelySzerintiAdatok", u"EuRt Előző Székhely Szerinti Adatok"},
    {u"r0820:EuRtÜgyvezetésTípusa", u"EuRt Ügyvezetés Típusa"},
    {u"r13:MásikAláíróNeve", u"MásikAláíró Neve"},
    {u"r15:FelügyelőbizottságiTagok", u"Felügyelő bizottsági Tagok"},
    {u"r2:KormányhatározatSzáma", u"Kormányhatároza tSzáma"},
    {u"r45:KözvetlenKözleményAHonlapon", u"Közvetlen Közlemény A Honlapon"},
    {u"szm:KülföldiAdóazonosítóJel", u"Külföldi AdóazonosítóJel"},
    {u"szm:SzületésiIdő", u"SzületésiIdő"},
    {u"vk:RtTőzsdeiBevezetésCsakTőkeemelés", u"Rt Tozsdei Bevezetés Csak Tőkeemelés"},
    {u"vk:RtTőzsdeiBevezetésIgazolása", u"Rt TozsdeiBevezetésIgazolása"},
    {u"RészvényekSzámaNévértéke", u"Részvények száma, névértéke"},
    {u"KülföldiSzékhelyűEuGazdaságiEgyesülésKépviselete", u""},
    {u"EuSzövSzékhelyÁthelyezés", u"EU szöv. székhely áthelyezés"},
    {u"EuSzövÜgyvezetésTípusa", u"EU szöv. ügyvezetés típusa"},
    {u"Név", u"A cég elnevezése"},
    {u"TagoltCím", u"A cég székhelye"},
};

// Knows A to Z and the nine accented Hungarian capitals, and nothing else. Digits and hyphens are
// neither capital nor lower case here, which is why b-pont-G and TEÁOR08 stay in one piece when
// words are split.
bool IsXmlLabelCapital(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || u == u'Á' || u == u'É' || u == u'Í' || u == u'Ó' || u == u'Ö' || u == u'Ő'
        || u == u'Ú' || u == u'Ü' || u == u'Ű';
}

// The counterpart of IsXmlLabelCapital with the same letters. The two sets have to match, since a
// word boundary is recognised by a lower-case letter followed by a capital.
bool IsXmlLabelLowerCase(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || u == u'á' || u == u'é' || u == u'í' || u == u'ó' || u == u'ö' || u == u'ő'
        || u == u'ú' || u == u'ü' || u == u'ű';
}

// Returns a view into the key, so the key has to outlive the result. A key without a colon is its
// own local name: r9:Főtevékenység gives Főtevékenység, and Név gives Név.
QStringView XmlLabelLocalName(QStringView key)
{
    const qsizetype colon = key.indexOf(u':');
    return colon < 0 ? key : key.mid(colon + 1);
}

// One blank before every capital that directly follows a lower-case letter.
QString XmlLabelSplitWords(QStringView name)
{
    QString out;
    // Leaves room for eight added blanks; a name with more word boundaries still works, as the
    // string then grows.
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // The test for i > 0 protects the look back at the previous letter. MérlegfordulónapHónap
        // becomes "Mérlegfordulónap Hónap", while a run of capitals such as TEÁOR is not split,
        // because no lower-case letter stands before any of them.
        if (i > 0 && IsXmlLabelCapital(name[i]) && IsXmlLabelLowerCase(name[i - 1]))
            out += u' ';
        out += name[i];
    }
    return out;
}

// The split words, every word after the first in lower case; the word "Eu" becomes "EU" wherever
// it stands (tested before lower-casing).
QString XmlLabelSentence(QStringView name)
{
    // Splitting at the blanks just inserted gives the words back, which holds as long as the names
    // themselves contain no blank.
    const QStringList words = XmlLabelSplitWords(name).split(u' ');
    QString out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0)
            out += u' ';
        // EuRtRészvény splits into Eu, Rt and Részvény and becomes "EU rt részvény". After
        // lower-casing, the comparison with Eu would fail for a word inside the name, as in
        // KülföldiSzékhelyűEuGazdaságiEgyesülés.
        if (words[i] == u"Eu")
            out += u"EU";
        else
            out += i == 0 ? words[i] : words[i].toLower();
    }
    return out;
}

// The program-wide label table, filled on first use and never changed afterwards. Ordered by
// UTF-16 code units; looked up through a hash of views into the keys (no copy per segment).
struct XmlLabelTable
{
    // Owns the keys and labels. The nodes of a std::map stay where they are when others are added,
    // and byKey depends on that.
    std::map<QString, QString> ordered;
    // Holds views of the keys and pointers to the labels in ordered. Neither may outlive that map,
    // and a copied table would still point into the map of its source.
    QHash<QStringView, const QString*> byKey;
};

// Builds the table in three passes whose order matters: labels with split words, labels as
// sentences, then the fixed texts on top. The hash is filled last, so that it covers every key the
// passes have added.
const XmlLabelTable& XmlLabelMap()
{
    static const XmlLabelTable table = [] {
        XmlLabelTable t;
        // The label is computed from the local name, but the key keeps its prefix. ck:Adatlap and
        // vk:Adatlap are therefore two entries with the same text.
        for (const char16_t* key : kXmlLabelSplitKeys)
            t.ordered.emplace(QString::fromUtf16(key), XmlLabelSplitWords(XmlLabelLocalName(key)));
        // emplace does not replace, so a key present in both lists would keep its split label from
        // the pass before.
        for (const char16_t* key : kXmlLabelSentenceKeys)
            t.ordered.emplace(QString::fromUtf16(key), XmlLabelSentence(XmlLabelLocalName(key)));
        // Assignment through [] is needed here because it overwrites. szm:SzületésiIdő has got
        // "Születési Idő" from the first pass and ends as "SzületésiIdő"; with emplace the
        // computed label would win.
        for (const XmlLabelException& exception : kXmlLabelExceptions)
            t.ordered[QString::fromUtf16(exception.key)] = QString::fromUtf16(exception.label);
        t.byKey.reserve(qsizetype(t.ordered.size()));
        // Both names have to be bound by reference: the view and the address stored below must
        // refer to the map's own node and not to a copy that ends with the loop step.
        for (const auto& [key, label] : t.ordered)
            t.byKey.insert(QStringView(key), &label);
        // Returning the local table moves it or builds it in place. Moving a std::map hands over
        // its nodes without relocating them, so the views and pointers in byKey stay valid.
        return t;
    }();
    return table;
}

} // namespace

// Gives an empty string for a name without a fixed prefix. That includes the six group names,
// whose prefix depends on the enclosing element, and names that already carry a prefix.
QString LookupXmlPrefixedName(const QString& localName)
{
    const auto& index = XmlPrefixIndex();
    const auto it = index.constFind(QStringView(localName));
    return it == index.constEnd() ? QString() : it->qualifiedName;
}

// Counts distinct keys, so a key listed in several places counts once. The first call builds the
// table if nothing has used it yet.
int XmlLabelTableSize()
{
    return int(XmlLabelMap().ordered.size());
}

// Rewrites the path in place, segment by segment: ck:CégbejegyzésiKérelem/r2:Cégnév becomes
// "Cégbejegyzési Kérelem/Cégnév". The result is meant for reading and cannot be turned back into a
// path, since different elements can share a label.
void XmlPathToLabels(QString& path)
{
    const XmlLabelTable& table = XmlLabelMap();
    // Keeps the original text alive while path is cleared and refilled. The segment views below
    // point into this copy; as views of path itself they would be lost with the clear.
    const QString copy = path;
    path.clear();
    path.reserve(copy.size() + 16);
    const QStringView whole(copy);
    qsizetype from = 0;
    // After the last segment from is size() + 1, which ends the loop. For an empty path, or one
    // that ends in a slash, from equals size() once and the pass finds an empty segment.
    while (from <= whole.size()) {
        qsizetype slash = whole.indexOf(u'/', from);
        // The last segment has no slash behind it and reaches to the end of the text.
        if (slash < 0)
            slash = whole.size();
        const QStringView segment = whole.mid(from, slash - from);
        // Has to move on before the test for an empty segment, because the continue there would
        // otherwise examine the same position for ever.
        from = slash + 1;
        // Drops leading, trailing and doubled slashes, so /a//b is treated as the two segments a
        // and b.
        if (segment.isEmpty())
            continue;
        // Sub-section elements carry numbers and prefixes of their section ("r9:Alrovat1"): all
        // of them read "Alrovat".
        QStringView text = segment;
        // The colon is part of the pattern, so r2:Alrovat and r9:Alrovat1 match while
        // r0209:CégjegyzékAlrovatszám does not and goes on to the table.
        if (segment.contains(u":Alrovat")) {
            text = u"Alrovat";
        } else if (const auto it = table.byKey.constFind(segment); it != table.byKey.constEnd()) {
            // The iterator leads to a pointer to the label, hence the two dereferences. A segment
            // that is not in the table keeps its own text, prefix included.
            text = **it;
        }
        // An empty label still gets its separator, so it shows as "//" between two others.
        if (!path.isEmpty())
            path += u'/';
        // An empty label at the very front leaves path empty, so the segment after it gets no
        // separator either; the doubled slash can appear after the first text only.
        path += text;
    }
}

// Renames the elements of a subtree in place. The prefix argument stands for what the enclosing
// element would have supplied: it matters when the walk starts below a request element, because a
// group element met before any other prefix is known takes exactly this one, and with an empty
// argument its name would begin with a colon.
void AddXmlNamespacePrefixes(XMLNode* node, QString prefix)
{
    // Pre-order walk with an explicit stack of (node, prefix in force); children are pushed in
    // reverse so they are visited first to last.
    std::vector<std::pair<XMLNode*, QString>> stack;
    stack.emplace_back(node, std::move(prefix));
    while (!stack.empty()) {
        // The entry is moved out before pop_back destroys it. inForce is this element's own copy,
        // so changing it below does not touch the entries still waiting on the stack.
        auto [current, inForce] = std::move(stack.back());
        stack.pop_back();
        // Accepts a null root as well as a null child; neither stops the rest of the walk.
        if (!current)
            continue;
        // May refer to the node's own string, so each branch below reads it before or while it
        // renames the node, and nothing reads it after SetName.
        const QString& name = current->GetName();
        // Documents already in the program's own form keep their names below this point.
        if (name == u"ny:Nyomtatvány" || name == u"lo:LétesítőOkirat")
            continue;
        // Nodes that are not elements have no name to qualify and are left as they are.
        if (!current->IsElement())
            continue;

        // The request elements choose the prefix of the groups below them.
        if (name == u"CégbejegyzésiKérelem")
            inForce = QStringLiteral("ck");
        else if (name == u"VáltozásbejegyzésiKérelem")
            inForce = QStringLiteral("vk");
        else if (name == u"NévfoglalásiKérelem")
            inForce = QStringLiteral("nk");

        // A group borrows the prefix in force and leaves it unchanged for its children. An Alrovat
        // below Cégnév becomes r2:Alrovat, and the same name below CégSzékhelye becomes
        // r5:Alrovat.
        if (IsXmlGroupElementName(name)) {
            current->SetName(inForce + u':' + name);
        } else if (name == u"SzavazatiJogMértéke" && inForce == u"r0109") {
            // The index would give szjm here, so this test has to come before the lookup. It holds
            // while r0109 is in force; below an element that has brought in another prefix the
            // general form applies. The prefix in force stays r0109.
            current->SetName(QStringLiteral("r0109:SzavazatiJogMértéke"));
        } else if (name == u"Megnevezés" && inForce == u"r9") {
            // Below r9 the local name changes too, not just the prefix. Elsewhere the same
            // Megnevezés gets melleklet:Megnevezés from the index.
            current->SetName(QStringLiteral("r9:TevékenységiKörMegnevezés"));
        } else {
            const auto& index = XmlPrefixIndex();
            // A name that is not in the index, including one already prefixed, stays as it is and
            // leaves the prefix in force alone, so groups below it still take that of the nearest
            // ancestor that set one.
            if (const auto it = index.constFind(QStringView(name)); it != index.constEnd()) {
                // From here on the groups below belong to this element. A Cégnév below a ck
                // request switches the prefix from ck to r2 for its own subtree, while its
                // siblings keep ck.
                inForce = it->prefix;
                current->SetName(it->qualifiedName);
            }
        }

        // Hands down the prefix as it stands after this element's own choice. Each child gets a
        // copy, so one branch cannot influence the next.
        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            stack.emplace_back(current->GetChild(i), inForce);
    }
}

namespace {

// A prefix as XML names allow it: a letter or '_' first, then letters, digits, '.', '-', '_'.
bool IsXmlPrefixName(QStringView prefix)
{
    // Also keeps the empty string from passing, since the loop below would not run for it and the
    // result would be true.
    if (prefix.isEmpty())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const QChar c = prefix[i];
        const bool first = c.isLetter() || c == u'_';
        // The first character is held to the stricter rule: r0109 and a-b pass, 1r and -a do not.
        // The test looks at single UTF-16 units, so a letter that needs a surrogate pair is
        // refused.
        if (i == 0 ? !first : !(first || c.isDigit() || c == u'.' || c == u'-'))
            return false;
    }
    return true;
}

// The prefix of a qualified name; empty for a name without one (or with more than one colon,
// which no namespace declaration can make well-formed).
QStringView XmlNamePrefix(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    // Covers no colon (-1) and a colon at the front (0) in one test. The second search rejects
    // names such as a:b:c, for which no single prefix can be named.
    if (colon <= 0 || name.indexOf(u':', colon + 1) >= 0)
        return {};
    return name.left(colon);
}

} // namespace

// Collects the prefixes used in the subtree without a declaration in scope, asks uriFor for the
// address of each and declares them on the root. Returns those actually declared, in order of
// first use. With r2:Cégnév undeclared and an r9 element that declares r9 itself, r2 is added and
// r9 is not. Declarations above root are not looked at, so a prefix declared there is declared
// again on root.
QStringList DeclareUsedXmlPrefixes(const XMLTree& tree, XMLNode* root,
                                   const std::function<QString(const QString& prefix)>& uriFor)
{
    QStringList declared;
    // Without an element there is nowhere to put a declaration, so the result is an empty list.
    if (!root || !root->IsElement())
        return declared;
    // Each entry: an element and the prefixes declared on its ancestors (shared between siblings).
    struct Visit
    {
        const XMLNode* node;
        // The set is const and shared: siblings point to one set, and an element with declarations
        // of its own makes a new one instead of changing it.
        std::shared_ptr<const QSet<QString>> inScope;
    };
    QSet<QString> added; // declared here on the root: in scope everywhere below it
    std::vector<Visit> stack{{root, std::make_shared<const QSet<QString>>()}};
    // Keeps the order of first use, which the QSet beside it does not. The order decides how the
    // attributes are added and how the result is listed.
    QStringList wanted;
    while (!stack.empty()) {
        // Taken out before pop_back, which would otherwise destroy the entry and could free its
        // set of prefixes.
        Visit visit = std::move(stack.back());
        stack.pop_back();
        const XMLNode* node = visit.node;
        if (!node || !node->IsElement())
            continue;
        const QStringList attributes = XMLTree::AttributeNames(node->GetAttributes());
        std::shared_ptr<const QSet<QString>> scope = visit.inScope;
        QSet<QString> own;
        // Skips the six characters of xmlns: so that xmlns:r9 yields r9. A plain xmlns declares
        // the default namespace and says nothing about a prefix.
        for (const QString& name : attributes)
            if (name.startsWith(u"xmlns:"))
                own.insert(name.mid(6));
        // A new set is made only where an element declares something, so most trees get by with
        // few sets. The copy takes over the ancestors' prefixes and adds the element's own, for
        // this element and its descendants.
        if (!own.isEmpty()) {
            auto widened = std::make_shared<QSet<QString>>(*scope);
            widened->unite(own);
            scope = widened;
        }
        // Notes a prefix once, on its first use without a declaration. It reads scope by reference
        // after the widening above, so a declaration on an element already covers that element's
        // own name and attributes. The names xml and xmlns are reserved by the namespace rules and
        // need no declaration, and a malformed prefix is passed over because it could not form a
        // valid attribute name.
        auto want = [&](QStringView prefix) {
            if (prefix.isEmpty() || prefix == u"xml" || prefix == u"xmlns" || scope->contains(prefix.toString())
                || added.contains(prefix.toString()) || !IsXmlPrefixName(prefix))
                return;
            // From now on the prefix counts as covered for the whole tree, even if uriFor later
            // has no address for it.
            added.insert(prefix.toString());
            wanted.append(prefix.toString());
        };
        want(XmlNamePrefix(node->GetName()));
        // The declarations themselves are left out, as they define prefixes and do not use them.
        // An attribute without a colon yields an empty prefix, which want ignores.
        for (const QString& name : attributes)
            if (!name.startsWith(u"xmlns:") && name != u"xmlns")
                want(XmlNamePrefix(name));
        // Pushed from last to first so that the stack returns the children in document order; the
        // order of the declarations depends on this.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            if (const XMLNode* child = node->GetChild(i); child && child->IsElement())
                stack.push_back({child, scope});
    }
    // Runs after the walk, so the root's attributes do not change while the tree is still being
    // read.
    for (const QString& prefix : wanted) {
        // An empty std::function would throw when called, so a missing uriFor counts as knowing no
        // address.
        const QString uri = uriFor ? uriFor(prefix) : QString();
        // A prefix without a known address stays undeclared and is absent from the result, so a
        // caller can find such prefixes by comparison.
        if (uri.isEmpty())
            continue;
        // Zero counts as success here. A prefix whose attribute could not be set is not reported
        // as declared, and the loop goes on with the next one.
        if (tree.SetAttribute(root, QStringLiteral("xmlns:") + prefix, uri) == 0)
            declared.append(prefix);
    }
    return declared;
}

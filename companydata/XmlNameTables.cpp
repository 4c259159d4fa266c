#include "companydata/XmlNameTables.h"

#include "core/XMLTree.h"

#include <QHash>

#include <utility>
#include <vector>

namespace {

struct XmlPrefixRecord
{
    const char16_t* localName;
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

// Local name -> index into the table, built on first use.
const QHash<QString, int>& XmlPrefixIndex()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        const int count = int(sizeof(kXmlPrefixTable) / sizeof(kXmlPrefixTable[0]));
        map.reserve(count);
        for (int i = 0; i < count; ++i)
            map.insert(QString::fromUtf16(kXmlPrefixTable[i].localName), i);
        return map;
    }();
    return index;
}

bool IsXmlGroupElementName(const QString& name)
{
    return name == u"Adatlap" || name == u"CégformátólFüggőAdatok" || name == u"EljárásAdatai"
        || name == u"ÁltalánosAdatok" || name == u"Alrovat" || name == u"Részvény";
}

} // namespace

QString LookupXmlPrefixedName(const QString& localName)
{
    const auto& index = XmlPrefixIndex();
    const auto it = index.constFind(localName);
    if (it == index.constEnd())
        return {};
    return QString::fromUtf16(kXmlPrefixTable[*it].qualifiedName);
}

void AddXmlNamespacePrefixes(XMLNode* node, QString prefix)
{
    // Pre-order walk with an explicit stack of (node, prefix in force); children are pushed in
    // reverse so they are visited first to last.
    std::vector<std::pair<XMLNode*, QString>> stack;
    stack.emplace_back(node, std::move(prefix));
    while (!stack.empty()) {
        auto [current, inForce] = std::move(stack.back());
        stack.pop_back();
        if (!current)
            continue;
        QString& name = current->data.name;
        // Documents already in the program's own form keep their names below this point.
        if (name == u"ny:Nyomtatvány" || name == u"lo:LétesítőOkirat")
            continue;
        if (!current->IsElement())
            continue;

        // The request elements choose the prefix of the groups below them.
        if (name == u"CégbejegyzésiKérelem")
            inForce = QStringLiteral("ck");
        else if (name == u"VáltozásbejegyzésiKérelem")
            inForce = QStringLiteral("vk");
        else if (name == u"NévfoglalásiKérelem")
            inForce = QStringLiteral("nk");

        if (IsXmlGroupElementName(name)) {
            name = inForce + u':' + name;
        } else if (name == u"SzavazatiJogMértéke" && inForce == u"r0109") {
            name = QStringLiteral("r0109:SzavazatiJogMértéke");
        } else if (name == u"Megnevezés" && inForce == u"r9") {
            name = QStringLiteral("r9:TevékenységiKörMegnevezés");
        } else {
            const QString qualified = LookupXmlPrefixedName(name);
            if (!qualified.isEmpty()) {
                name = qualified;
                inForce = qualified.left(qualified.indexOf(u':'));
            }
        }

        for (int i = current->GetChildCount() - 1; i >= 0; --i)
            stack.emplace_back(current->GetChild(i), inForce);
    }
}

// The sub-section loop and the section rules of the company requests, one table per group of
// sections: rows (position, severity, message) and result per filing-XML fragment, list or
// quick mode.

#include "RulesTestSupport.h"

#include "validation/CheckerPatterns.h"
#include "validation/SectionRules.h"

#include <set>

using namespace rulestest;

namespace {

class SectionRules : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        LoadLists();
    }
};

class SectionRulesWithoutLists : public RulesFixture
{
};

const QString kRuleBadDate = QStringLiteral("<vi:VáltozásIdőpontja>2020-13-45</vi:VáltozásIdőpontja>");

QString RuleAmount(const char* count, const char* value, const char* currency, const char* words)
{
    QString xml;
    auto add = [&](const char* name, const char* text) {
        if (text)
            xml += QStringLiteral("<%1>%2</%1>").arg(QString::fromUtf8(name), QString::fromUtf8(text));
    };
    add("db:Darab", count);
    add("nevertek:Névérték", value);
    add("pn:Pénznem", currency);
    add("szovegesen:Szövegesen", words);
    return xml;
}

QString RuleWrap(const char* element, const QString& inside)
{
    return QStringLiteral("<%1>%2</%1>").arg(QString::fromUtf8(element), inside);
}

QString RuleText(const char* element, const char* text)
{
    return RuleWrap(element, QString::fromUtf8(text));
}

} // namespace

TEST_F(SectionRules, TheLoopSkipsDeletedSubsectionsAndStopsInQuickMode)
{
    const QString missing = QStringLiteral("A közzététel módja hibás vagy hiányzik");
    const QString good = RuleText("ktm:KözzétételMódja", "honlap");
    auto section = [](const QString& subs) { return Section(QStringLiteral("r0810:HirdetményekKözzététele"), 58, subs); };
    RunRules(Plain<&CXmlChecker::CheckPublication>(),
             {
                 {"empty section", section({}), {}, 1},
                 {"good", section(Sub(1, good)), {}, 1},
                 {"missing", section(Sub(1, {})), {"58/1|3|" + missing}, 3},
                 {"without serial number", "<s rovat=\"58\"><x/></s>", {"58|3|" + missing}, 3},
                 // Only the exact "true" skips; text children of the section are not sub-sections.
                 {"deleted", section(Sub(1, {}, " Törölve=\"true\"") + Sub(2, {}, " Törölve=\"True\"") + Sub(3, {}, " Törölve=\"1\"")),
                  {"58/2|3|" + missing, "58/3|3|" + missing}, 3},
                 {"text between", "<s rovat=\"58\">szöveg<x sorszám=\"1\">" + good + "</x></s>", {}, 1},
                 {"warning", section(Sub(1, good + kRuleBadDate) + Sub(2, {})),
                  {"58/1|2|A változás időpontja hibás", "58/2|3|" + missing}, 3},
                 {"quick", section(Sub(1, {}) + Sub(2, {})), {}, 3, true},
                 // A warning never stops the quick loop: the second sub-section's error is found.
                 {"quick warning", section(Sub(1, good + kRuleBadDate) + Sub(2, {})), {}, 3, true},
                 {"quick only warnings", section(Sub(1, good + kRuleBadDate)), {}, 2, true},
             });

    // A null section gives 1 and no rows.
    validationtest::CStubList list;
    EXPECT_EQ(m_checker.CheckPublication(m_doc.m_tree, nullptr, QStringLiteral("x"), &list), 1);
    EXPECT_TRUE(list.rows.isEmpty());

    // The deleted flag tells whether the last child visited was skipped; the quick stop leaves
    // the following children unvisited.
    struct FlagCase
    {
        QString subs;
        bool quick;
        bool skipped;
    } flags[] = {
        {Sub(1, good) + Sub(2, good, " Törölve=\"true\""), false, true},
        {Sub(1, good, " Törölve=\"true\"") + Sub(2, good), false, false},
        {Sub(1, {}) + Sub(2, good, " Törölve=\"true\""), true, false},
        {Sub(1, {}) + Sub(2, good, " Törölve=\"true\""), false, true},
    };
    for (const FlagCase& f : flags) {
        XMLNode* node = m_doc.Load(section(f.subs));
        validationtest::CStubList rows;
        m_checker.CheckPublication(m_doc.m_tree, node, QStringLiteral("r"), f.quick ? nullptr : &rows);
        EXPECT_EQ(m_checker.m_bSkippedDeleted, f.skipped) << f.subs.toStdString();
    }

    // Warnings hidden by the option make no rows.
    CXmlChecker::SetShowWarningProvider([] { return false; });
    RunRules(Plain<&CXmlChecker::CheckPublication>(), {{"hidden warning", section(Sub(1, good + kRuleBadDate)), {}, 1}});
}

TEST_F(SectionRules, ShareBondPublicationOwnerAuthorityAndSeatSections)
{
    const QString share = RuleWrap("r0410:Részvény", RuleAmount("10", "1000", "HUF", "ezer"));
    RunRules(Plain<&CXmlChecker::CheckBearerShares>(),
             {
                 {"good", Section("r0410:BemutatóraSzólóRészvények", 54, Sub(1, share)), {}, 1},
                 {"missing share and bad date", Section("s", 54, Sub(1, kRuleBadDate)),
                  {"54/1|3|A részvény adatai nincsenek megadva", "54/1|2|A változás időpontja hibás"}, 3},
                 {"empty share", Section("s", 54, Sub(1, "<r0410:Részvény/>")),
                  {"54/1|3|A darabszám nincs megadva, vagy hibás", "54/1|3|A névérték nincs megadva, vagy hibás",
                   "54/1|3|Hibás pénznem kód", "54/1|3|Az összeg szövegesen nincs megadva, vagy hibás"},
                  3},
                 {"currency and value", Section("s", 54, Sub(1, RuleWrap("r0410:Részvény", RuleAmount("1", "0", "huf", "x")))
                                                           + Sub(2, RuleWrap("r0410:Részvény", RuleAmount("1", "1,5", "HU", "x")))
                                                           + Sub(3, RuleWrap("r0410:Részvény", RuleAmount("1", "1.5", "HU1", "x")))
                                                           + Sub(4, RuleWrap("r0410:Részvény", RuleAmount("1", "-3", "EUR", "x")))),
                  {"54/1|3|A névérték nincs megadva, vagy hibás", "54/1|3|Hibás pénznem kód",
                   "54/2|3|A névérték nincs megadva, vagy hibás", "54/2|3|Hibás pénznem kód"},
                  3},
             });
    // The registered shares read their own share element.
    RunRules(Plain<&CXmlChecker::CheckRegisteredShares>(),
             {
                 {"other share element", Section("s", 55, Sub(1, share)), {"55/1|3|A részvény adatai nincsenek megadva"}, 3},
                 {"own", Section("s", 55, Sub(1, QString(share).replace("r0410:", "r0510:"))), {}, 1},
             });
    RunRules(Plain<&CXmlChecker::CheckBonds>(),
             {
                 {"missing", Section("s", 51, Sub(1, {})), {"51/1|3|A kötvény adatai nincsenek megadva"}, 3},
                 {"amount", Section("s", 51, Sub(1, RuleWrap("kotveny:Kötvény", RuleAmount("1", "5", "HUF", nullptr)))),
                  {"51/1|3|Az összeg szövegesen nincs megadva, vagy hibás"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckEuRtPublication>(),
             {{"comma", Section("s", 73, Sub(1, {})), {"73/1|3|A közzététel módja hibás, vagy hiányzik"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckShareCountAndValue>(),
             {
                 {"missing", Section("s", 54, Sub(1, {})), {"54/1|3|A részvény adatok nincsenek megadva"}, 3},
                 {"kind", Section("s", 54, Sub(1, RuleWrap("reszveny:RészvényAdatok", RuleAmount("1", "5", "HUF", "öt")))),
                  {"54/1|3|A részvény fajtája nincs megadva, vagy hibás"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckCompanyOwner>(),
             {
                 {"good", Section("s", 55, Sub(1, PersonData())), {}, 1},
                 {"missing", Section("s", 55, Sub(1, {})), {"55/1|3|A személy adatai nincsenek megadva"}, 3},
             });
    const QString place = RuleWrap("r0218:SzolgálatiHely", RuleText("r0218:JelzőSzám", "12") + RuleText("r0218:BíróságNeve", "Fővárosi")
                                                               + GoodAddress());
    RunRules(Plain<&CXmlChecker::CheckExecutorMember>(),
             {
                 {"good", Section("s", 66, Sub(1, PersonData() + place)), {}, 1},
                 // One finding about the place of service, whatever else is missing there.
                 {"no place", Section("s", 66, Sub(1, PersonData())), {"66/1|3|A szolgálati hely adatai nincsenek megadva"}, 3},
                 {"empty place", Section("s", 66, Sub(1, "<r0218:SzolgálatiHely/>")),
                  {"66/1|3|A személy adatai nincsenek megadva", "66/1|3|Szolgálati hely: A jelzőszám nincs megadva, vagy hibás",
                   "66/1|3|Szolgálati hely: A bíróság neve nincs megadva, vagy hibás", "66/1|3|Szolgálati hely: A cím nincsen megadva"},
                  3},
                 {"address label", Section("s", 66, Sub(1, PersonData() + QString(place).replace("<tc:Hsz>1</tc:Hsz>", ""))),
                  {"66/1|3|Szolgálati hely: A házszám nincs megadva!"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckForeignRegistryAuthority>(),
             {
                 {"good", Section("s", 57, Sub(1, RuleText("nev:Név", "Handelsgericht") + ForeignAddress())), {}, 1},
                 {"empty", Section("s", 57, Sub(1, {})), {"57/1|3|A név hibás vagy nincs megadva", "57/1|3|A hatóság címe nincs megadva"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckPreviousSeat>(),
             {
                 {"good", Section("s", 68, Sub(1, ForeignAddress())), {}, 1},
                 {"empty", Section("s", 68, Sub(1, kRuleBadDate)), {"68/1|3|A cím nincsen megadva", "68/1|2|A változás időpontja hibás"}, 3},
             });
}

TEST_F(SectionRules, GeneralSections)
{
    RuleFunction name = [](CXmlChecker& c, XMLTree& t, XMLNode* s, const QString& r, ICheckListControl* l) {
        return c.CheckCompanyNameSection(t, s, r, l, QStringLiteral("cég neve"));
    };
    RunRules(name, {
                       {"good", Section("r2:Cégnév", 11, Sub(1, RuleText("nev:Név", "Minta Kft.") + kRuleBadDate)),
                        {"11/1|2|A változás időpontja hibás"}, 2},
                       {"one missing, last deleted",
                        Section("r2:Cégnév", 11, Sub(1, {}) + Sub(2, {}, " Törölve=\"true\"")), {"11/1|3|A cég neve nincs megadva"}, 3},
                   });
    EXPECT_TRUE(m_checker.m_bSkippedDeleted);
    RuleFunction address = [](CXmlChecker& c, XMLTree& t, XMLNode* s, const QString& r, ICheckListControl* l) {
        return c.CheckAddressSection(t, s, r, l, QStringLiteral("cég székhelye"));
    };
    RunRules(address, {
                          {"missing", Section("s", 14, Sub(1, {})), {"14/1|3|A cég székhelye nincs megadva"}, 3},
                          {"checked", Section("s", 14, Sub(1, QString(GoodAddress()).replace("1011", "9021"))),
                           {"14/1|3|Az irányítószám, és/vagy a helység neve hibás!"}, 3},
                      });
    RuleFunction date = [](CXmlChecker& c, XMLTree& t, XMLNode* s, const QString& r, ICheckListControl* l) {
        return c.CheckDateSection(t, s, r, l, QStringLiteral("r8:OkiratDátuma"), QStringLiteral("Az alapítás dátuma"));
    };
    RunRules(date, {
                       {"missing; no change date", Section("s", 17, Sub(1, kRuleBadDate)),
                        {"17/1|3|Az alapítás dátuma nincs megadva vagy hibás"}, 3},
                       {"good", Section("s", 17, Sub(1, RuleText("r8:OkiratDátuma", "2020-02-29"))), {}, 1},
                   });
    RunRules(Plain<&CXmlChecker::CheckCapital>(),
             {
                 {"missing", Section("s", 20, Sub(1, RuleText("pn:Pénznem", "Ft"))),
                  {"20/1|3|Az összeg nincs megadva, vagy hibás", "20/1|3|Hibás pénznem kód"}, 3},
                 {"good", Section("s", 20, Sub(1, RuleText("r11:Összeg", "3000000") + RuleText("pn:Pénznem", "HUF"))), {}, 1},
             });
    RunRules(Plain<&CXmlChecker::CheckChamberMembership>(),
             {{"empty", Section("s", 25, Sub(1, kRuleBadDate)),
               {"25/1|3|A kamara neve nincs megadva", "25/1|3|A kamara számjele nincs megadva"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckDissolutionDecision>(),
             {{"empty", Section("s", 26, Sub(1, {})), {"26/1|3|A elhatározás dátuma időpont hibás vagy nincs megadva"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckLiquidation>(),
             {{"bad end", Section("s", 27, Sub(1, RuleText("r26:VégelszámolásKezdete", "2021-01-01") + RuleText("r26:VégelszámolásVége", "tegnap"))),
               {"27/1|2|A végelszámolás vége időpont hibás"}, 2},
              {"empty", Section("s", 27, Sub(1, {})), {"27/1|3|A végelszámolás kezdete időpont hibás vagy nincs megadva"}, 3}});
    const QString delivery = RuleText("r45:ElektronikusKézbesítésiCím", "cegkapu@ceg.hu");
    RunRules(Plain<&CXmlChecker::CheckElectronicContacts>(),
             {
                 {"good", Section("s", 26, Sub(1, RuleText("r45:Honlap", "https://www.ceg.hu/a?b=1") + delivery
                                                      + RuleText("r45:Email", "a.b+c@d-e.hu"))),
                  {}, 1},
                 {"home page without scheme, empty e-mail", Section("s", 26, Sub(1, RuleText("r45:Honlap", "www.ceg.hu") + delivery + "<r45:Email/>")),
                  {"26/1|2|A 'Honlap' hibásan van megadva"}, 2},
                 {"home page with a blank", Section("s", 26, Sub(1, RuleText("r45:Honlap", "http://a b.hu") + delivery)),
                  {"26/1|2|A 'Honlap' hibásan van megadva"}, 2},
                 {"not a URI", Section("s", 26, Sub(1, RuleText("r45:Honlap", "http://[x") + delivery)),
                  {"26/1|2|A 'Honlap' hibásan van megadva"}, 2},
                 {"delivery address", Section("s", 26, Sub(1, {}) + Sub(2, RuleText("r45:ElektronikusKézbesítésiCím", "nincs")
                                                                         + RuleText("r45:Email", "x@y"))),
                  {"26/1|2|Az 'Elektronikus kézbesítési cím' nincs megadva",
                   "26/2|2|Az 'Elektronikus kézbesítési cím' hibásan van megadva", "26/2|2|Az 'A cég e-mail címe' hibásan van megadva"},
                  2},
             });
    RunRules(Plain<&CXmlChecker::CheckGroupMembership>(),
             {{"empty", Section("s", 27, Sub(1, {})), {"27/1|3|Az tagság minősége nincs megadva"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckCentralAdministration>(),
             {{"empty", Section("s", 30, Sub(1, {})), {"30/1|3|A központi ügyintézés címe nincs megadva"}, 3},
              {"good", Section("s", 30, Sub(1, GoodAddress())), {}, 1}});
    RunRules(Plain<&CXmlChecker::CheckChangeDateOnly>(),
             {{"date only", Section("s", 31, Sub(1, "<ismeretlen/>") + Sub(2, kRuleBadDate)), {"31/2|2|A változás időpontja hibás"}, 2}});
    RunRules(Plain<&CXmlChecker::CheckOwnerRightsHolder>(),
             {{"empty", Section("s", 34, Sub(1, {})), {"34/1|3|A cég neve nincs megadva", "34/1|3|A cég címe nincs megadva"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckOfficialElectronicAddress>(),
             {
                 {"forms", Section("s", 37, Sub(1, RuleText("HivatalosElektronikusElérhetőség", "12345678#cegkapu"))
                                                + Sub(2, RuleText("HivatalosElektronikusElérhetőség", "123456789#hivatalikapu"))
                                                + Sub(3, RuleText("HivatalosElektronikusElérhetőség", "12345678#hivatalikapu"))
                                                + Sub(4, {})),
                  {"37/3|3|A cég hivatalos elektronikus elérhetősége hibásan van megadva",
                   "37/4|3|A cég hivatalos elektronikus elérhetősége nincs megadva"},
                  3},
             });
    RunRules(Plain<&CXmlChecker::CheckEnterpriseType>(),
             {{"empty", Section("s", 38, Sub(1, {})), {"38/1|3|A vállalat típusa nincs megadva, vagy hibás"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckGovernanceForm>(),
             {{"empty", Section("s", 39, Sub(1, {})), {"39/1|3|A vállalat irányítási formája nincs megadva, vagy hibás"}, 3}});
}

TEST_F(SectionRules, Activities)
{
    auto activity = [](int n, const char* code, const char* name, const char* mark) {
        QString body = RuleText("teaor:TEÁOR25", code) + RuleText("r9:TevékenységiKörMegnevezés", name);
        if (mark)
            body += RuleText("r9:Főtevékenység", mark);
        return QStringLiteral("<r9:Alrovat%1 sorszám=\"%1\">%2</r9:Alrovat%1>").arg(n).arg(body);
    };
    RunRules(Plain<&CXmlChecker::CheckActivities>(),
             {
                 // Names compare without case, accented letters included.
                 {"good", Section("r9:CégTevékenységiKöre", 18, activity(1, "6201", "SZÁMÍTÓGÉPES programozás", "igen")
                                                                + activity(2, "4711", "Élelmiszer jellegű bolti vegyes kiskereskedelem", "nem")),
                  {}, 1},
                 {"marks", Section("s", 18, activity(1, "6201", "Számítógépes programozás", "nem")
                                                + activity(2, "4711", "Élelmiszer jellegű bolti vegyes kiskereskedelem", "igen")),
                  {"18/1|3|A főtevékenység nincs bejelölve", "18/2|3|A főtevékenység be van jelölve"}, 3},
                 {"codes", Section("s", 18, activity(1, "6201", "Programozás", "igen") + activity(2, "1234", "X", nullptr)
                                                + activity(3, "9999", "Egyik", nullptr) + activity(4, "' OR '1'='1", "X", nullptr)
                                                + activity(5, "6201'", "Számítógépes programozás", nullptr)),
                  {"18/1|3|Hibás TEÁOR megnevezés!", "18/2|3|Hibás TEÁOR kód!", "18/3|3|Hibás TEÁOR kód!", "18/4|3|Hibás TEÁOR kód!",
                   "18/5|3|Hibás TEÁOR kód!"},
                  3},
             });
}

TEST_F(SectionRulesWithoutLists, ActivitiesAndTypesWithoutTheirLists)
{
    Load(configtest::Pack({}));
    RunRules(Plain<&CXmlChecker::CheckActivities>(),
             {{"filled or not", Section("s", 18, "<r9:Alrovat1 sorszám=\"1\"><teaor:TEÁOR25>0000</teaor:TEÁOR25>"
                                                  "<r9:TevékenységiKörMegnevezés>bármi</r9:TevékenységiKörMegnevezés>"
                                                  "<r9:Főtevékenység>igen</r9:Főtevékenység></r9:Alrovat1>"
                                                  "<r9:Alrovat2 sorszám=\"2\"><teaor:TEÁOR25>1</teaor:TEÁOR25></r9:Alrovat2>"),
               {"18/2|3|Hiányos TEÁOR kitöltés!"}, 3}});
    m_doc.m_version = QStringLiteral("3.18.1");
    m_checker.m_pDoc = &m_doc;
    RunRules(Plain<&CXmlChecker::CheckPredecessor>(),
             {{"any type", Section("s", 24, Sub(1, RuleText("jt:JogutódlásTípus", "bármi") + RuleText("r16:JogelődElnevezése", "A")
                                                     + GoodAddress() + "<euid:NincsEUID>true</euid:NincsEUID>")),
               {}, 1}});
}

TEST_F(SectionRules, PredecessorsAndSuccessors)
{
    // Form versions from 3.16.1 on ask for the EUID or the statement that there is none.
    const QString noEuid = QStringLiteral("<euid:NincsEUID>true</euid:NincsEUID>");
    const QString named = RuleText("r16:JogelődElnevezése", "Régi Kft.") + GoodAddress() + noEuid;
    const QString foreign = RuleText("r16:JogelődElnevezése", "Alt GmbH") + ForeignAddress() + noEuid;
    const QString type = RuleText("jt:JogutódlásTípus", "beolvadás");
    m_checker.m_pDoc = &m_doc;
    m_doc.m_version = QStringLiteral("3.18.0");
    RunRules(Plain<&CXmlChecker::CheckPredecessor>(),
             {
                 {"no type before 3.18.1", Section("r16:Jogelőd", 24, Sub(1, named)), {}, 1},
                 // Only the first sub-section may not be foreign (and only when it is not deleted).
                 {"first foreign", Section("s", 24, Sub(1, foreign) + Sub(2, foreign)),
                  {"24/1|3|A jogelőd/jogutód nem lehet külföldi szervezet."}, 3},
                 {"first deleted", Section("s", 24, Sub(1, foreign, " Törölve=\"true\"") + Sub(2, foreign)), {}, 1},
                 {"items", Section("s", 24, Sub(1, RuleText("cgjsz:Cégjegyzékszám", "0199123456")
                                                    + RuleText("kny:KülföldiNyilvántartásiSzám", "1")
                                                    + RuleText("atd:ÁtalakulásDátuma", "nem dátum") + "<euid:EUID>x</euid:EUID>")),
                  {"24/1|3|A jogelőd cég cégjegyzékszáma hibás", "24/1|3|Hibás EUID azonosító",
                   "24/1|3|A cég külföldi nyilvántartási száma hibás", "24/1|3|A jogelőd cég elnevezése hibás",
                   "24/1|3|A jogelőd cég címe nincs megadva", "24/1|2|Az átalakulás dátuma hibás"},
                  3},
             });
    m_doc.m_version = QStringLiteral("3.18.1");
    RunRules(Plain<&CXmlChecker::CheckPredecessor>(),
             {
                 {"types from 3.18.1", Section("s", 24, Sub(1, named) + Sub(2, RuleText("jt:JogutódlásTípus", "ismeretlen") + named)
                                                            + Sub(3, type + named) + Sub(4, RuleText("jt:JogutódlásTípus", "' OR ''='") + named)),
                  {"24/1|3|A jogutódlás típus nincs megadva!", "24/2|3|A jogutódlás típus megnevezés hibás!",
                   "24/4|3|A jogutódlás típus megnevezés hibás!"},
                  3},
             });
    RunRules(Plain<&CXmlChecker::CheckSuccessor>(),
             {
                 // No registry-number or EUID check for a successor.
                 {"successor", Section("r22:Jogutód", 25, Sub(1, type + RuleText("cgjsz:Cégjegyzékszám", "1")
                                                                + RuleText("kny:KülföldiNyilvántartóHatóságNeve", "HG")
                                                                + RuleText("atd:ÁtalakulásDátuma", "x"))),
                  {"25/1|3|A cég külföldi nyilvántartási száma/nyilvántartó hatóság hibás",
                   "25/1|3|A jogutód elnevezése hibás vagy nincs megadva", "25/1|3|A jogutód cég címe nincs megadva",
                   "25/1|2|Az átalakulás dátuma időpont hibás"},
                  3},
                 {"good", Section("s", 25, Sub(1, type + RuleText("r22:JogutódElnevezése", "Új Kft.") + GoodAddress())), {}, 1},
             });
}

TEST_F(SectionRules, MergingPredecessorAndSuccessorCountTheOtherSection)
{
    const QString merging = RuleText("tjt:TőkeegyesítőJogutódlásTípus", "egyesülés") + RuleText("te:TársaságElnevezése", "Régi Zrt.")
        + GoodAddress();
    auto run = [&](const QString& request, const char* sectionPath, bool predecessor, const QStringList& expected, int result) {
        SCOPED_TRACE(request.toStdString());
        XMLNode* root = m_doc.Load("<urlap>" + request + "</urlap>");
        XMLNode* section = nullptr;
        m_doc.m_tree.FindNode(root, section, QString::fromUtf8(sectionPath));
        validationtest::CStubList list;
        const int got = predecessor
            ? m_checker.CheckMergingPredecessor(m_doc.m_tree, section, QStringLiteral("r63"), &list, root)
            : m_checker.CheckMergingSuccessor(m_doc.m_tree, section, QStringLiteral("r64"), &list, root);
        QStringList rows;
        for (const CCheckListRow& row : list.rows)
            rows << QStringLiteral("%1|%2|%3").arg(row.position).arg(row.image).arg(row.message);
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(got, result);
    };
    const QString conflict = QStringLiteral("A tőkeegyesítő jogelőd és a jogelőd egyszerre nem lehet kitöltve!");
    const QString predecessors = Section("r16:Jogelőd", 24, Sub(1, {}) + Sub(2, {}, " Törölve=\"true\""));
    const QString merged = Section("r63:TőkeegyesítőJogelőd", 36, Sub(1, merging) + Sub(2, merging, " Törölve=\"true\"")
                                                                       + Sub(3, merging));
    run("<ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok>" + predecessors + merged + "</ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>",
        "ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r63:TőkeegyesítőJogelőd", true,
        {"36/1|3|" + conflict, "36/3|3|" + conflict}, 3);
    // Only deleted predecessors: no conflict.
    run("<ck:CégbejegyzésiKérelem><ck:ÁltalánosAdatok>" + Section("r16:Jogelőd", 24, Sub(1, {}, " Törölve=\"true\"")) + merged
            + "</ck:ÁltalánosAdatok></ck:CégbejegyzésiKérelem>",
        "ck:CégbejegyzésiKérelem/ck:ÁltalánosAdatok/r63:TőkeegyesítőJogelőd", true, {}, 1);
    // The change-registration path is looked at first.
    run("<vk:VáltozásbejegyzésiKérelem><vk:ÁltalánosAdatok>" + Section("r22:Jogutód", 25, Sub(1, {}))
            + Section("r64:TőkeegyesítőJogutód", 39,
                      Sub(1, RuleText("tjt:TőkeegyesítőJogutódlásTípus", "más") + RuleText("cgjsz:Cégjegyzékszám", "x")
                                 + "<euid:EUID>HUOCCSZ.01-09-123456</euid:EUID>" + RuleText("kny:KülföldiNyilvántartásiSzám", "1")
                                 + RuleText("atd:ÁtalakulásDátuma", "x")))
            + "</vk:ÁltalánosAdatok></vk:VáltozásbejegyzésiKérelem>",
        "vk:VáltozásbejegyzésiKérelem/vk:ÁltalánosAdatok/r64:TőkeegyesítőJogutód", false,
        {"39/1|3|A tőkeegyesítő jogutódlás és a Jogutód egyszerre nem lehet kitöltve!",
         "39/1|3|A tőkeegyesítő jogutódlás típus megnevezés hibás!", "39/1|3|A jogutód cég cégjegyzékszáma hibás",
         "39/1|3|A cég külföldi nyilvántartási száma/nyilvántartó hatóság hibás",
         "39/1|3|A jogutód elnevezése hibás vagy nincs megadva", "39/1|3|A jogutód cég címe nincs megadva",
         "39/1|2|Az átalakulás dátuma időpont hibás"},
        3);
    // No entry node: the other section counts 0; a missing type is an error.
    XMLNode* section = m_doc.Load(Section("r63:TőkeegyesítőJogelőd", 36, Sub(1, RuleText("te:TársaságElnevezése", "A") + GoodAddress())));
    validationtest::CStubList list;
    EXPECT_EQ(m_checker.CheckMergingPredecessor(m_doc.m_tree, section, QStringLiteral("r63"), &list, nullptr), 3);
    ASSERT_EQ(list.rows.size(), 1);
    EXPECT_EQ(list.rows.at(0).message, QStringLiteral("A tőkeegyesítő jogutódlás típus nincs megadva!"));
}

TEST_F(SectionRules, OfficerAndRepresentativeSections)
{
    const QString person = NaturalPerson();
    const QString office = QStringLiteral("<tisztseg:Tisztség><tisztseg:Tisztség>elnök</tisztseg:Tisztség>"
                                          "<tisztseg:VezetőTisztségviselő>01</tisztseg:VezetőTisztségviselő></tisztseg:Tisztség>");
    RunRules(Plain<&CXmlChecker::CheckRepresentatives>(),
             {
                 {"good", Section("r13:KépviseletreJogosultak", 21,
                                  Sub(1, RuleText("r13:KépviseletMódja", "önálló") + person
                                             + "<tisztseg:Tisztség><tisztseg:VezetőTisztségviselő>01</tisztseg:VezetőTisztségviselő></tisztseg:Tisztség>")),
                  {}, 1},
                 {"free text beside a function", Section("s", 21, Sub(1, RuleText("r13:KépviseletMódja", "önálló") + person + office)),
                  {"21/1|3|Tisztség: A tisztség szöveges megadása mellett más elem nem jelölhető be",
                   "21/1|3|Képviseletre jogosult: A szöveges tisztség mezőt csak törlésnél lehet kitölteni"},
                  3},
                 {"a company", Section("s", 21, Sub(1, CompanyReference(CompanyId({}, "1")))),
                  {"21/1|3|A képviselet módja nincs megadva", "21/1|3|A tisztség nincs megadva",
                   "21/1|3|Képviseletre jogosult: A személy adatai nincsenek megadva", "21/1|2|A cég cégjegyzékszáma hibás"},
                  3},
             });
    RunRules(Plain<&CXmlChecker::CheckAuditors>(),
             {{"firm without identifier", Section("r14:Könyvvizsgálók", 22, Sub(1, "<cm:Cégmutató/>")),
               {"22/1|3|r14:Könyvvizsgáló: A személy adatai nincsenek megadva", "22/1|3|r14:Könyvvizsgáló: A cég adatai nincsenek megadva"},
               3}});
    RunRules(Plain<&CXmlChecker::CheckSupervisoryBoard>(),
             {{"relation dates", Section("s", 23, Sub(1, person + "<jv:Jogviszony><jv:Kezdete>2020-02-30</jv:Kezdete></jv:Jogviszony>")
                                                      + Sub(2, person + "<jv:Jogviszony><jv:Kezdete>2020-01-01</jv:Kezdete><jv:Vége>x</jv:Vége></jv:Jogviszony>")),
               {"23/1|2|A jogviszony kezdőidőpontja hibás", "23/2|2|A jogviszony végidőpontja hibás"}, 2}});
    RunRules(Plain<&CXmlChecker::CheckControlCommittee>(),
             {{"label", Section("s", 60, Sub(1, {})), {"60/1|3|Bizottsági tag: A személy adatai nincsenek megadva"}, 3}});
    const QString both = Section("s", 58, Sub(1, person + CompanyReference()));
    for (const char* form : {"12", "17", "13", ""}) {
        const bool allowed = QByteArray(form) == "12" || QByteArray(form) == "17";
        RuleFunction rule = [form](CXmlChecker& c, XMLTree& t, XMLNode* s, const QString& r, ICheckListControl* l) {
            return c.CheckForeignRepresentatives(t, s, r, l, QString::fromUtf8(form));
        };
        RunRules(rule, {{QStringLiteral("form %1").arg(form), both,
                         allowed ? QStringList() : QStringList{"58/1|3|Tagként nem adható meg egyidejüleg személy és cég"},
                         allowed ? 1 : 3}});
    }
    const QString certificate = QStringLiteral("<szat:AláíróTanúsítvány>-----BEGIN CERTIFICATE-----\nA B\n-----END CERTIFICATE-----"
                                               "</szat:AláíróTanúsítvány>");
    RunRules(Plain<&CXmlChecker::CheckNotaryMembers>(),
             {
                 {"no person", Section("r0121:KözjegyzőiIrodaTagjai", 77, Sub(1, {})),
                  {"77/1|3|A személy adatai nincsenek megadva", "77/1|3|A tag adatai nincsenek megadva"}, 3},
                 // The certificate finding does not fail the officer check.
                 {"certificate only", Section("s", 77, Sub(1, NaturalPerson(PersonData() + certificate))),
                  {"77/1|3|Az aláíró tanusítvány nem használható karaktert tartalmaz"}, 3},
                 {"voting right", Section("s", 77, Sub(1, person + RuleWrap("r0121:KözjegyzőTagokAdatai", GoodAddress()))
                                                       + Sub(2, person + RuleWrap("r0121:KözjegyzőTagokAdatai",
                                                                                  RuleText("r0121:SzavazatiJogTerjedelme", "0")))
                                                       + Sub(3, person + RuleWrap("r0121:KözjegyzőTagokAdatai",
                                                                                  RuleText("r0121:SzavazatiJogTerjedelme", "50")
                                                                                      + QString(GoodAddress()).replace("<tc:Hsz>1</tc:Hsz>", "")))),
                  {"77/2|2|Közjegyző tag: A szavazati jog terjedelme hiányzik, vagy hibás", "77/2|3|Közjegyző tag: A cím nincsen megadva",
                   "77/3|3|Közjegyző tag: A házszám nincs megadva!"},
                  3},
             });
}

TEST_F(SectionRules, MemberPledgeAndCompanySections)
{
    const QString person = NaturalPerson();
    RunRules(Plain<&CXmlChecker::CheckMembers>(),
             {
                 {"person and company member", Section("r0109:KftTagokAdatai", 45, Sub(1, person) + Sub(2, CompanyReference())), {}, 1},
                 // Neither: the finding, and the dates are still checked.
                 {"neither", Section("s", 45, Sub(1, "<jv:Jogviszony><jv:Vége>x</jv:Vége></jv:Jogviszony>" + kRuleBadDate)),
                  {"45/1|3|Nincs megadva tagként személy vagy cég", "45/1|2|A jogviszony végidőpontja hibás",
                   "45/1|2|A változás időpontja hibás"},
                  3},
             });
    const QString dates = QStringLiteral("<ci:CsatlakozásIdőpontja>x</ci:CsatlakozásIdőpontja>"
                                         "<jv:Jogviszony><jv:Kezdete>x</jv:Kezdete></jv:Jogviszony>");
    RunRules(Plain<&CXmlChecker::CheckUnionMembers>(),
             {{"joining and relation", Section("s", 43, Sub(1, person + dates)),
               {"43/1|2|A csatlakozás időpontja hibás", "43/1|2|A jogviszony kezdőidőpontja hibás"}, 2}});
    RunRules(Plain<&CXmlChecker::CheckJointVentureMembers>(),
             {{"joining only", Section("s", 44, Sub(1, person + dates)), {"44/1|2|A csatlakozás időpontja hibás"}, 2}});
    RunRules(Plain<&CXmlChecker::CheckShareholders>(),
             {{"no dates", Section("s", 49, Sub(1, person + dates)), {}, 1}});
    auto pledge = [](const char* prefix, const QString& pledgor, const QString& pledgee) {
        QString xml;
        if (!pledgor.isNull())
            xml += QStringLiteral("<%1Zálogkötelezett>%2</%1Zálogkötelezett>").arg(QString::fromUtf8(prefix), pledgor);
        if (!pledgee.isNull())
            xml += QStringLiteral("<%1Zálogjogosult>%2</%1Zálogjogosult>").arg(QString::fromUtf8(prefix), pledgee);
        return xml;
    };
    const QString mark = QStringLiteral("<r0209:ZálogjogosultVagyBizományos>zálogjogosult</r0209:ZálogjogosultVagyBizományos>");
    RunRules(Plain<&CXmlChecker::CheckMortgages>(),
             {
                 {"good", Section("r0209:ÜzletrészenJelzálog", 46, Sub(1, pledge("r0209:", person, mark + CompanyReference()))), {}, 1},
                 {"missing", Section("s", 46, Sub(1, {})),
                  {"46/1|3|A zálogkötelezett adatai nincsenek megadva", "46/1|3|A zálogjogosult adatai nincsenek megadva"}, 3},
                 {"no mark, labels", Section("s", 46, Sub(1, pledge("r0209:", person + CompanyReference(), CompanyReference(CompanyId({}, "x"))))),
                  {"46/1|3|Zálogkötelezett: Tagként nem adható meg egyidejüleg személy és cég",
                   "46/1|3|Zálogjogosult: Nincs bejelölve a zálogjogosult/zálogjogosulti bizományos",
                   "46/1|2|Zálogjogosult: A cég cégjegyzékszáma hibás"},
                  3},
                 {"other prefix", Section("s", 46, Sub(1, pledge("r0409:", person, mark + person))),
                  {"46/1|3|A zálogkötelezett adatai nincsenek megadva", "46/1|3|A zálogjogosult adatai nincsenek megadva"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckSubMortgages>(),
             {{"own prefix", Section("s", 47, Sub(1, pledge("r0409:", person, person))),
               {"47/1|3|Zálogjogosult: Nincs bejelölve a zálogjogosult/zálogjogosulti bizományos"}, 3}});
    const QString abroad = CompanyReference(CompanyId("<orszag:Ország>AT</orszag:Ország><ca:KülföldiAdószám>ATU1</ca:KülföldiAdószám>"));
    RunRules(Plain<&CXmlChecker::CheckGroupCompanies>(),
             {
                 {"good", Section("r47:VállalatcsoportCégei", 28, Sub(1, CompanyReference())), {}, 1},
                 {"no identifier", Section("s", 28, Sub(1, "<cm:Cégmutató/>")),
                  {"28/1|3|A cég adatai nincsenek megadva", "28/1|3|A cég adatai nincsenek megadva"}, 3},
                 {"no reference", Section("s", 28, Sub(1, {})), {"28/1|3|A cég adatai nincsenek megadva"}, 3},
                 {"abroad without agent", Section("s", 28, Sub(1, abroad)),
                  {"28/1|3|Külföldi cím esetén meg kell adni kézbesítési megbízottat", "28/1|3|A cég adatai nincsenek megadva"}, 3},
             });
    RunRules(Plain<&CXmlChecker::CheckConsolidatedCompanies>(),
             {{"no reference", Section("s", 32, Sub(1, {})), {"32/1|3|A cég adatai nincsenek megadva vagy hibásak"}, 3}});
    RunRules(Plain<&CXmlChecker::CheckForeignCompany>(),
             {
                 {"abroad allowed", Section("r0112:KülföldiVállalkozásAdatai", 56, Sub(1, abroad)), {}, 1},
                 {"no reference", Section("s", 56, Sub(1, {})), {"56/1|3|A cég adatai nincsenek megadva"}, 3},
             });
}

TEST_F(SectionRules, TheTableMapsEverySectionToItsRule)
{
    std::set<QString> names;
    std::set<int> ck;
    std::set<int> vk;
    for (const CSectionRule& entry : SectionRuleTable()) {
        const QString name = QString::fromUtf16(entry.element);
        EXPECT_TRUE(names.insert(name).second) << name.toStdString();
        if (entry.ckCode >= 0) {
            EXPECT_TRUE(ck.insert(entry.ckCode).second) << entry.ckCode;
        }
        if (entry.vkCode >= 0) {
            EXPECT_TRUE(vk.insert(entry.vkCode).second) << entry.vkCode;
        }
        EXPECT_EQ(FindSectionRule(name), &entry);
        EXPECT_TRUE(entry.rule);
    }
    // Every general and form-dependent code of the company-registration request but the
    // company form (10, checked by the dispatcher) has its rule.
    for (int code = 11; code <= 81; ++code) {
        EXPECT_TRUE(ck.count(code)) << code;
    }
    EXPECT_FALSE(FindSectionRule(u"r1:Cégforma"));
    EXPECT_FALSE(FindSectionRule(u"r2:cégnév"));

    struct Mapping
    {
        const char16_t* element;
        int ck;
        int vk;
    } mappings[] = {
        {u"r2:Cégnév", 11, 11},           {u"r10:MűködésBefejezése", 19, 18}, {u"r9:CégTevékenységiKöre", 18, -1},
        {u"r22:Jogutód", -1, 25},         {u"r0409:ÜzletrészenAlzálog", 47, 51}, {u"r0309:KftKözösTulajdonúÜzletrészTulajdonosai", 48, 50},
        {u"r0123:EuSzövSzékhelyÁthelyezés", 80, -1}, {u"r0223:EuSzövÜgyvezetésTípusa", 81, 83},
    };
    for (const Mapping& m : mappings) {
        const CSectionRule* entry = FindSectionRule(m.element);
        ASSERT_TRUE(entry) << QString::fromUtf16(m.element).toStdString();
        EXPECT_EQ(entry->ckCode, m.ck);
        EXPECT_EQ(entry->vkCode, m.vk);
        if (m.ck >= 0) {
            EXPECT_EQ(FindCkSectionRule(m.ck), entry);
        }
        if (m.vk >= 0) {
            EXPECT_EQ(FindVkSectionRule(m.vk), entry);
        }
    }

    // Through the table: the labels and items the dispatchers pass, the company form, the node.
    struct Through
    {
        const char16_t* element;
        QString subsection;
        QString companyForm;
        QStringList rows;
    } throughs[] = {
        {u"r10:MűködésBefejezése", Sub(1, {}), {}, {"19/1|3|A megsz\u00FBnés dátuma nincs megadva vagy hibás"}},
        {u"r8:AlapítóOkiratKelte", Sub(1, {}), {}, {"19/1|3|Az alapítás dátuma nincs megadva vagy hibás"}},
        {u"r3:CégRövidNeve", Sub(1, {}), {}, {"19/1|3|A cég rövid neve nincs megadva"}},
        {u"r4:CégIdegenNeve", Sub(1, {}), {}, {"19/1|3|A cég idegen neve nincs megadva"}},
        {u"r6:CégTelephelye", Sub(1, {}), {}, {"19/1|3|A telephely címe nincs megadva"}},
        {u"r7:CégFióktelepe", Sub(1, {}), {}, {"19/1|3|A fióktelep címe nincs megadva"}},
        {u"r0317:KülföldiVállalkozásFióktelepénekVezetőTisztségviselői", Sub(1, NaturalPerson() + CompanyReference()), "17", {}},
        {u"r0312:KülföldiVállalkozásKépviselője", Sub(1, NaturalPerson() + CompanyReference()), "1",
         {"19/1|3|Tagként nem adható meg egyidejüleg személy és cég"}},
        {u"r0417:KülföldiVállalkozásFióktelepSportfióktelepMegjelölés", Sub(1, {}), {}, {}},
        {u"r48:KözhasznúságiFokozat", Sub(1, "<bármi/>"), {}, {}},
    };
    for (const Through& t : throughs) {
        const QString name = QString::fromUtf16(t.element);
        SCOPED_TRACE(name.toStdString());
        XMLNode* section = m_doc.Load(Section(name, 19, t.subsection));
        validationtest::CStubList list;
        CSectionRuleArgs args{m_doc.m_tree, section, name, &list, nullptr, t.companyForm};
        const int result = FindSectionRule(name)->rule(m_checker, args);
        QStringList rows;
        for (const CCheckListRow& row : list.rows)
            rows << QStringLiteral("%1|%2|%3").arg(row.position).arg(row.image).arg(row.message);
        EXPECT_EQ(rows, t.rows);
        EXPECT_EQ(result, t.rows.isEmpty() ? 1 : 3);
    }
}

TEST_F(SectionRules, StoredPatterns)
{
    struct PatternCase
    {
        const char16_t* pattern;
        QString text;
        bool matches;
    } cases[] = {
        {checker_patterns::kRegistryNumber, "0109123456", true},
        {checker_patterns::kRegistryNumber, "2023000001", true},
        {checker_patterns::kRegistryNumber, "2124000001", false},
        {checker_patterns::kRegistryNumber, "01-09-123456", false},
        {checker_patterns::kRegistryNumber, "01091234567", false},
        {checker_patterns::kEuid, "HUOCCSZ.01-09-123456", true},
        {checker_patterns::kEuid, "HU OCCSZ.01-09-123456", false},
        {checker_patterns::kEmail, "a.b+c@d-e.hu", true},
        {checker_patterns::kEmail, "x@y_z.hu", false},
        {checker_patterns::kEmail, "\"x\"!#&'*+./?$%=_{|}^~§-@pelda.hu", true},
        {checker_patterns::kEmail, "a@b", false},
        {checker_patterns::kEmail, "a b@c.hu", false},
        {checker_patterns::kHomePage, "http://x", true},
        {checker_patterns::kHomePage, "https://", false},
        {checker_patterns::kHomePage, "ftp://x", false},
        {checker_patterns::kOfficialAddress, "12345678#cegkapu", true},
        {checker_patterns::kOfficialAddress, "123456789#hivatalikapu", true},
        {checker_patterns::kOfficialAddress, "123456789#cegkapu", false},
        {checker_patterns::kCertificate, "-----BEGIN CERTIFICATE-----\r\nMIIB+/=\r\n-----END CERTIFICATE-----", true},
        {checker_patterns::kCertificate, "-----BEGIN CERTIFICATE-----MIIB-----END CERTIFICATE-----", true},
        {checker_patterns::kCertificate, "-----BEGIN CERTIFICATE-----\nMI IB\n-----END CERTIFICATE-----", false},
        {checker_patterns::kCertificate, "-----BEGIN CERTIFICATE-----\nMI\tIB\n-----END CERTIFICATE-----", false},
        {checker_patterns::kCertificate, "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n", false},
        {checker_patterns::kCertificate, "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----", false},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(RegexFullMatch(QString::fromUtf16(c.pattern), c.text), c.matches)
            << QString::fromUtf16(c.pattern).toStdString() << " / " << c.text.toStdString();
    // The e-mail pattern holds one straight double quote, each pattern one backslash per escape.
    EXPECT_EQ(QString::fromUtf16(checker_patterns::kEmail).count(u'"'), 1);
    EXPECT_EQ(QString::fromUtf16(checker_patterns::kRegistryNumber), QStringLiteral("(0[1-9]|1\\d|20)([0-1]\\d|2[0-3])(\\d{6})"));
}

TEST_F(SectionRules, OddInputNeverBreaksARule)
{
    // Every rule of the table on a null section, an empty section and odd sub-sections (empty
    // elements, unknown children, odd deleted values, a huge text, deep nesting, text only).
    QString deep;
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("<d>");
    deep += QStringLiteral("x");
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("</d>");
    const QString huge(200000, u'é');
    const QString odd = Sub(1, {}) + Sub(2, {}, " Törölve=\"\"") + Sub(3, "<nev:Név/><tc:TagoltCím/><cm:Cégmutató><ca:CégAzonosító/></cm:Cégmutató>"
                                                                             "<tsz:TermészetesSzemély><szat:KiskorúKépviselője>x<y/></szat:KiskorúKépviselője></tsz:TermészetesSzemély>")
        + Sub(4, "<ismeretlen>" + huge + "</ismeretlen><nev:Név>" + huge + "</nev:Név><r45:Honlap>http://" + huge + "</r45:Honlap>"
                     "<teaor:TEÁOR25>" + huge + "</teaor:TEÁOR25><pn:Pénznem>" + huge + "</pn:Pénznem>")
        + Sub(5, deep) + QStringLiteral("<x>csak szöveg</x>");
    XMLNode* section = m_doc.Load(Section(QStringLiteral("s"), 1, odd));
    ASSERT_TRUE(section);
    for (const CSectionRule& entry : SectionRuleTable()) {
        SCOPED_TRACE(QString::fromUtf16(entry.element).toStdString());
        validationtest::CStubList list;
        CSectionRuleArgs none{m_doc.m_tree, nullptr, QStringLiteral("s"), &list, nullptr, {}};
        EXPECT_EQ(entry.rule(m_checker, none), 1);
        CSectionRuleArgs args{m_doc.m_tree, section, QStringLiteral("s"), &list, section, QStringLiteral("12")};
        const int result = entry.rule(m_checker, args);
        EXPECT_GE(result, 1);
        EXPECT_LE(result, 3);
        CSectionRuleArgs quick{m_doc.m_tree, section, QStringLiteral("s"), nullptr, nullptr, {}};
        EXPECT_EQ(entry.rule(m_checker, quick) == 3, result == 3);
    }
}

TEST_F(SectionRules, PickListsInAScopeAnswerAsTheDatabaseDoes)
{
    // A list whose second column compares exactly, with a duplicate and a row without its
    // second value.
    CConfig::ParseListDefinition(*m_config,
                                 configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Kód,Név\n#IgnoreCase=1,0\n"
                                                                  "AB|Ábc\nAB|Ábc\nCD|Def\nEF\nX'Y|q\n")),
                                 QStringLiteral("proba.lst"), 77);
    const QList<QStringList> lookups = {
        {"HU"}, {"hu"}, {"Hu"}, {"XX"}, {""}, {"' OR '1'='1"},
        {"1011", "Budapest"}, {"1011", "budapest"}, {"1011", "BUDAPEST"}, {"9021", "Győr"}, {"9021", "GYŐR"},
        {"utca"}, {"UTCA"}, {"Tér"}, {"TÉR"},
    };
    const QList<QStringList> ownLookups = {
        {"AB"}, {"ab"}, {"AB", "Ábc"}, {"ab", "Ábc"}, {"AB", "ábc"}, {"AB", "ÁBC"}, {"EF"}, {"EF", ""}, {"X'Y", "q"}, {"CD", "def"},
        {"a", "b", "c"},
    };
    auto ask = [&](int list, const QStringList& values) { return m_checker.CountListRows(list, values); };
    QList<int> direct;
    for (const QStringList& v : lookups)
        direct << ask(v.size() == 1 && v.at(0).size() <= 2 && v.at(0) != "" ? 34 : (v.size() == 2 ? 35 : 31), v);
    for (const QStringList& v : ownLookups)
        direct << ask(77, v);
    EXPECT_EQ(direct.mid(0, 6), (QList<int>{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(direct.mid(lookups.size()), (QList<int>{2, 2, 2, 2, 0, 0, 1, 0, 1, 0, -1}));
    {
        CXmlChecker::CListScope scope(m_checker);
        QList<int> cached;
        for (int round = 0; round < 2; ++round) {
            cached.clear();
            for (const QStringList& v : lookups)
                cached << ask(v.size() == 1 && v.at(0).size() <= 2 && v.at(0) != "" ? 34 : (v.size() == 2 ? 35 : 31), v);
            for (const QStringList& v : ownLookups)
                cached << ask(77, v);
            EXPECT_EQ(cached, direct) << round;
        }
        EXPECT_EQ(ask(99, {"x"}), -1);
    }
}

TEST(CheckerPatterns, TheOtherRequestsPatternsCompileAndMatch)
{
    struct PatternCase
    {
        const char16_t* pattern;
        QString match;
        QString nonMatch;
    } cases[] = {
        {checker_patterns::kNameReservation, "0100123456", "0109123456"},
        {checker_patterns::kCgtEmail, "a_b.c@d-e.hu", "a@b.hungary"},
        {checker_patterns::kCgtStatement, QString::fromUtf16(u"Alulírott \u201EKft.\u201D – (1/2) 50% §3\r\n\tÁÉŐŰ äÄß"), "a\u00F4b"},
        {checker_patterns::kCgtStatement, QString(), "a\u2014b"},
        {checker_patterns::kCaseNumber, "K12345/Ü/12345/2024", "12345/U/12345/2024"},
        {checker_patterns::kCaseNumber, QString(), "12345/Ü/12345/1999"},
        {checker_patterns::kPersonCode, "SZA/001", "SZA/01"},
        {checker_patterns::kRepresentedCode, "SZA/001 Kiss", "SZB/001"},
        {checker_patterns::kRepresentedCode, QString(), "x"},
        {checker_patterns::kClaimObligedCode, "egyetemleges", "egyetemlegesen"},
        {checker_patterns::kCostObligedCode, "SZA/123x", "SZA/12"},
        {checker_patterns::kClaimPartCode, "FKA/001", "FKA/0001"},
        {checker_patterns::kEvidenceClaimPart, "FKA/999", "KMT/999"},
        {checker_patterns::kInterestPartCode, "KMT/010", "KMT/10"},
        {checker_patterns::kInterestClaimPart, QString::fromUtf16(u"teljes követelés"), "FKA/1"},
        {checker_patterns::kIban, "HU42117730161111101800000000", "H42"},
        {checker_patterns::kClaimCurrency, "EUR", "EURO"},
        {checker_patterns::kClaimCurrency, QString(), "eur"},
        {checker_patterns::kCostCurrency, "HUF", "HU"},
        {checker_patterns::kAmount, "1500.5", "1500.555"},
        {checker_patterns::kAmount, QString(), "1,5"},
        {checker_patterns::kCostAmount, "12", ".5"},
        {checker_patterns::kPhone, "+36 (1) 123-4567", "+36 1 123 4567 mellék: #12"},
        {checker_patterns::kPartyEmail, "kiss.anna@pelda.hu-", "kiss@pelda"},
        {checker_patterns::kPartyEmail, "-", "--"},
        {checker_patterns::kBailiffDelivery,
         QString::fromUtf16(u"A fizetési meghagyás végrehajtói kézbesítését kérem;  A kötelezett külföldi állampolgár;"
                            u" A kötelezett írástudatlan;"),
         QString::fromUtf16(u"A fizetési meghagyás végrehajtói kézbesítését kérem; A kötelezett írástudatlan; A kötelezett "
                            u"külföldi állampolgár;")},
        {checker_patterns::kBailiffDelivery, QString(), "x"},
    };
    for (const PatternCase& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(pattern.toStdString());
        // The whole-text match never accepts an empty text (the rules test emptiness first).
        if (!c.match.isNull()) {
            EXPECT_TRUE(RegexFullMatch(pattern, c.match)) << c.match.toStdString();
        }
        EXPECT_FALSE(RegexFullMatch(pattern, QStringLiteral("")));
        EXPECT_FALSE(RegexFullMatch(pattern, c.nonMatch)) << c.nonMatch.toStdString();
    }
    // One straight double quote in the statement's class, the typographic quotes and the en dash.
    const QString statement = QString::fromUtf16(checker_patterns::kCgtStatement);
    EXPECT_EQ(statement.count(u'"'), 1);
    EXPECT_TRUE(statement.contains(u'\u201E') && statement.contains(u'\u201D') && statement.contains(QStringLiteral("\\\u2013")));
}

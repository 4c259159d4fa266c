/*
 * Translates between the numeric values of the control enums, their fixed names and their
 * Hungarian captions. The public XxxToName and NameToXxx functions come in pairs, and each pair
 * forwards to one function-local static table, so both directions read the same entries. Names
 * live in a map keyed by name: looking up a name is a map search, while looking up a value scans
 * the entries. Most captions are positional lists kept apart from the name tables, so the order of
 * a list must follow the values of its table. The Edit subtypes instead take name and caption from
 * one shared row array, where the row index is the value.
 */
#include "controls/EnumNameTable.h"

#include "controls/VyxCtrl.h"

#include <array>

// Entries go in with emplace, so when a name is listed twice the first value stays and the later
// one is silently dropped.
EnumNameTable::EnumNameTable(std::initializer_list<std::pair<const char16_t*, int>> entries)
{
    for (const auto& e : entries)
        m_map.emplace(QString::fromUtf16(e.first), e.second);
}

// The returned reference points at a key inside the map or at the shared empty string, so it stays
// valid as long as the table does. The tables below are static, which lets the callers keep the
// reference without copying.
const QString& EnumNameTable::ValueToName(int value) const
{
    const QString* found = nullptr;
    for (const auto& [name, v] : m_map) {
        if (v != value)
            continue;
        // A second hit ends the scan at once: if two names both had the value 3, neither would be
        // returned, because the map order says nothing about which one is meant.
        if (found)
            return EmptyEnumName(); // not unique
        found = &name;
    }
    return found ? *found : EmptyEnumName();
}

bool EnumNameTable::NameToValue(const QString& name, int& value) const
{
    // QString's operator< compares the UTF-16 units ordinally and case-sensitively.
    const auto it = m_map.find(name);
    // The match is exact, so "edit" does not find "Edit". On a miss the caller's variable keeps
    // whatever it held, which allows a default to be set before the call.
    if (it == m_map.end())
        return false;
    value = it->second;
    return true;
}

const QString& EmptyEnumName()
{
    // It has to be a static object because a reference to it is handed out; a temporary would be
    // gone by the time the caller reads it.
    static const QString empty;
    return empty;
}

namespace {

// Each table is built on its first use (function-local statics) and lives until exit.
const EnumNameTable& EnumTypeTable()
{
    // The values are the control type constants themselves rather than literals, so this table
    // follows them if they are renumbered.
    static const EnumNameTable table{
        {u"Edit", kVyxEdit},       {u"MultiEdit", kVyxMultiEdit}, {u"Static", kVyxStatic},
        {u"Combo", kVyxCombo},     {u"Check", kVyxCheck},         {u"Radio", kVyxRadio},
        {u"Date", kVyxDate},       {u"Group", kVyxGroup},         {u"Picture", kVyxPicture},
        {u"Dialog", kVyxDialog},
    };
    return table;
}

const EnumNameTable& EnumTabnumPosTable()
{
    // These numbers are also positions in the list of TabnumPosCaption: 2 is "UpperRight" here and
    // the third caption, "Jobb-Felső", there. A new value needs an entry in both places.
    static const EnumNameTable table{
        {u"UpperLeft", 0}, {u"BottomLeft", 1}, {u"UpperRight", 2}, {u"BottomRight", 3}};
    return table;
}

const EnumNameTable& EnumXmlTagTypeTable()
{
    static const EnumNameTable table{
        {u"Head", 0},    {u"SingleHead", 1}, {u"HeadSequence", 2}, {u"Normal", 3},
        {u"Attributum", 4}, {u"Postfix", 5}, {u"InvalidTag", 6},   {u"Choice", 7},
        {u"Sequence", 8}, {u"CheckGroup", 9},
    };
    return table;
}

const EnumNameTable& EnumXmlTagBreakTable()
{
    static const EnumNameTable table{{u"AtAllTagEmpty", 0}, {u"AtFirstTagEmpty", 1}};
    return table;
}

const EnumNameTable& EnumRequiredTable()
{
    static const EnumNameTable table{{u"NonRequired", 0},
                                     {u"Required", 1},
                                     {u"ConditionalRequired", 2},
                                     {u"RequiredIsNotEmpty", 3}};
    return table;
}

const EnumNameTable& EnumPicturePosTable()
{
    static const EnumNameTable table{{u"None", 0},   {u"LeftOf", 1},   {u"RightOf", 2},
                                     {u"LeftIn", 3}, {u"CenterIn", 4}, {u"RightIn", 5}};
    return table;
}

const EnumNameTable& EnumDialogSubTypeTable()
{
    static const EnumNameTable table{{u"Address", 0}};
    return table;
}

// The 58 Edit SubTypes: name and designer caption, by value.
struct EnumEditSubTypeRow
{
    const char16_t* name;
    const char16_t* caption;
};

// The position of a row is its subtype value, so "ZipCode" is 2 and a row inserted in the middle
// would renumber the ones after it. New rows belong at the end, with the array size raised to
// match: too many rows do not compile, while too few leave null pointers in the last ones.
constexpr std::array<EnumEditSubTypeRow, 58> kEnumEditSubTypeRows{{
    {u"Standard", u"Alapértelmezett"},
    {u"TextNextItem", u"Szöveg folytatása"},
    {u"ZipCode", u"Irányítószám"},
    {u"City", u"Helyiségnév"},
    {u"District", u"Kerület"},
    {u"TEAOR", u"TEÁOR kód"},
    {u"Country", u"Országkód"},
    {u"Multiline", u"Többmezős szöveg"},
    {u"TEAORName", u"TEÁOR megnevezés"},
    {u"StandardWithCurrencyBtn", u"Pénznem gombbal"},
    {u"CourtWithBtn", u"Bíróságok gombbal"},
    {u"SignpathWithBtn", u"Aláírásfájl"},
    {u"ChamberWithBtn", u"Kamarák gombbal"},
    {u"ChamberLongWithBtn", u"Kamarák teljes ..."},
    {u"SzemelyKepviseletTipusWithBtn", u"FMH Személy és Képviselettípus"},
    {u"KepviseletTipusaWithBtn", u"FMH Képviselet típusa"},
    {u"KovetelesiJogviszonyWithBtn", u"FMH A követelés alapjául szolgáló jogviszony"},
    {u"ErvenyesitettJogWithBtn", u"FMH Érvényesített jog"},
    {u"KamatPeriodusWithBtn", u"FMH Kamatperiódus"},
    {u"KamatTipusWithBtn", u"FMH Kamattípus"},
    {u"FMHKoltsegTipusWithBtn", u"FMH Költség típus"},
    {u"BizonyitekTipusWithBtn", u"FMH Bizonyíték típus"},
    {u"JogallasWithBtn", u"FMH Jogállás"},
    {u"FmhVHKoltsegTipusWithBtn", u"FMH VH költség típusa"},
    {u"CountryWithBtnLong", u"Országnév gombbal"},
    {u"SzemelyTipusWithBtn", u"FMH Személy típus"},
    {u"NotaryWithBtn", u"Közjegyzők gombbal"},
    {u"Osszletszam", u"Összlétszám"},
    {u"HelyiLetszam", u"Helyi egység létszáma"},
    {u"GazdalkodasiForma", u"Gazdálkodási forma"},
    {u"AdatszolgaltatasJellege", u"Adatszolgáltatás jellege"},
    {u"AlkalmazottiViszony", u"Alkalmazotti viszony"},
    {u"Neme", u"Neme"},
    {u"Allampolgarsag", u"Állampolgárság"},
    {u"HetNapja", u"Hét napjai"},
    {u"SerulesTipusa", u"Sérülés típusa"},
    {u"SerultTestresz", u"Sérült testrész"},
    {u"MunkavegzesHelye", u"Munkavégzés helye"},
    {u"BalesetHelye", u"Baleset helye"},
    {u"SerulesSulyossaga", u"Sérülés súlyossága"},
    {u"Munkakeptelenseg", u"Munkaképtelenség"},
    {u"SzemelyiTenyezok", u"Személyi tényezők"},
    {u"EgyesTenyezok", u"Egyes tényezők"},
    {u"Feor", u"FEOR"},
    {u"MunkavedelmiKepviselo", u"Munkavédelmi képviselő"},
    {u"TeruletiKod", u"Területi kód"},
    {u"IlletekUgyazonositoBtn", u"Illeték azonosító"},
    {u"KoltsegteritesUgyazonositoBtn", u"Költségtérítés azonosító"},
    {u"VHKoltsegTipusWithBtn", u"VH Költségtípus"},
    {u"VHSzemelyTipusWithBtn", u"VH Személytípus"},
    {u"KozteruletJellege", u"Közterület jellege"},
    {u"MellekletNeve", u"Melléklet neve"},
    {u"Birosagok", u"Bíróságok megnevezése"},
    {u"FmhNyilvantartoHatosag", u"Nyilvántartó hatóság"},
    {u"FmhOrszagkodok", u"Országnevek"},
    {u"Jogutódlás", u"Jogutódlás"},
    {u"Tőkeegyesítő Jogutódlás", u"Tőkeegyesítő Jogutódlás"},
    {u"Nyelvek", u"Nyelvek"},
}};

const EnumNameTable& EnumEditSubTypeTable()
{
    // The lambda runs once, when the static is initialised, and gives each name its row index as
    // the value. That way no number has to be written next to the 58 names.
    static const EnumNameTable table = [] {
        EnumNameTable t;
        for (int i = 0; i < int(kEnumEditSubTypeRows.size()); ++i)
            t.Add(QString::fromUtf16(kEnumEditSubTypeRows[i].name), i);
        return t;
    }();
    return table;
}

// Picks a caption by its zero-based position. With four captions the values 0 to 3 give a text,
// while -1 and 4 give an empty string.
QString EnumCaption(std::initializer_list<const char16_t*> captions, int value)
{
    if (value < 0 || value >= int(captions.size()))
        return {};
    return QString::fromUtf16(captions.begin()[value]);
}

} // namespace

// A type without a name gives the empty string, not an error, so callers can test the result with
// isEmpty. The other XxxToName functions behave the same way.
const QString& TypeIdToName(int type)
{
    return EnumTypeTable().ValueToName(type);
}
bool TypeNameToId(const QString& name, int& type)
{
    return EnumTypeTable().NameToValue(name, type);
}
const QString& TabnumPosToName(int value)
{
    return EnumTabnumPosTable().ValueToName(value);
}
bool NameToTabnumPos(const QString& name, int& value)
{
    return EnumTabnumPosTable().NameToValue(name, value);
}
const QString& XmlTagTypeToName(int value)
{
    return EnumXmlTagTypeTable().ValueToName(value);
}
bool NameToXmlTagType(const QString& name, int& value)
{
    return EnumXmlTagTypeTable().NameToValue(name, value);
}
const QString& XmlTagBreakToName(int value)
{
    return EnumXmlTagBreakTable().ValueToName(value);
}
bool NameToXmlTagBreak(const QString& name, int& value)
{
    return EnumXmlTagBreakTable().NameToValue(name, value);
}
const QString& RequiredToName(int value)
{
    return EnumRequiredTable().ValueToName(value);
}
bool NameToRequired(const QString& name, int& value)
{
    return EnumRequiredTable().NameToValue(name, value);
}
const QString& PicturePosToName(int value)
{
    return EnumPicturePosTable().ValueToName(value);
}
bool NameToPicturePos(const QString& name, int& value)
{
    return EnumPicturePosTable().NameToValue(name, value);
}
const QString& EditSubTypeToName(int value)
{
    return EnumEditSubTypeTable().ValueToName(value);
}
bool NameToEditSubType(const QString& name, int& value)
{
    return EnumEditSubTypeTable().NameToValue(name, value);
}
const QString& DialogSubTypeToName(int value)
{
    return EnumDialogSubTypeTable().ValueToName(value);
}
bool NameToDialogSubType(const QString& name, int& value)
{
    return EnumDialogSubTypeTable().NameToValue(name, value);
}

QString TabnumPosCaption(int value)
{
    return EnumCaption({u"Bal-Felső", u"Bal-Alsó", u"Jobb-Felső", u"Jobb-Alsó"}, value);
}
QString XmlTagTypeCaption(int value)
{
    // Ten captions stand in the order of the values 0 to 9 in EnumXmlTagTypeTable; value 5, for
    // example, is "Postfix" there and "TEÁOR Utótag" here.
    return EnumCaption({u"Rovat", u"Egyedülálló rovat", u"Rovat folytatása", u"Normál tag", u"Attributum",
                        u"TEÁOR Utótag", u"Érvénytelen tag", u"Choice", u"Sequence", u"Checkbox csoport"},
                       value);
}
QString XmlTagBreakCaption(int value)
{
    return EnumCaption({u"Törli, ha a tag üres", u"Törli, ha az első subtag üres"}, value);
}
QString RequiredCaption(int value)
{
    return EnumCaption({u"Nem kötelező", u"Kötelező", u"Feltételesen kötelező", u"Kötelező, ha nem üres"}, value);
}
QString PicturePosCaption(int value)
{
    return EnumCaption({u"Nincs", u"A kontroltól balra", u"A kontroltól jobbra", u"A kontrol bal oldalán",
                        u"A kontrol közepén", u"A kontrol jobb oldalán"},
                       value);
}
QString EditSubTypeCaption(int value)
{
    // The caption is read straight from the row array without the name map. The range check must
    // come first because the index operator of std::array does none.
    if (value < 0 || value >= int(kEnumEditSubTypeRows.size()))
        return {};
    return QString::fromUtf16(kEnumEditSubTypeRows[value].caption);
}

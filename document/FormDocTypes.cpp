/*
 * Lookups over fixed tables turn a DocType text into a form type number, and that number into a
 * name, a current template version or a default XmlVersion. The name table is a function-local
 * static, built on first use and never changed, so references into it stay valid for the rest of
 * the run. The company-form labels are a separate constant array searched from front to back.
 * Unknown input yields an empty text or form type 9, not an error. The XmlVersion check at the end
 * depends on none of the tables.
 */
#include "document/FormDocTypes.h"

#include "core/GeneralHelpers.h"

namespace {

struct FormDocCompanyRow { const char16_t* code; const char16_t* label; };

// Two spaces after the code, except "17".
const FormDocCompanyRow kFormDocCompanyForms[] = {
    {u"01", u"01  Vállalat"},
    {u"02", u"02  Szövetkezet"},
    {u"03", u"03  Közkereseti társaság"},
    {u"06", u"06  Betéti társaság"},
    {u"07", u"07  Egyesülés"},
    {u"08", u"08  Közös vállalat"},
    {u"09", u"09  Korlátolt felelősségű társaság"},
    {u"10", u"10  Részvénytársaság"},
    {u"10/Ny", u"10/Ny  Nyilvánosan működő részvénytársaság"},
    {u"10/Z", u"10/Z  Zártkörűen működő részvénytársaság"},
    {u"11", u"11  Egyéni cég"},
    {u"12", u"12  Külföldiek magyarországi közvetlen kereskedelmi képviselete"},
    {u"13", u"13  Oktatói munkaközösség"},
    {u"14", u"14  Közhasznú társaság"},
    {u"15", u"15  Erdőbirtokossági társulat"},
    {u"16", u"16  Vízgazdálkodási társulat"},
    {u"17", u"17 Külföldi vállalkozás magyarországi fióktelepe / Sportfióktelep"},
    {u"18", u"18  Végrehajtói iroda"},
    {u"19", u"19  Európai gazdasági egyesülés"},
    {u"20", u"20  Európai részvénytársaság"},
    {u"21", u"21  Közjegyzői iroda"},
    {u"22", u"22  Külföldi székhelyű európai gazdasági egyesülés magyarországi telephelye"},
    {u"23", u"23  Európai szövetkezet"},
};

// Prefixed and plain names are separate keys: "ck:CégbejegyzésiKérelem" gives 0, while
// "CégbejegyzésiKérelem" gives 10.
std::map<QString, int> InitFormDocTypeMap()
{
    return {
        {QStringLiteral("ck:CégbejegyzésiKérelem"), 0},
        {QStringLiteral("vk:VáltozásbejegyzésiKérelem"), 1},
        {QStringLiteral("nk:NévfoglalásiKérelem"), 2},
        {QStringLiteral("FizetésiMeghagyás"), 3},
        {QStringLiteral("FizetésiMeghagyásXml"), 4},
        {QStringLiteral("VégrehajtásXml"), 5},
        {QStringLiteral("Munkabaleset"), 6},
        {QStringLiteral("CégtörvényességiEljárás"), 7},
        {QStringLiteral("lo:LétesítőOkirat"), 8},
        {QStringLiteral("Egyéb"), 9},
        {QStringLiteral("CégbejegyzésiKérelem"), 10},
        {QStringLiteral("VáltozásbejegyzésiKérelem"), 11},
        {QStringLiteral("NévfoglalásiKérelem"), 12},
    };
}

} // namespace

const std::map<QString, int>& GetFormDocTypeMap()
{
    static const std::map<QString, int> map = InitFormDocTypeMap();
    return map;
}

const QString& GetFormDocTypeName(int formDocType)
{
    static const QString empty;
    const QString* found = nullptr;
    for (const auto& [name, value] : GetFormDocTypeMap()) {
        if (value != formDocType)
            continue;
        // A second name for the same value makes the reverse lookup ambiguous, so the search must
        // run on after the first hit.
        if (found)
            return empty;
        found = &name;
    }
    return found ? *found : empty;
}

int GetFormTypeByName(const QString& name)
{
    const auto& map = GetFormDocTypeMap();
    const auto it = map.find(name);
    if (it != map.end())
        return it->second;
    // The table holds the founding deed only with its "lo:" prefix, so the plain name is caught
    // here. Adding it to the table as a second 8 would make GetFormDocTypeName(8) return the empty
    // text.
    return name == QStringLiteral("LétesítőOkirat") ? 8 : 9;
}

QString CurrentTemplateVersion(int formDocType)
{
    switch (formDocType) {
    case 0: case 1: case 2: return QStringLiteral("4.5.0");
    case 3: case 4: return QStringLiteral("4.3.0");
    case 5: return QStringLiteral("2.3.1");
    case 7: return QStringLiteral("2.9.0");
    case 8: return QStringLiteral("4.4.0");
    default: return {};
    }
}

QString DefaultXmlVersion(int formDocType, const QString& version)
{
    switch (formDocType) {
    case 0: case 1: case 2:
        // The order of the tests matters: "1.2.6" and "1.2.5" are also above "1.1.4", so their
        // exact matches must come before that range test. "1.2.4" falls through to "20081230", and
        // "1.1.4" itself gets "20080701".
        if (CompareVersions(version, QStringLiteral("4.5.0")) >= 0)
            return QStringLiteral("20240101");
        if (version == QStringLiteral("1.2.6"))
            return QStringLiteral("20100101");
        if (version == QStringLiteral("1.2.5"))
            return QStringLiteral("20090901");
        if (CompareVersions(version, QStringLiteral("1.1.4")) > 0)
            return QStringLiteral("20081230");
        return QStringLiteral("20080701");
    case 4: return QStringLiteral("v6");
    case 5: return QStringLiteral("v1");
    case 8: return QStringLiteral("20250301");
    default: return {};
    }
}

QString CompanyFormLabel(const QString& code)
{
    for (const FormDocCompanyRow& row : kFormDocCompanyForms)
        if (code == QStringView(row.code))
            return QString::fromUtf16(row.label);
    return {};
}

int CompanyFormCount()
{
    return int(std::size(kFormDocCompanyForms));
}

bool IsSafeXmlVersion(const QString& xmlVersion)
{
    qsizetype i = xmlVersion.startsWith(u'v') ? 1 : 0;
    // With a leading "v" the index starts at 1, so this rejects a lone "v" as well as an empty
    // text. The limit of 32 characters includes the "v".
    if (i >= xmlVersion.size() || xmlVersion.size() > 32)
        return false;
    for (; i < xmlVersion.size(); ++i)
        if (xmlVersion[i] < u'0' || xmlVersion[i] > u'9')
            return false;
    return true;
}

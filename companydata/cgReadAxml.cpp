/*
 * Fills the model of a company form from an XML document of company data. The file reader decodes
 * the bytes, the document reader parses them, and ReadSections matches the elements below the
 * document element to sections of the request. Each section then picks its entries still in force
 * and lets the model read them back through callbacks. An entry reaches its reader through a table
 * keyed by dynamic type. The readers take values from named children, and compounds often read
 * from the same flat element as the entry that holds them. Missing or nil elements mostly leave
 * the model as it was.
 */
#include "companydata/cgReadAxml.h"

#include "companydata/cgNyomtatvany.h"
#include "core/XMLTree.h"
#include "platform/Format.h"

#include <QFile>
#include <QStringDecoder>

#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace tamrel {

namespace {

// ---------------------------------------------------------------------------------------------
// Element access. Every helper takes a null element as "nothing there", so a missing compound
// element simply reads nothing.

const XMLTree& Tree()
{
    return XMLTree::Shared();
}

// The first child element of that name; null when there is none.
const XMLNode* Child(const XMLNode* element, QStringView name)
{
    // The null test here lets callers chain lookups without checks of their own. The result code
    // of FindNode is not looked at: found starts as null and stays so when nothing matches.
    if (!element)
        return nullptr;
    XMLNode* found = nullptr;
    Tree().FindNode(element, found, name);
    return found;
}

// An element is nil when it carries "i:nil", whatever the value; a missing one counts as nil.
bool IsNil(const XMLNode* node)
{
    // ReadAttribute answers 0 when the attribute was found. The null test must come first, because
    // the attributes are taken from the node itself.
    QString value;
    return !node || XMLTree::ReadAttribute(node->GetAttributes(), u"i:nil", value) == 0;
}

// The usual guard before a choice is made: true only when the child exists and carries no nil
// mark. An element that is present but has no text still passes.
bool NotNil(const XMLNode* element, QStringView name)
{
    return !IsNil(Child(element, name));
}

// The text of the named child when that child is not nil and has a text.
bool NotNilText(const XMLNode* element, QStringView name, QString& text)
{
    // Clearing first lets a caller use one variable for several tests in a row; without it, a
    // failed lookup would leave the text of the previous element behind.
    text.clear();
    const XMLNode* node = Child(element, name);
    return !IsNil(node) && Tree().GetText(node, text) == 0;
}

// The text of the named child, empty when it has none.
QString TextOrEmpty(const XMLNode* element, QStringView name)
{
    // Unlike NotNilText this does not look at the nil mark, and the result code of GetText is
    // dropped because an empty string is a valid answer here. The node handed to GetText may be
    // null.
    QString text;
    Tree().GetText(Child(element, name), text);
    return text;
}

// E -> item: the text of a child that is not nil, else the item stays untouched.
void ReadItem(const XMLNode* element, QStringView name, cgItem& item)
{
    // An element without text therefore does not wipe a value the item already has. Use
    // ReadItemOrEmpty where a present but empty element has to overwrite.
    QString text;
    if (NotNilText(element, name, text))
        item.SetValue(text, true);
}

// Same rule as ReadItem: a missing, nil or textless element leaves the date alone. The text goes
// to SetDate as it stands, with no check of its form here.
void ReadDate(const XMLNode* element, QStringView name, cgDate& date)
{
    QString text;
    if (NotNilText(element, name, text))
        date.SetDate(text);
}

// The text is matched by the enum itself. ReadTisztsegText shows how a failed match can be told
// afterwards: the index is then -1.
void ReadEnumText(const XMLNode* element, QStringView name, cgEnum& value)
{
    QString text;
    if (NotNilText(element, name, text))
        value.SetText(text);
}

// E => compound: the compound reads the child when it is not nil.
template <class T>
void ReadCompound(const XMLNode* element, QStringView name, T& compound)
{
    // The compound's reader is picked at compile time from T, and it gets the child, not the
    // parent. Readers of flat data call ReadCompanyDataXml directly with the parent element
    // instead.
    const XMLNode* node = Child(element, name);
    if (!IsNil(node))
        ReadCompanyDataXml(compound, node);
}

// The item gets the text (empty when none) of a child that is not nil.
void ReadItemOrEmpty(const XMLNode* element, QStringView name, cgItem& item)
{
    // The nil test stands apart from the fetch of the text, so an element without text still sets
    // the item, to an empty value. That is the difference from ReadItem.
    const XMLNode* node = Child(element, name);
    if (IsNil(node))
        return;
    QString text;
    Tree().GetText(node, text);
    item.SetValue(text, true);
}

// ---------------------------------------------------------------------------------------------
// Pieces shared by several readers

// The element names of the eleven address parts in one flavour of the vocabulary.
struct AddressNames
{
    // The two constants below are initialised by position, so their names must follow this member
    // order. Swapping two strings still compiles but puts one address part into the field of
    // another.
    QStringView orszag, irsz, hely, terulet, jelleg, hsz, epulet, lepcsohaz, szint, ajto;
};

// Names used inside an address element of its own, for instance below "a:Cim" or "a:TagElemCim".
constexpr AddressNames kAddress{u"a:OrszagKod", u"a:Iranyitoszam", u"a:Helyseg", u"a:Terulet",
                                u"a:TeruletJelleg", u"a:Hazszam", u"a:Epulet", u"a:Lepcsohaz",
                                u"a:Emelet", u"a:Ajto"};
// Names used when the address parts lie directly beside the company's name, with no address
// element around them. The first shape of the cgCegAzonosito reader is recognised by one of these,
// "a:CimHelyseg".
constexpr AddressNames kCimAddress{u"a:CimOrszagKod", u"a:CimIranyitoszam", u"a:CimHelyseg",
                                   u"a:CimTerulet", u"a:CimTeruletJelleg", u"a:CimHazszam",
                                   u"a:CimEpulet", u"a:CimLepcsohaz", u"a:CimEmelet", u"a:CimAjto"};

// One routine serves both sets of names, so a rule changed here holds for nested and flat
// addresses alike. The parts are independent of each other: a missing one leaves its field
// untouched and does not stop the rest.
void ReadAddressParts(cgTagoltCim& cim, const XMLNode* element, const AddressNames& names)
{
    // The settlement is set (empty when it has no text) whenever it is not nil; the district
    // ("tc:Ker") has no element in this vocabulary.
    ReadItemOrEmpty(element, names.hely, cim.hely);
    // "HU" is the home country, which the company-data file leaves empty.
    if (const XMLNode* node = Child(element, names.orszag); !IsNil(node)) {
        // The comparison is exact. "HU" leaves cim.orszag as it was, "AT" is stored as "AT", and a
        // country element that is not nil but has no text stores an empty value.
        QString country;
        Tree().GetText(node, country);
        if (country != u"HU")
            cim.orszag.SetValue(country, true);
    }
    ReadItem(element, names.irsz, cim.irsz);
    ReadItem(element, names.terulet, cim.terulet);
    ReadItem(element, names.jelleg, cim.jelleg);
    ReadItem(element, names.hsz, cim.hsz);
    ReadItem(element, names.epulet, cim.epulet);
    ReadItem(element, names.lepcsohaz, cim.lepcsohaz);
    ReadItem(element, names.szint, cim.szint);
    ReadItem(element, names.ajto, cim.ajto);
}

// The identifier of a company in shapes 2 and 4: registration number, else organisation
// number, else the foreign identifier (chosen also when neither foreign element is there; its
// two items are read each from its own element).
void ReadCegIdentifier(cgCegAzonosito& ceg, const XMLNode* element, QStringView registrationName)
{
    // The order of the tests is the order of precedence, and idChoice must agree with the item
    // that was filled: 0 for cegjegyzekszam, 1 for nyilvantartasiSzam, 2 for the foreign pair. The
    // registration element's name is a parameter because a member company has
    // "a:TagCegjegyzekszam" and an entitled one "a:Cegjegyzekszam".
    if (NotNil(element, registrationName)) {
        ReadItem(element, registrationName, ceg.cegjegyzekszam);
        ceg.idChoice = 0;
    } else if (NotNil(element, u"a:TarsSzervezetNyilvSzam")) {
        ReadItem(element, u"a:TarsSzervezetNyilvSzam", ceg.nyilvantartasiSzam);
        ceg.idChoice = 1;
    } else {
        ReadItem(element, u"a:KulfoldiSzervezetNyilvSzam", ceg.kulfoldiNyilvantartasiSzam);
        ReadItem(element, u"a:KulfoldiSzervezetNyilvHatosag", ceg.kulfoldiNyilvantartoHatosagNeve);
        ceg.idChoice = 2;
    }
}

// The subject of a member entry: a person when "a:SzemelyNev" is there (also when a company
// name is there as well), else a company.
template <class T>
void ReadSubject(T& target, const XMLNode* element)
{
    // T needs choice, termeszetesSzemely and cegmutato. Both sub-readers get the same element,
    // since the data of the subject lies flat in the entry. With neither name present, choice and
    // both compounds stay as they were.
    if (NotNil(element, u"a:SzemelyNev")) {
        target.choice = 0;
        ReadCompanyDataXml(target.termeszetesSzemely, element);
    } else if (NotNil(element, u"a:TagCegNev")) {
        target.choice = 1;
        ReadCompanyDataXml(target.cegmutato, element);
    }
}

// A related company's identification from its registration number, name and address elements.
void ReadRelatedCompany(cgCegmutato& cegmutato, const XMLNode* element, QStringView registration,
                        QStringView name, QStringView address)
{
    // The three element names come from the caller because each kind of relation puts its own
    // prefix on them. Without a registration number idChoice is left alone, while name and address
    // are still read.
    cgCegAzonosito& ceg = cegmutato.cegAzonosito;
    if (NotNil(element, registration)) {
        ReadItem(element, registration, ceg.cegjegyzekszam);
        ceg.idChoice = 0;
    }
    ReadItem(element, name, ceg.nev);
    ReadCompound(element, address, ceg.tagoltCim);
}

// The voting-right extent: the first of the flags that is not nil and not "0" selects its index.
void ReadSzavazatiJog(cgEnum& mertek, const XMLNode* element, int count)
{
    // The count must not exceed the three names listed. A flag of "0" counts as not set: with
    // "a:SzavazatiJog1" = "0" and "a:SzavazatiJog2" = "1" the loop passes index 0 and sets index
    // 1. When no flag qualifies, the enum keeps its index.
    static constexpr QStringView kNames[] = {u"a:SzavazatiJog1", u"a:SzavazatiJog2", u"a:SzavazatiJog3"};
    for (int i = 0; i < count; ++i) {
        QString text;
        if (NotNilText(element, kNames[i], text) && text != u"0") {
            mertek.SetIndex(i);
            return;
        }
    }
}

// The management type: board, board of directors, one-person board, each mapped to the index
// its table gives it.
void ReadUgyvezetesTipus(cgEnum& tipus, const XMLNode* element, int igazgatosag, int igazgatoTanacs,
                         int egyszemelyes)
{
    // The first element present decides, so the order of the tests matters if several are there.
    // The indexes are parameters because the tables differ: "a:Igazgatosag" is 0 for
    // cgUgyvezetesTipusaAlrovat but 1 for the two EU classes.
    if (NotNil(element, u"a:Igazgatosag"))
        tipus.SetIndex(igazgatosag);
    else if (NotNil(element, u"a:IgazgatoTanacs"))
        tipus.SetIndex(igazgatoTanacs);
    else if (NotNil(element, u"a:EgyszemelyesIgazgatosag"))
        tipus.SetIndex(egyszemelyes);
}

// The publication mode: the name, prefixed by the kind of publication.
void ReadKozzetetelModja(cgItem& modja, const XMLNode* element)
{
    // Without a name nothing is written, even if a kind of publication is marked. With a name that
    // has no text, the value consists of the prefix alone.
    const XMLNode* nev = Child(element, u"a:Nev");
    if (IsNil(nev))
        return;
    QString text;
    Tree().GetText(nev, text);
    // The first kind wins when both are marked. The run of spaces after the word belongs to the
    // stored value, so changing its length changes the data.
    if (NotNil(element, u"a:Hirdetmeny"))
        text.prepend(u"Hirdetmény       "_s);
    else if (NotNil(element, u"a:Meghivo"))
        text.prepend(u"Meghívó       "_s);
    modja.SetValue(text, true);
}

// A flag element tested for presence: missing changes nothing, nil gives "nem", else "igen".
void ReadPresenceFlag(cgEnum& flag, const XMLNode* element, QStringView name)
{
    // The content is not examined: an element holding "0" still gives index 1, and only the nil
    // mark gives 0. The elements read by ReadSzavazatiJog are different, as there "0" means not
    // set.
    if (const XMLNode* node = Child(element, name))
        flag.SetIndex(IsNil(node) ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
// Subsections

bool ReadNev(cgItem& nev, const XMLNode* e)
{
    // The item is passed in by the table, because the classes that share this reader call their
    // field nev, vallalatTipus or forma.
    ReadItem(e, u"a:Nev", nev);
    return true;
}

bool ReadCim(cgTagoltCim& cim, const XMLNode* e)
{
    // The address sits in an element of its own, so it is read with the names of kAddress.
    ReadCompound(e, u"a:Cim", cim);
    return true;
}

bool ReadAlrovat(cgJegyzettTokeAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:Szam", a.osszeg);
    ReadItem(e, u"a:Penz", a.penznem);
    // Must follow the reading of osszeg, whose value it is derived from. It runs also when
    // "a:Szam" is missing, with whatever value osszeg holds then.
    a.szovegesen.SetNumberInWords(a.osszeg.value);   // without the currency
    return true;
}

bool ReadAlrovat(cgKepviseletreJogosultakAlrovat& a, const XMLNode* e)
{
    // Joint representation is tested first and wins if both flags are set. A joint flag of "0"
    // falls through to the test for sole representation, and if that fails too the mode is left
    // unset.
    QString text;
    if (NotNilText(e, u"a:KepviselesModjaEgyuttes", text) && text != u"0")
        a.kepviseletModja.SetIndex(1);
    else if (NotNilText(e, u"a:KepviselesModjaOnallo", text) && text != u"0")
        a.kepviseletModja.SetIndex(0);
    // Missing or nil leaves meghatarozoAlairo alone. Otherwise "0" gives index 0, and other texts
    // give 1.
    if (NotNilText(e, u"a:MindigAlairo", text))
        a.meghatarozoAlairo.SetIndex(text != u"0" ? 1 : 0);
    ReadItem(e, u"a:MasikAlairoNeve", a.masikAlairoNeve);
    // The four compounds read side by side from the same element and each picks out its own names.
    // The person is not guarded by a test for "a:SzemelyNev", and cegmutato fills only when one of
    // the company shapes is recognised.
    ReadCompanyDataXml(a.tisztseg, e);
    ReadCompanyDataXml(a.termeszetesSzemely, e);
    ReadCompanyDataXml(a.cegmutato, e);
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

bool ReadAlrovat(cgKonyvvizsgalokAlrovat& a, const XMLNode* e)
{
    ReadCompanyDataXml(a.termeszetesSzemely, e);
    // An auditing company is read here and not through the cgCegmutato reader, because
    // "a:JogosultCegNev" is not among the names by which the cgCegAzonosito reader recognises a
    // company.
    if (NotNil(e, u"a:JogosultCegNev")) {
        cgCegAzonosito& ceg = a.cegmutato.cegAzonosito;
        ceg.nev.SetValue(TextOrEmpty(e, u"a:JogosultCegNev"), true);
        // Same precedence as ReadCegIdentifier, but the foreign identifier needs its own number
        // element here. With none of the three present, idChoice stays untouched instead of
        // becoming 2.
        if (NotNil(e, u"a:JogosultCegjegyzekszam")) {
            ReadItem(e, u"a:JogosultCegjegyzekszam", ceg.cegjegyzekszam);
            ceg.idChoice = 0;
        } else if (NotNil(e, u"a:TarsSzervezetNyilvSzam")) {
            ReadItem(e, u"a:TarsSzervezetNyilvSzam", ceg.nyilvantartasiSzam);
            ceg.idChoice = 1;
        } else if (NotNil(e, u"a:KulfoldiSzervezetNyilvSzam")) {
            ReadItem(e, u"a:KulfoldiSzervezetNyilvSzam", ceg.kulfoldiNyilvantartasiSzam);
            ReadItem(e, u"a:KulfoldiSzervezetNyilvHatosag", ceg.kulfoldiNyilvantartoHatosagNeve);
            ceg.idChoice = 2;
        }
        ReadCompound(e, u"a:JogosultElemCim", ceg.tagoltCim);
    }
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

bool ReadAlrovat(cgFelugyelobizottsagiTagokAlrovat& a, const XMLNode* e)
{
    // The person is read without a guard on the name, so an address or a birth date is taken over
    // even if "a:SzemelyNev" is missing.
    ReadCompanyDataXml(a.termeszetesSzemely, e);
    ReadPresenceFlag(a.munkavallaloKuldott, e, u"a:MunkavallaloiKuldott");
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

bool ReadAlrovat(cgJogelodAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:JogelodCegjegyzekszam", a.cegjegyzekszam);
    ReadItem(e, u"a:JogelodCegNev", a.jogelodElnevezese);
    return true;
}

bool ReadAlrovat(cgJogutodAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:JogutodCegjegyzekszam", a.cegjegyzekszam);
    ReadItem(e, u"a:JogutodCegNev", a.jogutodElnevezese);
    return true;
}

bool ReadAlrovat(cgKamaraiTagsagAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:Nev", a.nev);
    ReadItem(e, u"a:KamaraiAzonositoSzam", a.szamjel);
    return true;
}

bool ReadAlrovat(cgJogutodNelkuliMegszunesAlrovat& a, const XMLNode* e)
{
    ReadDate(e, u"a:MegszunesElhatarozasanakDatum", a.elhatarozasDatuma);
    return true;
}

bool ReadAlrovat(cgVegelszamolasAlrovat& a, const XMLNode* e)
{
    // Start and end are independent; a winding-up that has only a start date leaves the end date
    // as it was.
    ReadDate(e, u"a:VegelszamolasKezdete", a.vegelszamolasKezdete);
    ReadDate(e, u"a:VegelszamolasVege", a.vegelszamolasVege);
    return true;
}

bool ReadAlrovat(cgElektronikusElerhetosegAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:Honlap", a.honlap);
    // Only the presence of "a:Kozzeteendo" counts here, not its text, as ReadPresenceFlag
    // explains.
    ReadPresenceFlag(a.kozvetlenKozlemenyAHonlapon, e, u"a:Kozzeteendo");
    ReadItem(e, u"a:KezbesitesiEmail", a.elektronikusKezbesitesiCim);
    ReadItem(e, u"a:Email", a.email);
    return true;
}

bool ReadAlrovat(cgVallalatcsoportiTagsagAlrovat& a, const XMLNode* e)
{
    // Both tests run; a plain member flag overrides the dominant one.
    if (NotNil(e, u"a:UralkodoTag"))
        a.minoseg.SetIndex(1);
    if (NotNil(e, u"a:Tag"))
        a.minoseg.SetIndex(0);
    return true;
}

bool ReadAlrovat(cgVallalatcsoportCegeiAlrovat& a, const XMLNode* e)
{
    // The related company is given by plain elements with a prefix of their own, which the
    // cgCegAzonosito reader does not know; hence the helper with explicit names, used by the next
    // two readers as well.
    ReadRelatedCompany(a.cegmutato, e, u"a:KapcsolodoCegjegyzekszam", u"a:KapcsolodoCegNev",
                       u"a:KapcsolodoElemCim");
    return true;
}

bool ReadAlrovat(cgOsszevontBeszamoloCegeiAlrovat& a, const XMLNode* e)
{
    ReadRelatedCompany(a.cegmutato, e, u"a:BevontCegjegyzekszam", u"a:BevontCegNev", u"a:BevontElemCim");
    return true;
}

bool ReadAlrovat(cgTulajdonosiJoggyakorloAlrovat& a, const XMLNode* e)
{
    ReadRelatedCompany(a.cegmutato, e, u"a:JoggyakorloCegjegyzekszam", u"a:JoggyakorloCegNev",
                       u"a:JoggyakorloElemCim");
    return true;
}

bool ReadAlrovat(cgKozhasznusagiFokozatAlrovat& a, const XMLNode* e)
{
    ReadDate(e, u"a:Datum", a.megszerzesDatuma);
    ReadDate(e, u"a:TorlesKelte", a.torlesDatuma);
    return true;
}

bool ReadAlrovat(cgOsszevontBeszamoloAdataiAlrovat& a, const XMLNode* e)
{
    // Two separate enums are involved, each set to its index 0. The parent company is tested
    // first, so at most one of the two is set in a single call.
    if (NotNil(e, u"a:AnyaVallalat"))
        a.anyavallalat.SetIndex(0);
    else if (NotNil(e, u"a:LeanyVallalat"))
        a.leanyvallalat.SetIndex(0);
    return true;
}

// Accepts the ASCII digits only. QChar::isDigit would also take decimal digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool ReadAlrovat(cgMerlegfordulonapAlrovat& a, const XMLNode* e)
{
    QString text;
    if (!NotNilText(e, u"a:ForduloNap", text))
        return true;
    // "MM.DD." style: the leading digits are the month, the next run of digits the day.
    qsizetype end = 0;
    // For "12.31." the first loop stops at position 2 and gives the month "12"; the search for the
    // next digit ends at 3, the last loop at 5, and mid(3, 2) gives the day "31".
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    // Digits up to the very end, as in "12", mean that there is a month and no day; this still
    // counts as read.
    if (end == text.size()) {
        a.merlegfordulonapHonap.SetText(text);
        return true;
    }
    a.merlegfordulonapHonap.SetText(text.left(end));
    qsizetype start = end;
    while (start < text.size() && !IsDigit(text[start]))
        ++start;
    // Text such as "12." has a separator but no second number. The month set above is kept, and
    // the answer is false.
    if (start == text.size())
        return false;
    end = start;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    a.merlegfordulonapNap.SetText(text.mid(start, end - start));
    return true;
}

bool ReadAlrovat(cgCegiratokForditasaAlrovat& a, const XMLNode* e)
{
    ReadEnumText(e, u"a:CégiratNyelve", a.cegiratNyelve);
    return true;
}

bool ReadAlrovat(cgCegHivatalosElektronikusElerhetosegeAlrovat& a, const XMLNode* e)
{
    ReadItem(e, u"a:HivatalosElektronikusElérhetőség", a.hivatalosElektronikusElerhetoseg);
    return true;
}

bool ReadAlrovat(cgReszvenyatruhazasAlrovat& a, const XMLNode* e)
{
    ReadPresenceFlag(a.korlatozas, e, u"a:Korlatozas");
    return true;
}

// Not the class read just above: the two names differ only in the case of one letter. Here the two
// states have separate elements, "a:Korlatozas" for index 1 and "a:KorlatozasNem" for index 0, and
// the first wins.
bool ReadAlrovat(cgReszvenyAtruhazasAlrovat& a, const XMLNode* e)
{
    if (NotNil(e, u"a:Korlatozas"))
        a.korlatozas.SetIndex(1);
    else if (NotNil(e, u"a:KorlatozasNem"))
        a.korlatozas.SetIndex(0);
    return false;
}

// This class and the two after it share ReadUgyvezetesTipus and differ only in the indexes they
// pass, which must match the order of each class's own table.
bool ReadAlrovat(cgUgyvezetesTipusaAlrovat& a, const XMLNode* e)
{
    ReadUgyvezetesTipus(a.rtUgyvezetesTipusa, e, 0, 1, 2);
    return true;
}

bool ReadAlrovat(cgEuRtUgyvezetesTipusaAlrovat& a, const XMLNode* e)
{
    ReadUgyvezetesTipus(a.rtUgyvezetesTipusa, e, 1, 0, 2);
    return true;
}

bool ReadAlrovat(cgEuSzovUgyvezetesTipusaAlrovat& a, const XMLNode* e)
{
    ReadUgyvezetesTipus(a.tipus, e, 1, 0, 2);
    return true;
}

bool ReadAlrovat(cgVizgazdalkodasiTarsulatTipusaAlrovat& a, const XMLNode* e)
{
    if (NotNil(e, u"a:Vizitarsulat"))
        a.vizgazdalkodasiTarsulatTipus.SetIndex(0);
    else if (NotNil(e, u"a:VizkozmuTarsulat"))
        a.vizgazdalkodasiTarsulatTipus.SetIndex(1);
    return true;
}

bool ReadAlrovat(cgCegtulajdonosAlrovat& a, const XMLNode* e)
{
    // The reader of cgSzemelymutato takes each child it finds, with or without a name. This guard
    // keeps a stray address or date from filling a person who is not named.
    if (NotNil(e, u"a:SzemelyNev"))
        ReadCompanyDataXml(a.szemelymutato, e);
    return true;
}

// Members with a relationship period.
template <class T>
bool ReadMemberWithRelationship(T& a, const XMLNode* e)
{
    // Subject and period are both read from the entry itself. The template fits classes that have
    // jogviszony besides the fields ReadSubject needs.
    ReadSubject(a, e);
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

// For members whose class is read without a relationship period; otherwise the same as
// ReadMemberWithRelationship.
template <class T>
bool ReadAxmlMember(T& a, const XMLNode* e)
{
    ReadSubject(a, e);
    return true;
}

bool ReadAlrovat(cgEuGazdasagiEgyesulesTagjaiAlrovat& a, const XMLNode* e)
{
    ReadDate(e, u"a:CsatlakozasDatum", a.csatlakozasIdopontja);
    // In this entry "a:Korlatozas" carries a text that is stored as it is. The share-transfer
    // readers use the same element name as a mere flag.
    ReadItem(e, u"a:Korlatozas", a.felelossegKorlatozasa);
    ReadSubject(a, e);
    return true;
}

bool ReadAlrovat(cgKftTagokAdataiAlrovat& a, const XMLNode* e)
{
    // Only the first two flags are looked at here, whereas ReadShareholder looks at three. The
    // limit keeps the index within what this class is meant to take from "a:SzavazatiJog1" and
    // "a:SzavazatiJog2".
    ReadSzavazatiJog(a.szavazatiJogMerteke, e, 2);
    ReadSubject(a, e);
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

// Shareholder entries have no relationship period read, unlike the entries of
// cgKftTagokAdataiAlrovat.
template <class T>
bool ReadShareholder(T& a, const XMLNode* e)
{
    ReadSzavazatiJog(a.szavazatiJogMerteke, e, 3);
    ReadSubject(a, e);
    return true;
}

bool ReadAlrovat(cgVizgazdalkodasiTarsulatEllenorzoBizottsagiTagokAdataiAlrovat& a, const XMLNode* e)
{
    // A missing name skips the person as a whole, including agent and minor's representative, yet
    // the relationship period is still read.
    if (NotNil(e, u"a:SzemelyNev"))
        ReadCompanyDataXml(a.termeszetesSzemely, e);
    ReadCompanyDataXml(a.jogviszony, e);
    return true;
}

bool ReadAlrovat(cgKozjegyzoiIrodaTagjaiAlrovat& a, const XMLNode* e)
{
    if (NotNil(e, u"a:SzemelyNev"))
        ReadCompanyDataXml(a.termeszetesSzemely, e);
    // The office address comes from "a:Cim" in the same entry, independent of whether a person was
    // named.
    ReadCompanyDataXml(a.kozjegyzoTagokAdatai, e);
    return true;
}

bool ReadAlrovat(cgKulfoldiVallalkozasAdataiAlrovat& a, const XMLNode* e)
{
    // The company is recognised by the shapes of the cgCegAzonosito reader. If none fits, the
    // compound stays empty and the entry still counts as read.
    ReadCompanyDataXml(a.cegmutato, e);
    return true;
}

bool ReadAlrovat(cgKulfoldiVallalkozasFioktelepeAdataiAlrovat& a, const XMLNode* e)
{
    ReadCompanyDataXml(a.cegmutato, e);
    ReadItem(e, u"a:Cegforma", a.kulfoldiCegforma);
    return true;
}

bool ReadAlrovat(cgKulfoldiVallalkozasFioktelepetNyilvantartoHatosagAlrovat& a, const XMLNode* e)
{
    // The authority is described with the same element names as a member company, but only its
    // name and address are taken; there is no identifier.
    ReadItem(e, u"a:TagCegNev", a.nev);
    ReadCompound(e, u"a:TagElemCim", a.tagoltCim);
    return true;
}

bool ReadAlrovat(cgKulfoldiSzekhelyuEuGazdasagiEgyesulesAlrovat& a, const XMLNode* e)
{
    ReadCompanyDataXml(a.cegmutato, e);
    // The registering authority has no elements in this vocabulary and reads nothing.
    return true;
}

bool ReadAlrovat(cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat& a, const XMLNode* e)
{
    if (NotNil(e, u"a:SzemelyNev"))
        ReadCompanyDataXml(a.szemelymutato, e);
    // Reads its own elements from the entry, whether or not a person was named above.
    ReadCompanyDataXml(a.szolgalatiHely, e);
    return true;
}

bool ReadAlrovat(cgUzletreszenJelzalogAlrovat& a, const XMLNode* e)
{
    // The pledgor has no elements in this vocabulary and reads nothing.
    ReadCompanyDataXml(a.zalogjogosult, e);
    return true;
}

// Marks a class as known although it takes nothing from this vocabulary. Such a class makes
// HasCompanyDataXmlReader answer true, while reading it answers false; a class left out of the
// table gives false for both.
bool ReadNothing(cgTag&, const XMLNode*)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// The class table: one reader per class of the model, keyed by the exact dynamic type.

using Reader = bool (*)(cgTag&, const XMLNode*);

// The lookup is by exact type, so a subclass is not found through its base and needs an entry of
// its own. Keep one entry per class: of two equal keys the map silently retains just one.
const std::unordered_map<std::type_index, Reader>& Readers()
{
// The cast is valid because the key found equals the dynamic type of the tag. The lambda captures
// nothing, which lets it become a plain function pointer. The call must resolve to an overload for
// the concrete type: if it fell back to the cgTag overload, that would look up the same entry
// again without end. A call with a comma operator needs its own parentheses, or the macro would
// see a third argument.
#define AXML_READER(Type, call)                                                                       \
    {std::type_index(typeid(Type)), [](cgTag& tag, const XMLNode* e) -> bool {                        \
         auto& a = static_cast<Type&>(tag);                                                          \
         return call;                                                                                \
     }}
    // Built on the first call and then shared; the language guarantees that the initialisation of
    // a local static runs once, even with several threads.
    static const std::unordered_map<std::type_index, Reader> readers{
        // Subsections.
        AXML_READER(cgCegnevAlrovat, ReadNev(a.nev, e)),
        AXML_READER(cgCegRovidNeveAlrovat, ReadNev(a.nev, e)),
        AXML_READER(cgCegIdegenNeveAlrovat, ReadNev(a.nev, e)),
        AXML_READER(cgVallalatTipusaAlrovat, ReadNev(a.vallalatTipus, e)),
        AXML_READER(cgVallalatIranyitasiFormaAlrovat, ReadNev(a.forma, e)),
        AXML_READER(cgCegSzekhelyeAlrovat, ReadCim(a.tagoltCim, e)),
        AXML_READER(cgCegTelephelyeAlrovat, ReadCim(a.tagoltCim, e)),
        AXML_READER(cgCegFioktelepeAlrovat, ReadCim(a.tagoltCim, e)),
        AXML_READER(cgKozpontiUgyintezesHelyeAlrovat, ReadCim(a.tagoltCim, e)),
        AXML_READER(cgAlapitoOkiratKelteAlrovat, (ReadDate(e, u"a:Datum", a.okiratDatuma), true)),
        AXML_READER(cgMukodesBefejezeseAlrovat, (ReadDate(e, u"a:Datum", a.befejezesIdeje), true)),
        AXML_READER(cgJegyzettTokeAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKepviseletreJogosultakAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKonyvvizsgalokAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgFelugyelobizottsagiTagokAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgJogelodAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgJogutodAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKamaraiTagsagAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgJogutodNelkuliMegszunesAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgVegelszamolasAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgElektronikusElerhetosegAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgVallalatcsoportiTagsagAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgVallalatcsoportCegeiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgOsszevontBeszamoloCegeiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgTulajdonosiJoggyakorloAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKozhasznusagiFokozatAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgOsszevontBeszamoloAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgMerlegfordulonapAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgCegiratokForditasaAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgCegHivatalosElektronikusElerhetosegeAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgReszvenyatruhazasAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgReszvenyAtruhazasAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgUgyvezetesTipusaAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgEuRtUgyvezetesTipusaAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgEuSzovUgyvezetesTipusaAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgVizgazdalkodasiTarsulatTipusaAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgCegtulajdonosAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKozkeresetiTarsasagTagjaiAlrovat, ReadMemberWithRelationship(a, e)),
        AXML_READER(cgBetetiTarsasagBeltagjaAlrovat, ReadMemberWithRelationship(a, e)),
        AXML_READER(cgBetetiTarsasagKultagjaAlrovat, ReadMemberWithRelationship(a, e)),
        AXML_READER(cgKftKozosTulajdonuUzletreszTulajdonosaiAlrovat, ReadMemberWithRelationship(a, e)),
        AXML_READER(cgKulfoldiVallalkozasFioktelepenekVezetoTisztsegviseloiAlrovat,
                    ReadMemberWithRelationship(a, e)),
        AXML_READER(cgKulfoldiSzekhelyuEuGazdasagiEgyesulesKepviseleteAlrovat,
                    ReadMemberWithRelationship(a, e)),
        AXML_READER(cgEgyesulesTagjaiAlrovat, ReadMemberWithRelationship(a, e)),
        AXML_READER(cgKozosVallalatTagjaiAlrovat, ReadAxmlMember(a, e)),
        AXML_READER(cgVegrehajtoIrodaTagjaiAlrovat, ReadAxmlMember(a, e)),
        AXML_READER(cgEuGazdasagiEgyesulesTagjaiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKftTagokAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgReszvenyesekAdataiAlrovat, ReadShareholder(a, e)),
        AXML_READER(cgEuRtReszvenyesekAdataiAlrovat, ReadShareholder(a, e)),
        AXML_READER(cgVizgazdalkodasiTarsulatEllenorzoBizottsagiTagokAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKozjegyzoiIrodaTagjaiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKulfoldiVallalkozasAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKulfoldiVallalkozasFioktelepeAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKulfoldiVallalkozasFioktelepetNyilvantartoHatosagAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgKulfoldiSzekhelyuEuGazdasagiEgyesulesAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat, ReadAlrovat(a, e)),
        AXML_READER(cgHirdetmenyekKozzeteteleAlrovat, (ReadKozzetetelModja(a.kozzetetelModja, e), true)),
        AXML_READER(cgEuRtHirdetmenyekKozzeteteleAlrovat, (ReadKozzetetelModja(a.kozzetetelModja, e), true)),
        AXML_READER(cgNevreSzoloReszvenyekAlrovat, ReadCompanyDataXml(a.reszveny, e)),
        AXML_READER(cgReszvenyekSzamaNevertekeAlrovat, ReadCompanyDataXml(a.reszvenyAdatok, e)),
        AXML_READER(cgEuRtReszvenyAlrovat, ReadCompanyDataXml(a.reszvenyAdatok, e)),
        AXML_READER(cgAtvaltoztathatoKotvenyekAlrovat, ReadCompanyDataXml(a.kotveny, e)),
        AXML_READER(cgJegyzesiJogotBiztositoKotvenyekAlrovat, ReadCompanyDataXml(a.kotveny, e)),
        AXML_READER(cgEuRtAtvaltoztathatoKotvenyAlrovat, ReadCompanyDataXml(a.kotveny, e)),
        AXML_READER(cgEuRtJegyzesiKotvenyAlrovat, ReadCompanyDataXml(a.kotveny, e)),
        AXML_READER(cgBemutatoraSzoloReszvenyekAlrovat, ReadCompanyDataXml(a.reszveny, e)),
        AXML_READER(cgUzletreszenJelzalogAlrovat, ReadAlrovat(a, e)),
        {std::type_index(typeid(cgKulfoldiVallalkozasKepviselojeAlrovat)), &ReadNothing},
        {std::type_index(typeid(cgKulfoldiVallalkozastNyilvantartoHatosagAlrovat)), &ReadNothing},

        // Compounds.
        AXML_READER(cgTagoltCim, ReadCompanyDataXml(a, e)),
        AXML_READER(cgLakohely, ReadCompanyDataXml(a, e)),
        AXML_READER(cgKulfoldiLakohely, ReadCompanyDataXml(a, e)),
        AXML_READER(cgSzemelymutato, ReadCompanyDataXml(a, e)),
        AXML_READER(cgCegAzonosito, ReadCompanyDataXml(a, e)),
        AXML_READER(cgKezbesitesiMegbizott, ReadCompanyDataXml(a, e)),
        AXML_READER(cgKiskoruKepviseloje, ReadCompanyDataXml(a, e)),
        AXML_READER(cgKiskoruKepviseloje::cgKepviseloAdatai, ReadCompanyDataXml(a, e)),
        AXML_READER(cgTermeszetesSzemely, ReadCompanyDataXml(a, e)),
        AXML_READER(cgCegmutato, ReadCompanyDataXml(a, e)),
        AXML_READER(cgTisztseg, ReadCompanyDataXml(a, e)),
        AXML_READER(cgJogviszony, ReadCompanyDataXml(a, e)),
        AXML_READER(cgReszveny, ReadCompanyDataXml(a, e)),
        AXML_READER(cgReszvenyAdatok, ReadCompanyDataXml(a, e)),
        AXML_READER(cgKotveny, ReadCompanyDataXml(a, e)),
        AXML_READER(cgBemutatoraSzoloReszvenyekAlrovat::cgBemutatoraSzoloReszveny, ReadCompanyDataXml(a, e)),
        AXML_READER(cgUzletreszenJelzalogAlrovat::cgZalogJogosult, ReadCompanyDataXml(a, e)),
        AXML_READER(cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat::cgSzolgalatiHely,
                    ReadCompanyDataXml(a, e)),
        AXML_READER(cgKozjegyzoiIrodaTagjaiAlrovat::cgKozjegyzoTagokAdatai, ReadCompanyDataXml(a, e)),

        // Classes that read nothing in this vocabulary.
        {std::type_index(typeid(cgItem)), &ReadNothing},
        {std::type_index(typeid(cgDate)), &ReadNothing},
        {std::type_index(typeid(cgEnum)), &ReadNothing},
        {std::type_index(typeid(cgEnumBool)), &ReadNothing},
        {std::type_index(typeid(cgNyilvantartoHatosag)), &ReadNothing},
        {std::type_index(typeid(cgUzletreszenJelzalogAlrovat::cgZalogKotelezett)), &ReadNothing},
        {std::type_index(typeid(cgNyomtatvany)), &ReadNothing},
        {std::type_index(typeid(cgValtozasbejegyzesiKerelem)), &ReadNothing},
        {std::type_index(typeid(cgValtozasbejegyzesiKerelemAdatlap)), &ReadNothing},
        {std::type_index(typeid(cgValtozasbejegyzesiKerelemAltalanosAdatok)), &ReadNothing},
        {std::type_index(typeid(cgValtozasbejegyzesiKerelemCegformatolFuggoAdatok)), &ReadNothing},
    };
#undef AXML_READER
    return readers;
}

// ---------------------------------------------------------------------------------------------
// Documents

const QString kMalformed = u"A cégadatok XML-dokumentuma hibás vagy csonka, ezért nem olvasható be."_s;

// Reads the section elements below the document element into the request.
void ReadSections(cgNyomtatvany& root, const XMLNode* document, cgAxmlResult& result)
{
    // Sections are found in two steps, by the number in the "rovat" attribute and then by element
    // name. One that fits neither is reported and skipped, so the remaining sections are still
    // read and a result can hold both data and errors.
    cgValtozasbejegyzesiKerelem& request = root.request;
    for (int i = 0; i < document->GetChildCount(); ++i) {
        const XMLNode* child = document->GetChild(i);
        if (!child->IsElement())
            continue;
        cgRovat* rovat = nullptr;
        QString number;
        if (XMLTree::ReadAttribute(child->GetAttributes(), u"rovat", number) == 0)
            rovat = request.FindRovat(number);
        // Also reached when the attribute is there but its number is not known to the request, so
        // the name gets a chance in that case too.
        if (!rovat) {
            for (const auto& [key, section] : request.rovatByNumber) {
                if (section->name == child->GetName()) {
                    rovat = section;
                    break;
                }
            }
        }
        if (!rovat) {
            result.errors.append(platform::FormatW(u"A cégadatok ismeretlen elemet tartalmaznak: %s",
                                                   child->GetName()));
            continue;
        }
        ReadCompanyDataXml(*rovat, child);
        // Counts a section as soon as it is matched, even if it has no entry in force. In the same
        // way root.empty is cleared by the match alone.
        ++result.sectionsRead;
        root.empty = false;
    }
    // The second condition avoids a double report: if the document had only unknown elements, each
    // of them has already been listed.
    if (result.sectionsRead == 0 && result.errors.isEmpty())
        result.errors.append(u"A cégadatok egyetlen ismert rovatot sem tartalmaznak."_s);
}

struct NodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Public readers

bool ReadCompanyDataXml(cgTag& tag, const XMLNode* element)
{
    if (!element)
        return false;
    // Must come before the table lookup, which holds no sections. Passing the dereferenced cgRovat
    // selects the section overload; passing tag again would call this function without end.
    if (auto* rovat = dynamic_cast<cgRovat*>(&tag))
        return ReadCompanyDataXml(*rovat, element);
    const auto& readers = Readers();
    // typeid applied to the reference gives the dynamic type. Unknown classes answer false and are
    // left unchanged.
    const auto it = readers.find(std::type_index(typeid(tag)));
    return it != readers.end() && it->second(tag, element);
}

// Mirrors the two ways the cgTag overload can dispatch; a new way added there must be added here
// as well.
bool HasCompanyDataXmlReader(const cgTag& tag)
{
    return dynamic_cast<const cgRovat*>(&tag) || Readers().count(std::type_index(typeid(tag))) != 0;
}

bool ReadCompanyDataXml(cgRovat& rovat, const XMLNode* sectionElement)
{
    // Nothing to read counts as success here. The cgTag overload answers false for null before it
    // gets this far.
    if (!sectionElement)
        return true;
    // Entries still in force: no "a:HatalyossagVege", or one marked nil.
    std::vector<const XMLNode*> entries;
    for (int i = 0; i < sectionElement->GetChildCount(); ++i) {
        const XMLNode* child = sectionElement->GetChild(i);
        if (!child->IsElement())
            continue;
        // An end element that is not nil takes the entry out, whatever its text; the date is not
        // compared with today.
        const XMLNode* vege = Child(child, u"a:HatalyossagVege");
        if (vege && !IsNil(vege))
            continue;
        entries.push_back(child);
    }

    // The callbacks get a position in entries, not among the children of the section. If the
    // second of three children has ended, positions 0 and 1 stand for the first and the third.
    // Both lambdas refer to the local vector, so the reading must not be used after this function
    // returns.
    cgEntryReading reading;
    // The answer always holds a string; an entry without a number yields an empty one, not
    // nullopt.
    reading.number = [&entries](int entry) -> std::optional<QString> {
        QString number;
        Tree().GetText(entries[entry], number, u"a:Alrovat");
        return number;
    };
    // The cast selects the cgTag overload, which finds the reader by the dynamic type of the
    // entry.
    reading.read = [&entries](int entry, cgAlrovat& alrovat) {
        // Answers of the subsections are not examined: every entry is read.
        ReadCompanyDataXml(static_cast<cgTag&>(alrovat), entries[entry]);
        return true;
    };
    reading.numberMissingByCount = false;
    reading.stopOnFailure = false;
    rovat.ReadEntries(static_cast<int>(entries.size()), reading);
    return true;
}

bool ReadCompanyDataXml(cgTagoltCim& cim, const XMLNode* element)
{
    ReadAddressParts(cim, element, kAddress);
    return true;
}

bool ReadCompanyDataXml(cgLakohely& lakohely, const XMLNode* element)
{
    // The compound only wraps an address, so the element is passed on unchanged.
    return ReadCompanyDataXml(lakohely.tagoltCim, element);
}

bool ReadCompanyDataXml(cgKulfoldiLakohely& lakohely, const XMLNode* element)
{
    return ReadCompanyDataXml(lakohely.tagoltCim, element);
}

bool ReadCompanyDataXml(cgSzemelymutato& szemely, const XMLNode* element)
{
    // Reads flat from the entry. The two addresses are elements of their own and go to separate
    // compounds, so a person may have both.
    ReadItem(element, u"a:SzemelyNev", szemely.nev);
    ReadDate(element, u"a:SzuletesiIdo", szemely.szuletesiIdo);
    ReadItem(element, u"a:SzemelyAnyjaNeve", szemely.anyjaNeve);
    ReadCompound(element, u"a:SzemelyCim", szemely.lakohely);
    ReadCompound(element, u"a:SzemelyKulfoldiCim", szemely.kulfoldiLakohely);
    // choice changes only together with the tax identifier; without one, an earlier choice
    // remains.
    if (NotNil(element, u"a:Adoazonosito")) {
        ReadItem(element, u"a:Adoazonosito", szemely.adoazonositoJel);
        szemely.choice = 0;
    }
    return true;
}

bool ReadCompanyDataXml(cgCegAzonosito& ceg, const XMLNode* element)
{
    // (1) A company with its address given item by item.
    if (NotNil(element, u"a:CimHelyseg")) {
        const XMLNode* nev = Child(element, u"a:Nev");
        // Here only the exact value "true" rejects the company, unlike IsNil, for which the mere
        // presence of the attribute is enough. A name marked i:nil="false" is therefore accepted,
        // and a missing name element is accepted too.
        QString nil;
        if (nev && XMLTree::ReadAttribute(nev->GetAttributes(), u"i:nil", nil) == 0 && nil == u"true")
            return false;
        if (NotNil(element, u"a:Cegjegyzekszam")) {
            ReadItem(element, u"a:Cegjegyzekszam", ceg.cegjegyzekszam);
            ceg.idChoice = 0;
        }
        // TextOrEmpty, not ReadItem, because ReadItem would skip a name that carries i:nil with
        // some other value. A missing name sets the item to empty.
        ceg.nev.SetValue(TextOrEmpty(element, u"a:Nev"), true);
        ReadAddressParts(ceg.tagoltCim, element, kCimAddress);
        if (NotNil(element, u"a:Adoszam")) {
            ReadItem(element, u"a:Adoszam", ceg.adoszam);
            ceg.taxChoice = 0;
        }
        return true;
    }
    // (2) A member company.
    if (NotNil(element, u"a:TagCegNev")) {
        ReadCegIdentifier(ceg, element, u"a:TagCegjegyzekszam");
        ReadItem(element, u"a:TagCegNev", ceg.nev);
        ReadCompound(element, u"a:TagElemCim", ceg.tagoltCim);
        return true;
    }
    // (3) An enterprise ("Vallakozas" is spelt so in the vocabulary).
    if (NotNil(element, u"a:VallalkozasCegNev")) {
        ReadItem(element, u"a:VallalkozasCegNev", ceg.nev);
        ReadCompound(element, u"a:VallakozasElemCim", ceg.tagoltCim);
        return true;
    }
    // (4) An entitled company.
    if (!NotNil(element, u"a:Cegnev"))
        return false;
    ReadCegIdentifier(ceg, element, u"a:Cegjegyzekszam");
    ReadItem(element, u"a:Cegnev", ceg.nev);
    if (NotNil(element, u"a:Adoszam")) {
        ReadItem(element, u"a:Adoszam", ceg.adoszam);
        ceg.taxChoice = 0;
    }
    ReadCompound(element, u"a:JogosultElemCim", ceg.tagoltCim);
    return true;
}

bool ReadCompanyDataXml(cgKezbesitesiMegbizott& megbizott, const XMLNode* element)
{
    // A person as agent ends the reading here, so the company and the person belonging to it are
    // looked at only when this name is missing.
    if (NotNil(element, u"a:MegbizottSzemelyNev")) {
        megbizott.choice = 0;
        cgSzemelymutato& szemely = megbizott.szemelymutato;
        ReadItem(element, u"a:MegbizottSzemelyNev", szemely.nev);
        ReadItem(element, u"a:MegbizottSzemelyAnyjaNeve", szemely.anyjaNeve);
        ReadCompound(element, u"a:MegbizottSzemelyCim", szemely.lakohely);
        ReadCompound(element, u"a:MegbizottSzemelyKulfoldiCim", szemely.kulfoldiLakohely);
        return true;
    }
    if (NotNil(element, u"a:MegbizottCegNev")) {
        megbizott.choice = 1;
        cgCegAzonosito& ceg = megbizott.cegAzonosito;
        if (NotNil(element, u"a:MegbizottCegjegyzekszam")) {
            ReadItem(element, u"a:MegbizottCegjegyzekszam", ceg.cegjegyzekszam);
            ceg.idChoice = 0;
        }
        ReadItem(element, u"a:MegbizottCegNev", ceg.nev);
        // Both addresses go into the same compound. The foreign one is read second, so where both
        // carry a part, its value stands.
        ReadCompound(element, u"a:MegbizottElemCim", ceg.tagoltCim);
        ReadCompound(element, u"a:MegbizottElemKulfoldiCim", ceg.tagoltCim);
    }
    // A person belonging to the agent wins over a company agent.
    if (NotNil(element, u"a:HozzatartozoMegbizottSzemelyNev")) {
        // Only the choice moves to the person; the company data read above stays in cegAzonosito.
        megbizott.choice = 0;
        cgSzemelymutato& szemely = megbizott.szemelymutato;
        ReadItem(element, u"a:HozzatartozoMegbizottSzemelyNev", szemely.nev);
        ReadItem(element, u"a:HozzatartozoMegbizottSzemelyAnyjaNeve", szemely.anyjaNeve);
        ReadCompound(element, u"a:HozzatartozoMegbizottCim", szemely.lakohely);
        ReadCompound(element, u"a:HozzatartozoMegbizottKulfoldiCim", szemely.kulfoldiLakohely);
    }
    return true;
}

bool ReadCompanyDataXml(cgKiskoruKepviseloje& kepviseloje, const XMLNode* element)
{
    // The test comes before AddKepviseloAdatai so that no empty representative is added for a
    // person who has none.
    if (NotNil(element, u"a:TorvenyesKepviseloSzemelyNev"))
        ReadCompanyDataXml(kepviseloje.AddKepviseloAdatai(), element);
    return true;
}

bool ReadCompanyDataXml(cgKiskoruKepviseloje::cgKepviseloAdatai& adatai, const XMLNode* element)
{
    // Tested again because the class table can also call this reader directly, without the check
    // made by the cgKiskoruKepviseloje reader.
    if (NotNil(element, u"a:TorvenyesKepviseloSzemelyNev")) {
        ReadItem(element, u"a:TorvenyesKepviseloSzemelyNev", adatai.nev);
        ReadItem(element, u"a:TorvenyesKepviseloSzemelyAnyjaNeve", adatai.anyjaNeve);
        // One address field for two sources: the home address is preferred, and the foreign one is
        // used only when that is missing or nil.
        if (NotNil(element, u"a:TorvenyesKepviseloSzemelyCim"))
            ReadCompound(element, u"a:TorvenyesKepviseloSzemelyCim", adatai.tagoltCim);
        else
            ReadCompound(element, u"a:HozzatartozoKulfoldiCim", adatai.tagoltCim);
    }
    // These are the same "a:Megbizott..." elements that the cgTermeszetesSzemely reader uses for
    // the person's own agent, so an entry with a representative and an agent fills both places.
    ReadCompanyDataXml(adatai.kezbesitesiMegbizott, element);
    return true;
}

bool ReadCompanyDataXml(cgTermeszetesSzemely& szemely, const XMLNode* element)
{
    // All three parts read from the same flat element; agent and representative find their data by
    // prefixed names and change nothing when those are missing.
    ReadCompanyDataXml(szemely.szemelymutato, element);
    ReadCompanyDataXml(szemely.kezbesitesiMegbizott, element);
    ReadCompanyDataXml(szemely.kiskoruKepviseloje, element);
    return true;
}

bool ReadCompanyDataXml(cgCegmutato& cegmutato, const XMLNode* element)
{
    // The agent belongs to a company that was recognised.
    if (ReadCompanyDataXml(cegmutato.cegAzonosito, element))
        ReadCompanyDataXml(cegmutato.kezbesitesiMegbizott, element);
    return true;
}

void ReadTisztsegText(cgTisztseg& tisztseg, const QString& text)
{
    // The marker tells which table to search. From "ügyvezető (vezető tisztségviselő)" at is 10,
    // and the trimmed left part is "ügyvezető"; whatever follows the marker is dropped.
    static const QString kVezeto = u"(vezető tisztségviselő)"_s;
    const qsizetype at = text.indexOf(kVezeto);
    if (at >= 0) {
        const QString office = text.left(at).trimmed();
        tisztseg.vezetoTisztsegviselo.SetText(office);
        // An index of -1 after SetText means that the table does not know the office. It is then
        // kept as free text without the marker, with choice 2, and the other table is not tried.
        if (tisztseg.vezetoTisztsegviselo.index != -1) {
            tisztseg.choice = 0;
        } else {
            tisztseg.tisztseg.SetValue(office, true);
            tisztseg.choice = 2;
        }
        return;
    }
    // Without the marker only the table of tisztsegviselo is tried, with choice 1 on a match.
    // Otherwise the whole text is stored as given, so an unknown office is not lost.
    tisztseg.tisztsegviselo.SetText(text);
    if (tisztseg.tisztsegviselo.index != -1) {
        tisztseg.choice = 1;
    } else {
        tisztseg.tisztseg.SetValue(text, true);
        tisztseg.choice = 2;
    }
}

bool ReadCompanyDataXml(cgTisztseg& tisztseg, const XMLNode* element)
{
    // The guard keeps a missing office from reaching ReadTisztsegText, which would take the empty
    // text for an unknown office and set choice 2.
    if (NotNil(element, u"a:Tisztseg"))
        ReadTisztsegText(tisztseg, TextOrEmpty(element, u"a:Tisztseg"));
    return true;
}

bool ReadCompanyDataXml(cgJogviszony& jogviszony, const XMLNode* element)
{
    // The pair is chosen by its start element, and dates of the two pairs are not mixed. An end
    // date is read only along with the start date of its own pair.
    if (NotNil(element, u"a:TagsagKezdete")) {
        ReadDate(element, u"a:TagsagKezdete", jogviszony.kezdete);
        ReadDate(element, u"a:TagsagVege", jogviszony.vege);
    } else if (NotNil(element, u"a:JogviszonyKezdete")) {
        ReadDate(element, u"a:JogviszonyKezdete", jogviszony.kezdete);
        ReadDate(element, u"a:JogviszonyVege", jogviszony.vege);
    }
    return true;
}

bool ReadCompanyDataXml(cgReszvenyItems& reszveny, const XMLNode* element)
{
    ReadItem(element, u"a:Reszvenyfajta", reszveny.reszvenyfajta);
    ReadItem(element, u"a:Reszvenyosztaly", reszveny.reszvenyosztaly);
    ReadItem(element, u"a:Sorozat", reszveny.sorozatszam);
    ReadItem(element, u"a:Darabszam", reszveny.darab);
    ReadItem(element, u"a:Szam", reszveny.nevertek);
    ReadItem(element, u"a:Penz", reszveny.penznem);
    // Derived from darab and nevertek, so it has to stay behind both reads. It runs even if one of
    // them is missing.
    reszveny.szovegesen.SetProductInWords(reszveny.darab.value, reszveny.nevertek.value);
    ReadItem(element, u"a:Nev", reszveny.nev);
    return true;
}

bool ReadCompanyDataXml(cgKotveny& kotveny, const XMLNode* element)
{
    ReadItem(element, u"a:Darabszam", kotveny.darab);
    ReadItem(element, u"a:Szam", kotveny.nevertek);
    ReadItem(element, u"a:Penz", kotveny.penznem);
    // As with shares, the count and the nominal value must be read before this line.
    kotveny.szovegesen.SetProductInWords(kotveny.darab.value, kotveny.nevertek.value);
    return true;
}

bool ReadCompanyDataXml(cgBemutatoraSzoloReszvenyekAlrovat::cgBemutatoraSzoloReszveny& reszveny,
                        const XMLNode* element)
{
    // This class gets no kind, class or series of shares, which is why it does not go through the
    // cgReszvenyItems reader.
    ReadItem(element, u"a:Darabszam", reszveny.darab);
    ReadItem(element, u"a:Szam", reszveny.nevertek);
    ReadItem(element, u"a:Penz", reszveny.penznem);
    reszveny.szovegesen.SetProductInWords(reszveny.darab.value, reszveny.nevertek.value);
    ReadItem(element, u"a:Nev", reszveny.nev);
    return true;
}

bool ReadCompanyDataXml(cgUzletreszenJelzalogAlrovat::cgZalogJogosult& jogosult, const XMLNode* element)
{
    // Works as for a member entry: a named person first, else a company with "a:TagCegNev".
    ReadSubject(jogosult, element);
    return true;
}

bool ReadCompanyDataXml(cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat::cgSzolgalatiHely& hely,
                        const XMLNode* element)
{
    // The court's number ("r0218:JelzőSzám") is not in this vocabulary; its code goes to the name.
    ReadItem(element, u"a:BirosagJelzoszama", hely.birosagNeve);
    ReadCompound(element, u"a:Cim", hely.tagoltCim);
    return true;
}

bool ReadCompanyDataXml(cgKozjegyzoiIrodaTagjaiAlrovat::cgKozjegyzoTagokAdatai& adatai, const XMLNode* element)
{
    ReadCompound(element, u"a:Cim", adatai.tagoltCim);
    return true;
}

cgAxmlResult ReadCompanyDataXmlDocument(cgNyomtatvany& root, QStringView text)
{
    cgAxmlResult result;
    XMLNode* parsed = nullptr;
    const int rc = Tree().Parse(text, parsed);
    // Takes ownership before the result code is checked, so a tree handed over by a failed parse
    // is freed on the early return too.
    std::unique_ptr<XMLNode, NodeDeleter> document(parsed);
    // In this case root has not been touched; the result carries one error and no sections.
    if (rc != 0 || !document) {
        result.errors.append(kMalformed);
        return result;
    }
    ReadSections(root, document.get(), result);
    return result;
}

cgAxmlResult ReadCompanyDataXmlFile(cgNyomtatvany& root, const QString& path)
{
    QFile file(path);
    // Failure to open is reported in the result, in the same way as a parse error, so callers have
    // one place to look.
    if (!file.open(QIODevice::ReadOnly)) {
        cgAxmlResult result;
        result.errors.append(platform::FormatW(u"A cégadatok fájlja nem olvasható: %s", path));
        return result;
    }
    // XML without a byte-order mark is UTF-8 (the file layer would take such a file for ANSI
    // text and garble every accented letter); a mark selects UTF-8, UTF-16 or UTF-32.
    const QByteArray bytes = file.readAll();
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    // By default QStringDecoder drops a leading byte-order mark, so the parser's text begins with
    // the document itself.
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    const QString text = decoder(bytes);
    return ReadCompanyDataXmlDocument(root, text);
}

} // namespace tamrel

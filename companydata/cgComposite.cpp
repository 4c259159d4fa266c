/*
 * Names the compound items and writes their contents as XML. Binding runs from the top down: each
 * Bind names its own element through cgTag::Bind, then binds its members with itself as owner, and
 * nested compounds do the same for theirs. Writing follows the same tree, with WriteTag for single
 * items and WriteElement for nested compounds, in the order of the calls in WriteChildren and not
 * of those in Bind. Where an element allows alternatives, an integer choice field picks the one
 * written, and its starting value -1 picks none. Binding has to come before writing, since the
 * element names are set there.
 */
#include "companydata/cgComposite.h"

#include "patterns/CTagoltcimParts.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace tamrel {

// The compounds here inherit this empty body, so all their content goes out through WriteChildren.
void cgCompound::WriteAttributes(QTextStream&, const QString&) const {}

// ---------------------------------------------------------------------------------------------
// cgTagoltCim

void cgTagoltCim::Bind(cgTag* owner, bool write)
{
    // The caller's flag applies to the address element alone. The items get the same fixed flags
    // whoever owns the address, and of these only the one for tc:Hely is true.
    cgTag::Bind(u"tc:TagoltCím"_s, owner, write);
    orszag.Bind(u"orszag:Ország"_s, this, false);
    irsz.Bind(u"tc:Irsz"_s, this, false);
    hely.Bind(u"tc:Hely"_s, this, true);
    ker.Bind(u"tc:Ker"_s, this, false);
    terulet.Bind(u"tc:Terület"_s, this, false);
    jelleg.Bind(u"tc:Jelleg"_s, this, false);
    hsz.Bind(u"tc:Hsz"_s, this, false);
    epulet.Bind(u"tc:Épület"_s, this, false);
    lepcsohaz.Bind(u"tc:Lépcsőház"_s, this, false);
    szint.Bind(u"tc:Szint"_s, this, false);
    ajto.Bind(u"tc:Ajtó"_s, this, false);
}

void cgTagoltCim::WriteChildren(QTextStream& stream, const QString& indent) const
{
    // The braced list needs pointers of one type, so a member that is not a cgItem cannot join it
    // and would need a WriteTag call of its own. The list order is the element order in the
    // output.
    for (const cgItem* item : {&orszag, &irsz, &hely, &ker, &terulet, &jelleg, &hsz, &epulet,
                               &lepcsohaz, &szint, &ajto})
        item->WriteTag(stream, indent, 0);
}

// Copies by position: part 0 goes to irsz, part 1 to hely, and so on up to part 9, which goes to
// ajto.
bool cgTagoltCim::Assign(const CTagoltcimParts& parts)
{
    // The ten parts fill the other items only, so without this a country from an earlier fill
    // would stay beside the new address.
    orszag.SetValue(QString(), true);
    cgItem* items[] = {&irsz, &hely, &ker, &terulet, &jelleg, &hsz, &epulet, &lepcsohaz, &szint, &ajto};
    // Catches a differing number of parts at compile time, but not a differing order: swapping two
    // entries of items would still compile and put values under the wrong element names.
    static_assert(std::size(items) == CTagoltcimParts::Count);
    for (int i = 0; i < CTagoltcimParts::Count; ++i)
        items[i]->SetValue(parts.Parts()[i], true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Residences

void cgLakohely::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"szm:Lakóhely"_s, owner, write);
    // The address is bound with true even where the residence itself is bound with false, as
    // cgSzemelymutato does.
    tagoltCim.Bind(this, true);
}

void cgLakohely::WriteChildren(QTextStream& stream, const QString& indent) const
{
    tagoltCim.WriteElement(stream, indent);
}

void cgKulfoldiLakohely::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"szm:KülföldiLakóhely"_s, owner, write);
    tagoltCim.Bind(this, true);
}

void cgKulfoldiLakohely::WriteChildren(QTextStream& stream, const QString& indent) const
{
    tagoltCim.WriteElement(stream, indent);
}

// ---------------------------------------------------------------------------------------------
// cgSzemelymutato

void cgSzemelymutato::Bind(cgTag* owner, bool write)
{
    // Every alternative is bound whatever choice holds, so choice can be set or changed later
    // without binding again.
    cgTag::Bind(u"szm:Személymutató"_s, owner, write);
    nev.Bind(u"nev:Név"_s, this, true);
    szuletesiIdo.Bind(u"szm:SzületésiIdő"_s, this, false);
    anyjaNeve.Bind(u"anev:AnyjaNeve"_s, this, true);
    adoazonositoJel.Bind(u"aj:AdóazonosítóJel"_s, this, false);
    kulfoldiAdoazonositoJel.Bind(u"szm:KülföldiAdóazonosítóJel"_s, this, false);
    orszag.Bind(u"orszag:Ország"_s, this, false);
    nincsAdoazonositoJel.Bind(u"naj:NincsAdóazonosítóJel"_s, this, false);
    lakohely.Bind(this, false);
    kulfoldiLakohely.Bind(this, false);
}

void cgSzemelymutato::WriteChildren(QTextStream& stream, const QString& indent) const
{
    nev.WriteTag(stream, indent, 0);
    szuletesiIdo.WriteTag(stream, indent, 0);
    anyjaNeve.WriteTag(stream, indent, 0);
    // Writes one alternative at most. With choice 1 the foreign tax identifier is followed by its
    // country, and a value left in adoazonositoJel stays in memory but does not reach the output.
    // With -1 the mother's name is followed directly by the residences.
    switch (choice) {
    case 0:
        adoazonositoJel.WriteTag(stream, indent, 0);
        break;
    case 1:
        kulfoldiAdoazonositoJel.WriteTag(stream, indent, 0);
        orszag.WriteTag(stream, indent, 0);
        break;
    case 2:
        nincsAdoazonositoJel.WriteTag(stream, indent, 0);
        break;
    default:
        break;
    }
    // The residences lie outside the choice: both are offered to the stream, the domestic one
    // first.
    lakohely.WriteElement(stream, indent);
    kulfoldiLakohely.WriteElement(stream, indent);
}

// ---------------------------------------------------------------------------------------------
// cgCegAzonosito

void cgCegAzonosito::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"ca:CégAzonosító"_s, owner, write);
    cegjegyzekszam.Bind(u"cgjsz:Cégjegyzékszám"_s, this, false);
    nyilvantartasiSzam.Bind(u"nysz:NyilvántartásiSzám"_s, this, false);
    kulfoldiNyilvantartasiSzam.Bind(u"kny:KülföldiNyilvántartásiSzám"_s, this, false);
    kulfoldiNyilvantartoHatosagNeve.Bind(u"kny:KülföldiNyilvántartóHatóságNeve"_s, this, false);
    nev.Bind(u"nev:Név"_s, this, true);
    tagoltCim.Bind(this, true);
    adoszam.Bind(u"ca:Adószám"_s, this, false);
    kulfoldiAdoszam.Bind(u"ca:KülföldiAdószám"_s, this, false);
    // This country goes with the foreign tax number and is separate from the orszag inside
    // tagoltCim, although both carry the same element name.
    orszag.Bind(u"orszag:Ország"_s, this, false);
    nincsAdoszam.Bind(u"ca:NincsAdószám"_s, this, false);
}

void cgCegAzonosito::WriteChildren(QTextStream& stream, const QString& indent) const
{
    // Independent of taxChoice below. For example, idChoice 0 with taxChoice 2 gives
    // cgjsz:Cégjegyzékszám, nev:Név, tc:TagoltCím and ca:NincsAdószám, in that order.
    switch (idChoice) {
    case 0:
        cegjegyzekszam.WriteTag(stream, indent, 0);
        break;
    case 1:
        nyilvantartasiSzam.WriteTag(stream, indent, 0);
        break;
    case 2:
        kulfoldiNyilvantartasiSzam.WriteTag(stream, indent, 0);
        kulfoldiNyilvantartoHatosagNeve.WriteTag(stream, indent, 0);
        break;
    default:
        break;
    }
    nev.WriteTag(stream, indent, 0);
    tagoltCim.WriteElement(stream, indent);
    switch (taxChoice) {
    case 0:
        adoszam.WriteTag(stream, indent, 0);
        break;
    case 1:
        kulfoldiAdoszam.WriteTag(stream, indent, 0);
        orszag.WriteTag(stream, indent, 0);
        break;
    case 2:
        nincsAdoszam.WriteTag(stream, indent, 0);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// cgKezbesitesiMegbizott

void cgKezbesitesiMegbizott::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"km:KézbesítésiMegbízott"_s, owner, write);
    // Both alternatives are bound with true, yet they never appear together, because WriteChildren
    // calls at most one of them.
    szemelymutato.Bind(this, true);
    cegAzonosito.Bind(this, true);
}

void cgKezbesitesiMegbizott::WriteChildren(QTextStream& stream, const QString& indent) const
{
    // Any value other than 0 or 1 leaves the agent without content, including the initial -1.
    if (choice == 0)
        szemelymutato.WriteElement(stream, indent);
    else if (choice == 1)
        cegAzonosito.WriteElement(stream, indent);
}

// ---------------------------------------------------------------------------------------------
// cgTisztseg

void cgTisztseg::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"tisztseg:Tisztség"_s, owner, write);
    // Unlike in the other compounds, the items take over the caller's flag, so the way the office
    // is bound also decides how its alternatives are bound.
    vezetoTisztsegviselo.Bind(u"tisztseg:VezetőTisztségviselő"_s, this, write);
    tisztsegviselo.Bind(u"tisztseg:Tisztségviselő"_s, this, write);
    // The free-text item has the same qualified name as the element around it, so choice 2 writes
    // a tisztseg:Tisztség inside a tisztseg:Tisztség.
    tisztseg.Bind(u"tisztseg:Tisztség"_s, this, write);
}

void cgTisztseg::WriteChildren(QTextStream& stream, const QString& indent) const
{
    if (choice == 0)
        vezetoTisztsegviselo.WriteTag(stream, indent, 0);
    else if (choice == 1)
        tisztsegviselo.WriteTag(stream, indent, 0);
    else if (choice == 2)
        tisztseg.WriteTag(stream, indent, 0);
}

// ---------------------------------------------------------------------------------------------
// cgKiskoruKepviseloje

void cgKiskoruKepviseloje::cgKepviseloAdatai::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"szat:KépviselőAdatai"_s, owner, write);
    nev.Bind(u"nev:Név"_s, this, true);
    anyjaNeve.Bind(u"anev:AnyjaNeve"_s, this, true);
    tagoltCim.Bind(this, true);
    kezbesitesiMegbizott.Bind(this, false);
}

void cgKiskoruKepviseloje::cgKepviseloAdatai::WriteChildren(QTextStream& stream,
                                                            const QString& indent) const
{
    nev.WriteTag(stream, indent, 0);
    anyjaNeve.WriteTag(stream, indent, 0);
    tagoltCim.WriteElement(stream, indent);
    kezbesitesiMegbizott.WriteElement(stream, indent);
}

void cgKiskoruKepviseloje::Bind(cgTag* owner, bool write)
{
    // There is nothing further to bind, as the list starts empty and AddKepviseloAdatai binds each
    // entry it creates.
    cgTag::Bind(u"szat:KiskorúKépviselője"_s, owner, write);
}

void cgKiskoruKepviseloje::WriteChildren(QTextStream& stream, const QString& indent) const
{
    for (const auto& entry : kepviseloAdatai)
        entry->WriteElement(stream, indent);
}

cgKiskoruKepviseloje::cgKepviseloAdatai& cgKiskoruKepviseloje::AddKepviseloAdatai()
{
    // The entry lives on the heap because its members are bound with its address as owner. When
    // the vector grows, only the pointers move, so that address and the references returned
    // earlier stay valid.
    auto entry = std::make_unique<cgKepviseloAdatai>();
    entry->Bind(this, true);
    kepviseloAdatai.push_back(std::move(entry));
    // Goes through the list because entry is null after the move.
    return *kepviseloAdatai.back();
}

// ---------------------------------------------------------------------------------------------
// Persons and companies in a role

void cgTermeszetesSzemely::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"tsz:TermészetesSzemély"_s, owner, write);
    szemelymutato.Bind(this, true);
    alairoTanusitvany.Bind(u"szat:AláíróTanúsítvány"_s, this, false);
    // This agent belongs to the person. Each representative in kiskoruKepviseloje has an agent of
    // its own, written inside that representative's element.
    kezbesitesiMegbizott.Bind(this, false);
    kiskoruKepviseloje.Bind(this, false);
}

void cgTermeszetesSzemely::WriteChildren(QTextStream& stream, const QString& indent) const
{
    szemelymutato.WriteElement(stream, indent);
    alairoTanusitvany.WriteTag(stream, indent, 0);
    kezbesitesiMegbizott.WriteElement(stream, indent);
    kiskoruKepviseloje.WriteElement(stream, indent);
}

void cgCegmutato::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"cm:Cégmutató"_s, owner, write);
    cegAzonosito.Bind(this, true);
    // The agent holds a bare cgCegAzonosito and not a cgCegmutato, so an agent has no agent of its
    // own and the nesting by value comes to an end.
    kezbesitesiMegbizott.Bind(this, false);
}

void cgCegmutato::WriteChildren(QTextStream& stream, const QString& indent) const
{
    cegAzonosito.WriteElement(stream, indent);
    kezbesitesiMegbizott.WriteElement(stream, indent);
}

void cgJogviszony::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"jv:Jogviszony"_s, owner, write);
    kezdete.Bind(u"jv:Kezdete"_s, this, false);
    vege.Bind(u"jv:Vége"_s, this, false);
}

void cgJogviszony::WriteChildren(QTextStream& stream, const QString& indent) const
{
    kezdete.WriteTag(stream, indent, 0);
    vege.WriteTag(stream, indent, 0);
}

void cgNyilvantartoHatosag::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"nyh:NyilvántartóHatóság"_s, owner, write);
    nev.Bind(u"nev:Név"_s, this, true);
    nyilvantartasiSzam.Bind(u"nysz:NyilvántartásiSzám"_s, this, false);
}

void cgNyilvantartoHatosag::WriteChildren(QTextStream& stream, const QString& indent) const
{
    nev.WriteTag(stream, indent, 0);
    nyilvantartasiSzam.WriteTag(stream, indent, 0);
}

// ---------------------------------------------------------------------------------------------
// Shares and bonds

void cgReszvenyItems::BindItems(const QString& tagName, cgTag* owner, bool write)
{
    // The element name is the only thing in which the two share classes differ. A change to the
    // items or flags below affects both.
    cgTag::Bind(tagName, owner, write);
    reszvenyfajta.Bind(u"reszveny:Részvényfajta"_s, this, true);
    reszvenyosztaly.Bind(u"reszveny:Részvényosztály"_s, this, false);
    sorozatszam.Bind(u"reszveny:Sorozatszám"_s, this, false);
    darab.Bind(u"db:Darab"_s, this, true);
    nevertek.Bind(u"nevertek:Névérték"_s, this, true);
    penznem.Bind(u"pn:Pénznem"_s, this, true);
    // Keeps the r0410 prefix under reszveny:RészvényAdatok as well, and in cgKotveny.
    szovegesen.Bind(u"r0410:Szövegesen"_s, this, true);
    nev.Bind(u"nev:Név"_s, this, true);
}

void cgReszvenyItems::WriteChildren(QTextStream& stream, const QString& indent) const
{
    for (const cgItem* item : {&reszvenyfajta, &reszvenyosztaly, &sorozatszam, &darab, &nevertek,
                               &penznem, &szovegesen, &nev})
        item->WriteTag(stream, indent, 0);
}

void cgReszveny::Bind(cgTag* owner, bool write)
{
    BindItems(u"r0410:Részvény"_s, owner, write);
}

void cgReszvenyAdatok::Bind(cgTag* owner, bool write)
{
    BindItems(u"reszveny:RészvényAdatok"_s, owner, write);
}

void cgKotveny::Bind(cgTag* owner, bool write)
{
    cgTag::Bind(u"kotveny:Kötvény"_s, owner, write);
    darab.Bind(u"db:Darab"_s, this, true);
    nevertek.Bind(u"nevertek:Névérték"_s, this, true);
    penznem.Bind(u"pn:Pénznem"_s, this, true);
    szovegesen.Bind(u"r0410:Szövegesen"_s, this, true);
}

void cgKotveny::WriteChildren(QTextStream& stream, const QString& indent) const
{
    // These items use the same element names as their counterparts in cgReszvenyItems, but are
    // bound separately, so a renamed element has to be changed in both places.
    for (const cgItem* item : {&darab, &nevertek, &penznem, &szovegesen})
        item->WriteTag(stream, indent, 0);
}

} // namespace tamrel

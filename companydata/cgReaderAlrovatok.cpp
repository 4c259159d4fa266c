// The subsection readers of the company-extract answer ("ns1:Alrovat" entries), one per
// subsection family, and the share readers they use.

#include "companydata/cgAlrovatok.h"
#include "companydata/cgReader.h"
#include "patterns/CTagoltcimParts.h"
#include "patterns/TaggedAddress.h"

using namespace Qt::StringLiterals;

namespace tamrel {

namespace {

const QString kPerson = u"személy"_s;
const QString kCompany = u"cég"_s;
const QString kPlaceholder = u"??"_s;

// The text of the entry's first "ns1:Ertek"; false when it has none.
bool Value(const XMLNode* entry, QString& text)
{
    return ns1::TextAt(entry, u"ns1:Ertek", text);
}

// The subject's legal relationship, when the entry carries one.
void ReadRelationship(const XMLNode* entry, cgJogviszony& jogviszony)
{
    // The relationship hangs under "ns1:Szemely" beside the subject, so callers pass the whole
    // entry and not the subject. An entry without one leaves jogviszony as it was and does not
    // make the caller fail.
    if (const XMLNode* relationship = ns1::Find(entry, u"ns1:Szemely/ns1:alrovat_adatok/ns1:jogviszony"))
        jogviszony.ReadFormData(relationship);
}

// A member given as a natural person or as a company: false without subject or type.
template <typename Alrovat>
bool ReadMember(Alrovat& alrovat, const XMLNode* entry)
{
    // Both refusals come before choice is touched, so a false answer leaves the member fields of
    // the subsection as they were.
    const XMLNode* subject = ns1::Subject(entry);
    if (!subject)
        return false;
    const QString type = ns1::SubjectType(subject);
    if (type.isEmpty())
        return false;
    // Only the exact company type selects the company branch: "cég" gives choice 1 and fills
    // cegmutato, while "személy" or any other non-empty type gives choice 0 and fills
    // termeszetesSzemely.
    if (type == kCompany) {
        alrovat.choice = 1;
        alrovat.cegmutato.ReadFormData(subject, nullptr);
    } else {
        alrovat.choice = 0;
        alrovat.termeszetesSzemely.ReadFormData(subject);
    }
    return true;
}

template <typename Alrovat>
void ReadVotingRight(Alrovat& alrovat, const XMLNode* entry)
{
    QString text;
    if (ns1::TextAt(ns1::Subject(entry), u"ns1:szavazati_jog_merteke", text))
        alrovat.szavazatiJogMerteke.SetText(text);
}

// Share values by their "leiro", then the total in words followed by the currency.
template <typename Shares>
void ReadShares(Shares& shares, cgItem* kind, const XMLNode* entry)
{
    // The values may come in any order, which is why the total is worked out only after the loop.
    // An unknown leiro is passed over, and so is "reszvenyfajta" when kind is null, because no
    // later branch matches it.
    ns1::ForEachLeiro(entry, [&](const QString& leiro, const QString& text) {
        if (leiro == u"reszvenyfajta"_s && kind)
            kind->SetValue(text, true);
        else if (leiro == u"darabszam"_s)
            shares.darab.SetValue(text, true);
        else if (leiro == u"nev"_s)
            shares.nev.SetValue(text, true);
        else if (leiro == u"nevertek"_s)
            shares.nevertek.SetValue(text, true);
        else if (leiro == u"penznem"_s)
            shares.penznem.SetValue(text, true);
    });
    // The words need both factors: a count of 100 and a nominal value of 1000 give the product
    // 100000 in words, and a currency "HUF" is then appended after a space. With one factor
    // missing nothing is composed, even when the currency is known.
    if (shares.darab.hasData && shares.nevertek.hasData) {
        shares.szovegesen.SetProductInWords(shares.darab.value, shares.nevertek.value);
        if (shares.penznem.hasData)
            shares.szovegesen.SetValue(shares.szovegesen.value + u' ' + shares.penznem.value, true);
    }
}

} // namespace

// The answer is true whatever was found, so an entry without any share value still counts as read.
bool cgReszvenyItems::ReadFormData(const XMLNode* entry)
{
    ReadShares(*this, &reszvenyfajta, entry);
    return true;
}

bool cgBemutatoraSzoloReszvenyekAlrovat::cgBemutatoraSzoloReszveny::ReadFormData(const XMLNode* entry)
{
    ReadShares(*this, nullptr, entry);
    return true;
}

bool cgKozjegyzoiIrodaTagjaiAlrovat::cgKozjegyzoTagokAdatai::ReadFormData(const XMLNode* entry)
{
    QString text;
    if (ns1::TextAt(ns1::Subject(entry), u"ns1:szemely_befolyasolas_merteke", text))
        szavazatiJogTerjedelme.SetValue(text, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names, addresses, dates

bool cgCegnevAlrovat::ReadFormData(const XMLNode* node)
{
    // The true given to SetValue marks the item as holding data, so it is set only when there is
    // text. An entry without a name is still answered with true; in ReadEntries a false could end
    // the numbered pass and drop the entries behind it.
    QString text;
    if (Value(node, text))
        nev.SetValue(text, true);
    return true;
}

bool cgCegRovidNeveAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        nev.SetValue(text, true);
    return true;
}

bool cgCegIdegenNeveAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        nev.SetValue(text, true);
    return true;
}

bool cgCegSzekhelyeAlrovat::ReadFormData(const XMLNode* node)
{
    if (const XMLNode* address = ns1::Find(node, u"ns1:Cim"))
        tagoltCim.ReadFormData(address);
    return true;
}

bool cgCegTelephelyeAlrovat::ReadFormData(const XMLNode* node)
{
    if (const XMLNode* address = ns1::Find(node, u"ns1:Cim"))
        tagoltCim.ReadFormData(address);
    return true;
}

bool cgCegFioktelepeAlrovat::ReadFormData(const XMLNode* node)
{
    if (const XMLNode* address = ns1::Find(node, u"ns1:Cim"))
        tagoltCim.ReadFormData(address);
    return true;
}

bool cgKozpontiUgyintezesHelyeAlrovat::ReadFormData(const XMLNode* node)
{
    // A missing element leaves the address untouched, whereas one without text goes on to the
    // splitter and Assign with an empty string.
    if (!ns1::Find(node, u"ns1:Ertek"))
        return true;
    const QString text = ns1::Text(node, u"ns1:Ertek");
    // The splitter's parts are used only when it understood the address, and never its "??"
    // placeholders; an address it did not understand is kept whole as the place.
    CTagoltcimParts parts;
    if (SplitAddressText(text, parts)) {
        for (QString* part : {&parts.Irsz, &parts.Hely, &parts.Ker, &parts.Terulet, &parts.Jelleg, &parts.Hsz,
                              &parts.Epulet, &parts.Lepcsohaz, &parts.Szint, &parts.Ajto}) {
            if (*part == kPlaceholder)
                part->clear();
        }
    } else {
        // Starting from fresh parts keeps anything a failed split left behind from mixing with the
        // whole text.
        parts = CTagoltcimParts();
        parts.Hely = text;
    }
    tagoltCim.Assign(parts);
    return true;
}

bool cgAlapitoOkiratKelteAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        if (leiro == u"okiratdatum"_s)
            okiratDatuma.SetDate(text);
    });
    return true;
}

bool cgMukodesBefejezeseAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        befejezesIdeje.SetDate(text);
    return true;
}

bool cgJegyzettTokeAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        if (leiro == u"osszesen"_s)
            osszeg.SetValue(text, true);
        else if (leiro == u"penznem"_s)
            penznem.SetValue(text, true);
    });
    // The total is what the subsection needs: without it the answer is false, even when a currency
    // was read. With "3000000" and "HUF" the words for the number are stored first, then " HUF" is
    // appended to them.
    if (!osszeg.hasData)
        return false;
    szovegesen.SetNumberInWords(osszeg.value);
    if (penznem.hasData)
        szovegesen.SetValue(szovegesen.value + u' ' + penznem.value, true);
    return true;
}

bool cgJogelodAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        // The register number is stored without spaces and hyphens: "01-09-123456" becomes
        // "0109123456". The copy is needed because remove changes the string in place and text is
        // const.
        if (leiro == u"cegjegyzekszam"_s)
            cegjegyzekszam.SetValue(QString(text).remove(u' ').remove(u'-'), true);
        else if (leiro == u"nev"_s)
            jogelodElnevezese.SetValue(text, true);
    });
    return true;
}

bool cgJogutodAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        if (leiro == u"cegjegyzekszam"_s)
            cegjegyzekszam.SetValue(QString(text).remove(u' ').remove(u'-'), true);
        else if (leiro == u"nev"_s)
            jogutodElnevezese.SetValue(text, true);
    });
    return true;
}

bool cgKamaraiTagsagAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        if (leiro == u"megnevezes"_s)
            nev.SetValue(text, true);
        else if (leiro == u"szamjel"_s)
            szamjel.SetValue(text, true);
    });
    return true;
}

bool cgElektronikusElerhetosegAlrovat::ReadFormData(const XMLNode* node)
{
    ns1::ForEachLeiro(node, [&](const QString& leiro, const QString& text) {
        // Two leiro names feed elektronikusKezbesitesiCim, so when an entry has both, the one
        // further down is set last.
        if (leiro == u"email"_s)
            email.SetValue(text, true);
        else if (leiro == u"szemely_email"_s || leiro == u"kezbesitesi_cim"_s)
            elektronikusKezbesitesiCim.SetValue(text, true);
    });
    return true;
}

bool cgOsszevontBeszamoloAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (!Value(node, text))
        return false;
    // One text is offered to two choice items in turn; index -1 after SetText means the item did
    // not recognise it. anyavallalat has precedence, and the answer is false when neither
    // recognises the text.
    anyavallalat.SetText(text);
    if (anyavallalat.index != -1)
        return true;
    leanyvallalat.SetText(text);
    return leanyvallalat.index != -1;
}

bool cgMerlegfordulonapAlrovat::ReadFormData(const XMLNode* node)
{
    // Month and day are the first two runs of digits; a day at the very end of its text lets
    // the next value continue.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // ForEachChild cannot be left early, so done turns the remaining calls into no-ops. With no
    // value at all the body never runs and the answer stays true.
    bool result = true;
    bool done = false;
    ns1::ForEachChild(node, u"ns1:Ertek", [&](const XMLNode* value) {
        if (done)
            return;
        const QString t = ns1::Text(value, {});
        qsizetype a = 0;
        // Traced on "12.31.": the month is "12" (a 0, firstEnd 2), the day "31" (b 3, secondEnd
        // 5), and the full stop behind it leads to done. In "12.31" secondEnd equals the length,
        // so done stays false and a following value is read from its start as well.
        while (a < t.size() && !isDigit(t[a]))
            ++a;
        // Without a digit the scan restarts at 0. Empty text then ends in the branch for a month
        // at the end of the text, while "abc" gives an empty month and, having no second run, the
        // answer false.
        if (a == t.size())
            a = 0;
        qsizetype firstEnd = a;
        while (firstEnd < t.size() && isDigit(t[firstEnd]))
            ++firstEnd;
        // Digits reaching the end of the text leave no day to look for: "12" alone sets the month,
        // leaves the day and is accepted.
        if (firstEnd == t.size()) {
            merlegfordulonapHonap.SetText(t.mid(a));
            done = true;
            return;
        }
        merlegfordulonapHonap.SetText(t.mid(a, firstEnd - a));
        qsizetype b = firstEnd;
        while (b < t.size() && !isDigit(t[b]))
            ++b;
        // Something follows the month but holds no digit, as in "12.", and the entry is refused
        // although the month is already set.
        if (b == t.size()) {
            result = false;
            done = true;
            return;
        }
        qsizetype secondEnd = b;
        while (secondEnd < t.size() && isDigit(t[secondEnd]))
            ++secondEnd;
        if (secondEnd == t.size()) {
            merlegfordulonapNap.SetText(t.mid(b));
            return;
        }
        merlegfordulonapNap.SetText(t.mid(b, secondEnd - b));
        done = true;
    });
    return result;
}

bool cgUgyvezetesTipusaAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        rtUgyvezetesTipusa.SetText(text);
    return true;
}

bool cgEuRtUgyvezetesTipusaAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        rtUgyvezetesTipusa.SetText(text);
    return true;
}

bool cgVizgazdalkodasiTarsulatTipusaAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (Value(node, text))
        vizgazdalkodasiTarsulatTipus.SetText(text);
    return true;
}

bool cgReszvenyatruhazasAlrovat::ReadFormData(const XMLNode* node)
{
    // Three outcomes: no "ns1:Ertek" leaves korlatozas unset, one without text gives index 0, and
    // one with text gives index 1; the wording of the text plays no part.
    if (ns1::Find(node, u"ns1:Ertek")) {
        QString text;
        korlatozas.SetIndex(Value(node, text) ? 1 : 0);
    }
    return true;
}

bool cgHirdetmenyekKozzeteteleAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    // Unlike in the name readers, missing text is a failure here, which in the numbered pass of
    // ReadEntries ends the section when stopOnFailure is set.
    if (!Value(node, text))
        return false;
    kozzetetelModja.SetValue(text, true);
    return true;
}

bool cgEuRtHirdetmenyekKozzeteteleAlrovat::ReadFormData(const XMLNode* node)
{
    QString text;
    if (!Value(node, text))
        return false;
    kozzetetelModja.SetValue(text, true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shares

bool cgNevreSzoloReszvenyekAlrovat::ReadFormData(const XMLNode* node)
{
    return reszveny.ReadFormData(node);
}

bool cgReszvenyekSzamaNevertekeAlrovat::ReadFormData(const XMLNode* node)
{
    return reszvenyAdatok.ReadFormData(node);
}

bool cgEuRtReszvenyAlrovat::ReadFormData(const XMLNode* node)
{
    return reszvenyAdatok.ReadFormData(node);
}

bool cgBemutatoraSzoloReszvenyekAlrovat::ReadFormData(const XMLNode* node)
{
    return reszveny.ReadFormData(node);
}

// ---------------------------------------------------------------------------------------------
// Officers, auditors, board members

bool cgKepviseletreJogosultakAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    tisztseg.ReadFormData(subject);
    // The company reader gets this subsection as its second argument, where the other callers here
    // pass null. Any type other than the company one, a missing one included, is read as a person,
    // while ReadMember refuses a missing type.
    if (ns1::SubjectType(subject) == kCompany)
        cegmutato.ReadFormData(subject, this);
    else
        ReadRepresentation(subject);
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKepviseletreJogosultakAlrovat::ReadRepresentation(const XMLNode* subject)
{
    const QString mode = ns1::Text(subject, u"ns1:szemely_kepviselet_mod");
    // Only these two spellings set an index; another or missing mode leaves kepviseletModja unset.
    if (mode == u"együttes"_s)
        kepviseletModja.SetIndex(1);
    else if (mode == u"önálló"_s)
        kepviseletModja.SetIndex(0);
    QString text;
    // meghatarozoAlairo and cimpeldanyCsatolva get an index in either case, 1 when their element
    // has text and 0 otherwise; what the text says is not looked at.
    meghatarozoAlairo.SetIndex(ns1::TextAt(subject, u"ns1:alairo", text) ? 1 : 0);
    if (ns1::TextAt(subject, u"ns1:masik_alairo", text))
        masikAlairoNeve.SetValue(text, true);
    cimpeldanyCsatolva.SetIndex(ns1::TextAt(subject, u"ns1:nyilatkozat", text) ? 1 : 0);
    termeszetesSzemely.ReadFormData(subject);
    return true;
}

bool cgKonyvvizsgalokAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    if (ns1::SubjectType(subject) == kCompany) {
        cegmutato.ReadFormData(subject, nullptr);
        // The auditing company's auditor in person.
        const XMLNode* nested = ns1::Find(subject, u"ns1:alany");
        // The inner subject is told by "ns1:szemely_tipus" with the text "Természetes személy", a
        // different element and wording from the "személy" that SubjectType returns. When it does
        // not match, only the company is filled.
        if (ns1::Text(nested, u"ns1:szemely_tipus") == u"Természetes személy"_s)
            termeszetesSzemely.ReadFormData(nested);
    } else {
        termeszetesSzemely.ReadFormData(subject);
    }
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgFelugyelobizottsagiTagokAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    // The subject's type is not asked for: whatever it says, the entry is read as a natural
    // person.
    termeszetesSzemely.ReadFormData(subject);
    QString text;
    munkavallaloKuldott.SetIndex(ns1::TextAt(subject, u"ns1:nyilatkozat", text) ? 1 : 0);
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgVizgazdalkodasiTarsulatEllenorzoBizottsagiTagokAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    termeszetesSzemely.ReadFormData(subject);
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKozjegyzoiIrodaTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    termeszetesSzemely.ReadFormData(subject);
    // Passing subject here would make the inner look-up of "ns1:Szemely/ns1:alany" start too deep
    // and find nothing.
    kozjegyzoTagokAdatai.ReadFormData(node);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Members

bool cgKozkeresetiTarsasagTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    // Without subject or type the entry fails before the relationship is read, so jogviszony stays
    // untouched; the member readers below that read a relationship keep this order.
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgBetetiTarsasagBeltagjaAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgBetetiTarsasagKultagjaAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKftKozosTulajdonuUzletreszTulajdonosaiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKulfoldiVallalkozasKepviselojeAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKulfoldiVallalkozasFioktelepenekVezetoTisztsegviseloiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgEgyesulesTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgKozosVallalatTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    // Only the member is read; a relationship in the entry is not taken over, here and in the next
    // two readers.
    return ReadMember(*this, node);
}

bool cgEuGazdasagiEgyesulesTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    return ReadMember(*this, node);
}

bool cgVegrehajtoIrodaTagjaiAlrovat::ReadFormData(const XMLNode* node)
{
    return ReadMember(*this, node);
}

bool cgKftTagokAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadVotingRight(*this, node);
    ReadRelationship(node, jogviszony);
    return true;
}

bool cgReszvenyesekAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadVotingRight(*this, node);
    return true;
}

bool cgEuRtReszvenyesekAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    if (!ReadMember(*this, node))
        return false;
    ReadVotingRight(*this, node);
    return true;
}

bool cgCegtulajdonosAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    // Other subject types are accepted with nothing read: an owner of type "cég" leaves
    // szemelymutato unset and the answer is true.
    if (ns1::SubjectType(subject) == kPerson)
        szemelymutato.ReadFormData(subject);
    return true;
}

bool cgVegrehajtoIrodaOnalloBirosagiVegrehajtoTagjanakAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    const QString type = ns1::SubjectType(subject);
    // A missing type passes as a person, but a different one is refused: "cég" gives false here,
    // while cgCegtulajdonosAlrovat answers true to it.
    if (!type.isEmpty() && type != kPerson)
        return false;
    szemelymutato.ReadFormData(subject);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Companies

bool cgOsszevontBeszamoloCegeiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject || ns1::SubjectType(subject) != kCompany)
        return false;
    cegmutato.ReadFormData(subject, nullptr);
    return true;
}

bool cgKulfoldiVallalkozasAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject || ns1::SubjectType(subject) != kCompany)
        return false;
    cegmutato.ReadFormData(subject, nullptr);
    return true;
}

bool cgKulfoldiVallalkozasFioktelepeAdataiAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (!subject)
        return false;
    // Only a missing subject fails; a subject that is no company is accepted with cegmutato left
    // unset, unlike in the two readers above.
    if (ns1::SubjectType(subject) == kCompany)
        cegmutato.ReadFormData(subject, nullptr);
    return true;
}

// ReadEntries appends the subsection before reading it, so the constant false does not remove it.
// In the numbered pass it does skip afterRead, and with stopOnFailure set it would drop the
// entries behind this one, so the section's reader has to clear that flag to get past the first
// numbered entry.
bool cgKulfoldiVallalkozastNyilvantartoHatosagAlrovat::ReadFormData(const XMLNode* node)
{
    const XMLNode* subject = ns1::Subject(node);
    if (subject && ns1::SubjectType(subject) == kCompany) {
        // The authority's name is taken whether or not the answer gives one, so that a
        // recognised authority entry is always written.
        nev.SetValue(ns1::Text(subject, u"ns1:szemely_nev"), true);
        if (const XMLNode* address = ns1::Find(subject, u"ns1:cim"))
            tagoltCim.ReadFormData(address);
    }
    // The entry answers false whatever it read: the section reader keeps it and goes on.
    return false;
}

} // namespace tamrel

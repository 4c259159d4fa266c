/*
 * Turns the service's SOAP answer into the company-data model and can write that model out again
 * as a company-data file. Control runs from the file readers at the end, through the parse, to the
 * request's reader, which matches section elements to model sections by number. A section gathers
 * its entries in force and lets ReadEntries create and number subsections, whose readers use the
 * compound readers for addresses, persons, companies and offices. Those share the ns1 look-ups,
 * which take a null node as "not found", so optional elements need little checking. Success is
 * judged at the end by root.empty, which the section loop clears.
 */
#include "companydata/cgReader.h"
#include "companydata/cgReadAxml.h"

#include "companydata/cgAlrovatok.h"
#include "companydata/cgNyomtatvany.h"
#include "companydata/cgWriter.h"
#include "core/XMLTree.h"

#include <QFile>

#include <charconv>
#include <exception>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tamrel {

namespace {

// The tree used for look-ups: it decodes attribute values; element texts are taken as the
// parsing tree left them.
const XMLTree& LookupTree()
{
    // Built on first use and then shared by every look-up, so a query does not construct a tree of
    // its own.
    static const XMLTree tree(nullptr, true);
    return tree;
}

const QString kBadAnswer = u"Cégkivonat: Hibás válaszstruktúra"_s;
const QString kNoCompany = u"Valószínűleg a cég még nem került bejegyzésre, vagy törölték"_s;

} // namespace

// ---------------------------------------------------------------------------------------------
// Look-ups

namespace ns1 {

// A null node and a failed search both give null, so callers can chain look-ups without testing
// each step. The returned node still belongs to the parsed document.
const XMLNode* Find(const XMLNode* node, QStringView path)
{
    if (!node)
        return nullptr;
    XMLNode* found = nullptr;
    if (LookupTree().FindNode(node, found, path) != 0)
        return nullptr;
    return found;
}

// True only for an element with non-empty text: an empty element counts as missing here. Callers
// that must tell the two apart test Find first. The text is cleared on every failure, so a
// variable reused over several calls never carries an earlier value along.
bool TextAt(const XMLNode* node, QStringView path, QString& text)
{
    text.clear();
    const XMLNode* found = Find(node, path);
    if (!found || !found->IsElement())
        return false;
    if (LookupTree().GetText(found, text) != 0 || text.isEmpty()) {
        text.clear();
        return false;
    }
    return true;
}

QString Text(const XMLNode* node, QStringView path)
{
    QString text;
    TextAt(node, path, text);
    return text;
}

// Unlike TextAt, this does not test the value for emptiness; the answer is just whether
// GetAttribute succeeded.
bool Attribute(const XMLNode* node, QStringView name, QString& value)
{
    value.clear();
    if (!node || !node->IsElement())
        return false;
    return LookupTree().GetAttribute(node, name, value) == 0;
}

const XMLNode* Subject(const XMLNode* entry)
{
    return Find(entry, u"ns1:Szemely/ns1:alany");
}

QString SubjectType(const XMLNode* subject)
{
    return Text(subject, u"ns1:alanytipus");
}

// The role text decides, not the subject type: one role stands for a person, the other for a
// company, and both count.
bool IsDeliveryAgent(const XMLNode* subject)
{
    const QString role = Text(subject, u"ns1:szemely_tipus");
    return role == u"Kézbesítési megbízott"_s || role == u"Kézbesítési megbízott cége"_s;
}

} // namespace ns1

// Reads the leading number and ignores what follows it: " -12.5 Ft" gives -12.5 and "1,5" gives 1.
// Text that starts with no number, and a value outside the range of double, give 0.0, so callers
// cannot tell these from a real zero.
double ReadServiceNumber(QStringView text)
{
    // The service writes numbers with a decimal point whatever the user's settings: read them
    // in the C locale (std::from_chars never looks at a locale).
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    std::string ascii;
    // Copying stops at the first non-ASCII character, such as a no-break space, so the narrowing
    // cast below never loses bits.
    for (; i < text.size() && text[i].unicode() < 128; ++i)
        ascii.push_back(static_cast<char>(text[i].unicode()));
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no leading plus. A second sign is
    // then refused by the next test, so "--5" gives 0.0.
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // Only a digit or a point may start the number: from_chars would also read "inf" and "nan".
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        return 0.0;
    if (ptr == begin)
        return 0.0;
    return negative ? -value : value;
}

// ---------------------------------------------------------------------------------------------
// The request and the sections

bool cgValtozasbejegyzesiKerelem::ReadFormData(const XMLNode* formData)
{
    if (!formData)
        return false;
    bool result = true;

    QString number;
    if (ns1::TextAt(formData, u"ns1:R1_Altalanos/ns1:Cegjegyzekszam", number)) {
        // Spaces go first because the form is cut out by position: "01 09 123456" becomes
        // "0109123456", and two characters from index 2 give "09".
        number.remove(u' ');
        cegjegyzekszam.SetValue(number, true);
        // The company form is the second group of the registration number.
        cegforma.SetValue(number.mid(2, 2), true);
    }

    const XMLNode* rovatok = ns1::Find(formData, u"ns1:Rovatok");
    if (!rovatok)
        return false;

    // Null when the request does not sit directly under a cgNyomtatvany; the sections are still
    // read then, but no empty flag is cleared.
    auto* root = dynamic_cast<cgNyomtatvany*>(parent);
    for (int i = 0; i < rovatok->GetChildCount(); ++i) {
        const XMLNode* section = rovatok->GetChild(i);
        if (!section || !section->IsElement())
            continue;
        QString sectionNumber;
        if (!ns1::Attribute(section, u"rovatszam", sectionNumber))
            continue;
        // A section element without children carries no data and must not clear root->empty, or an
        // answer made only of such elements would pass for a found company.
        if (section->HasNoChildren())
            continue;
        cgRovat* rovat = FindRovat(sectionNumber);
        if (!rovat)
            continue;
        // A failed section is remembered in the result, but the loop goes on so that the later
        // sections are still read.
        if (!rovat->ReadFormData(section))
            result = false;
        if (root)
            root->empty = false;
    }

    // The data sheet: the registration number, the first name and the first seat.
    adatlap.cegjegyzekszam.SetValue(cegjegyzekszam.value, true);
    const cgRovat& names = altalanosAdatok.cegnev;
    if (!names.alrovats.empty()) {
        if (const auto* first = dynamic_cast<const cgCegnevAlrovat*>(names.alrovats.front().get()))
            adatlap.nev.SetValue(first->nev.value, true);
    }
    const cgRovat& seats = altalanosAdatok.cegSzekhelye;
    if (!seats.alrovats.empty()) {
        if (const auto* first = dynamic_cast<const cgCegSzekhelyeAlrovat*>(seats.alrovats.front().get())) {
            const cgTagoltCim& from = first->tagoltCim;
            cgTagoltCim& to = adatlap.cim;
            // The two arrays are paired by index, so a part added to one must be added to the
            // other at the same place. hasData is copied along with the value, which keeps parts
            // the seat lacks marked as lacking.
            const cgItem* source[] = {&from.orszag, &from.irsz, &from.hely, &from.ker, &from.terulet,
                                      &from.jelleg, &from.hsz, &from.epulet, &from.lepcsohaz, &from.szint,
                                      &from.ajto};
            cgItem* target[] = {&to.orszag, &to.irsz, &to.hely, &to.ker, &to.terulet, &to.jelleg,
                                &to.hsz, &to.epulet, &to.lepcsohaz, &to.szint, &to.ajto};
            for (size_t k = 0; k < std::size(source); ++k)
                target[k]->SetValue(source[k]->value, source[k]->hasData);
        }
    }
    return result;
}

bool cgNyomtatvany::ReadFormData(const XMLNode* formData)
{
    return request.ReadFormData(formData);
}

// Hands ReadEntries a set of callbacks that know an entry only by its index in the vector below.
// They capture that vector by reference, so they are usable only during this call.
bool cgRovat::ReadFormData(const XMLNode* node)
{
    // The entries still in force, in document order.
    std::vector<const XMLNode*> entries;
    ns1::ForEachChild(node, u"ns1:Alrovat", [&](const XMLNode* entry) {
        QString end;
        // An entry with an end date is no longer in force and is dropped before numbering. An
        // empty end-date element counts as no end date, because TextAt answers false for it.
        if (ns1::TextAt(entry, u"ns1:HatalyosIg", end))
            return;
        entries.push_back(entry);
    });

    cgEntryReading reading;
    reading.number = [&](int entry) -> std::optional<QString> {
        QString number;
        // No value means the entry has no number attribute; numberMissingByCount below tells
        // ReadEntries how to treat that case.
        if (!ns1::Attribute(entries[size_t(entry)], u"alrovatszam", number))
            return std::nullopt;
        return number;
    };
    reading.read = [&](int entry, cgAlrovat& alrovat) {
        // One entry that cannot be read must not cost the others.
        try {
            return alrovat.ReadFormData(entries[size_t(entry)]);
        } catch (const std::exception&) {
            return false;
        }
    };
    reading.afterRead = [&](int entry, cgAlrovat& alrovat) {
        QString date;
        if (ns1::TextAt(entries[size_t(entry)], u"ns1:Szemely/ns1:alrovat_adatok/ns1:valtozas/ns1:kezdet", date))
            alrovat.valtozasIdopontja.SetDate(date);
    };
    reading.numberMissingByCount = true;
    // An entry whose reader answers false stays as it is, without its change date; the entries
    // numbered after it are still read (ending the section there would lose them).
    reading.stopOnFailure = false;
    ReadEntries(static_cast<int>(entries.size()), reading);
    return true;
}

// The fallback for a subsection class without a reader of its own: its false marks the entry as
// not read, while the section goes on.
bool cgAlrovat::ReadFormData(const XMLNode*)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Addresses, persons, companies

bool cgTagoltCim::ReadFormData(const XMLNode* address)
{
    // A missing address is not an error; the fields stay as they were.
    if (!address)
        return true;
    QString text;
    // For the city, the element's presence is enough: an empty one still sets an empty value. The
    // parts in the table further down are set only when they have text.
    if (ns1::Find(address, u"ns1:cim_varos")) {
        ns1::TextAt(address, u"ns1:cim_varos", text);
        hely.SetValue(text, true);
    }
    if (ns1::Find(address, u"ns1:orszagkod")) {
        ns1::TextAt(address, u"ns1:orszagkod", text);
        // The home country is left out, so a domestic address leaves orszag untouched and only
        // another code is stored.
        if (text != u"HU"_s)
            orszag.SetValue(text, true);
    }
    const std::pair<QStringView, cgItem*> parts[] = {
        {u"ns1:cim_iranyitoszam", &irsz}, {u"ns1:cim_utca", &terulet}, {u"ns1:cim_kterjell", &jelleg},
        {u"ns1:cim_hsz", &hsz},           {u"ns1:cim_emelet", &szint}, {u"ns1:cim_ajto", &ajto}};
    for (const auto& [element, item] : parts) {
        if (ns1::TextAt(address, element, text))
            item->SetValue(text, true);
    }
    return true;
}

namespace {

// The name of a natural person with its name prefix and its birth-name prefix.
void ReadPersonName(const XMLNode* subject, cgItem& nev)
{
    QString text;
    if (ns1::TextAt(subject, u"ns1:szemely_nev", text))
        nev.SetValue(text, true);
    QString prefix;
    // The prefix is put in front before the birth name is looked up, and it is kept because the
    // birth name may need it below.
    if (ns1::Find(subject, u"ns1:szemely_elotagnev")) {
        ns1::TextAt(subject, u"ns1:szemely_elotagnev", prefix);
        nev.SetValue(prefix + u' ' + nev.value, true);
    }
    if (ns1::Find(subject, u"ns1:szemely_elotagszulnev")) {
        QString birthPrefix;
        // A birth-prefix element without text borrows the person's own prefix. With name "A B (C
        // D)", prefix "Dr." and birth name "C D", the result is "Dr. A B (Dr. C D)".
        if (!ns1::TextAt(subject, u"ns1:szemely_elotagszulnev", birthPrefix))
            birthPrefix = prefix;
        const QString birthName = ns1::Text(subject, u"ns1:szemely_szulnev");
        const qsizetype at = nev.value.indexOf(birthName);
        if (at >= 0) {
            QString name = nev.value;
            name.insert(at, birthPrefix + u' ');
            nev.SetValue(name, true);
        }
    }
}

} // namespace

bool cgSzemelymutato::ReadFormData(const XMLNode* subject)
{
    if (!subject)
        return true;
    const QString type = ns1::SubjectType(subject);
    // A subject without a type is read as a person; any other type, a company included, is skipped
    // and still answers true.
    if (!type.isEmpty() && type != u"személy"_s)
        return true;
    ReadPersonName(subject, nev);
    QString text;
    if (ns1::TextAt(subject, u"ns1:szemely_szuldat", text))
        szuletesiIdo.SetDate(text);
    if (ns1::TextAt(subject, u"ns1:szemely_anyjaneve", text))
        anyjaNeve.SetValue(text, true);
    if (const XMLNode* address = ns1::Find(subject, u"ns1:cim"))
        lakohely.tagoltCim.ReadFormData(address);
    if (const XMLNode* address = ns1::Find(subject, u"ns1:kulfoldi_cim"))
        kulfoldiLakohely.tagoltCim.ReadFormData(address);
    // The domestic tax number wins when both elements are there. The element's presence sets the
    // choice even if it has no text; with neither element the choice keeps its earlier value.
    if (ns1::Find(subject, u"ns1:szemely_adoazonosito")) {
        if (ns1::TextAt(subject, u"ns1:szemely_adoazonosito", text))
            adoazonositoJel.SetValue(text, true);
        choice = 0;
    } else if (ns1::Find(subject, u"ns1:szemely_kulfoldi_adoazonosito")) {
        if (ns1::TextAt(subject, u"ns1:szemely_kulfoldi_adoazonosito", text))
            kulfoldiAdoazonositoJel.SetValue(text, true);
        choice = 1;
        if (ns1::TextAt(subject, u"ns1:szemely_adoazonositot_ado_orszag", text))
            orszag.SetValue(text, true);
    }
    return true;
}

bool cgCegAzonosito::ReadFormData(const XMLNode* subject)
{
    // Stricter than the person reader: the type must say company, and a subject without a type is
    // left alone.
    if (!subject || ns1::SubjectType(subject) != u"cég"_s)
        return true;
    QString text;
    if (ns1::Find(subject, u"ns1:szemely_cegjegyzekszam")) {
        if (ns1::TextAt(subject, u"ns1:szemely_cegjegyzekszam", text))
            cegjegyzekszam.SetValue(text, true);
        idChoice = 0;
    }
    if (ns1::TextAt(subject, u"ns1:szemely_nev", text))
        nev.SetValue(text, true);
    if (const XMLNode* address = ns1::Find(subject, u"ns1:cim"))
        tagoltCim.ReadFormData(address);
    return true;
}

bool cgKezbesitesiMegbizott::ReadFormData(const XMLNode* subject)
{
    if (!subject || !ns1::IsDeliveryAgent(subject))
        return true;
    // Only an explicit company type takes the company branch, so an agent without a type goes to
    // the person reader, which accepts that.
    if (ns1::SubjectType(subject) == u"cég"_s) {
        choice = 1;
        cegAzonosito.ReadFormData(subject);
    } else {
        choice = 0;
        szemelymutato.ReadFormData(subject);
    }
    return true;
}

bool cgTermeszetesSzemely::ReadFormData(const XMLNode* subject)
{
    if (!subject)
        return true;
    szemelymutato.ReadFormData(subject);
    // Further persons hang below the subject as nested subjects of the same element name, told
    // apart by role. Those with no role or an unlisted one are ignored.
    ns1::ForEachChild(subject, u"ns1:alany", [&](const XMLNode* nested) {
        QString role;
        if (!ns1::TextAt(nested, u"ns1:szemely_tipus", role))
            return;
        if (ns1::IsDeliveryAgent(nested))
            kezbesitesiMegbizott.ReadFormData(nested);
        else if (role == u"Kiskorú törvényes képviselője"_s)
            kiskoruKepviseloje.AddKepviseloAdatai().ReadFormData(nested);
    });
    return true;
}

bool cgKiskoruKepviseloje::cgKepviseloAdatai::ReadFormData(const XMLNode* subject)
{
    if (!subject)
        return true;
    ReadPersonName(subject, nev);
    QString text;
    if (ns1::TextAt(subject, u"ns1:szemely_anyjaneve", text))
        anyjaNeve.SetValue(text, true);
    if (const XMLNode* address = ns1::Find(subject, u"ns1:cim"))
        tagoltCim.ReadFormData(address);
    // Both addresses fill the same field, the foreign one second, so where both carry a part the
    // foreign value stays.
    if (const XMLNode* address = ns1::Find(subject, u"ns1:kulfoldi_cim"))
        tagoltCim.ReadFormData(address);
    if (const XMLNode* nested = ns1::Find(subject, u"ns1:alany"); nested && ns1::IsDeliveryAgent(nested))
        kezbesitesiMegbizott.ReadFormData(nested);
    return true;
}

// A natural person nested in a company subject goes to the target subsection, not into this
// object; with a null target that person is skipped.
bool cgCegmutato::ReadFormData(const XMLNode* subject, cgKepviseletreJogosultakAlrovat* target)
{
    if (!subject)
        return true;
    cegAzonosito.ReadFormData(subject);
    const XMLNode* nested = ns1::Find(subject, u"ns1:alany");
    QString role;
    // This also covers a company with no nested subject, since TextAt answers false for a null
    // node.
    if (!ns1::TextAt(nested, u"ns1:szemely_tipus", role))
        return true;
    if (ns1::IsDeliveryAgent(nested))
        kezbesitesiMegbizott.ReadFormData(nested);
    else if (role == u"Természetes személy"_s && target)
        target->ReadRepresentation(nested);
    return true;
}

bool cgTisztseg::ReadFormData(const XMLNode* subject)
{
    // Without the office element the text reader is not called, so an office set earlier survives.
    if (!ns1::Find(subject, u"ns1:szemely_tisztseg_tipus"))
        return true;
    // Both vocabularies name offices alike: one rule sorts the text into the three choices.
    ReadTisztsegText(*this, ns1::Text(subject, u"ns1:szemely_tisztseg_tipus"));
    return true;
}

bool cgJogviszony::ReadFormData(const XMLNode* relationship)
{
    // The start element is the gate: an end date without it is ignored, while an empty start
    // element still lets the end date be read.
    if (!ns1::Find(relationship, u"ns1:kezdet"))
        return true;
    QString text;
    if (ns1::TextAt(relationship, u"ns1:kezdet", text))
        kezdete.SetDate(text);
    if (ns1::TextAt(relationship, u"ns1:veg", text))
        vege.SetDate(text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading a whole answer

bool ReadCompanyExtract(QStringView answer, cgNyomtatvany& root, QString& error)
{
    error.clear();
    // The answer is parsed with entity translation, so that names such as "A &amp; B Kft."
    // reach the model as the service meant them (and are escaped once when written).
    const XMLTree tree(nullptr, true);
    XMLNode* document = nullptr;
    if (tree.Parse(answer, document) != 0 || !document) {
        error = kBadAnswer;
        return false;
    }
    // Takes over the parsed tree, so formData and every node below it are valid only until this
    // function returns.
    std::unique_ptr<XMLNode> owner(document);
    const XMLNode* formData = ns1::Find(document, u"SOAP-ENV:Body/ns1:FormDataResponse/ns1:FormData");
    if (!formData) {
        error = kBadAnswer;
        return false;
    }
    // The return value is left aside on purpose of the test below: a partly read company still
    // counts, and only a root with no section read is a failure.
    root.ReadFormData(formData);
    if (root.empty) {
        error = kNoCompany;
        return false;
    }
    return true;
}

bool ReadCompanyExtractFile(const QString& answerPath, cgNyomtatvany& root, QString& error)
{
    error.clear();
    QFile file(answerPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = kBadAnswer;
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The service's answer is XML: UTF-8 unless a byte-order mark says otherwise (the file
    // layer would take a file without a mark for ANSI text).
    QString text;
    // The two mark bytes are skipped and the rest is counted in 16-bit units: a 10-byte file gives
    // (10 - 2) / 2 = 4 units.
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = QString::fromUtf8(bytes);
    return ReadCompanyExtract(text, root, error);
}

// Nothing is written unless reading succeeded, so a bad answer leaves an existing output file
// untouched. The error text comes from whichever step failed.
bool ConvertCompanyExtract(const QString& answerPath, const QString& outputPath, QString& error)
{
    cgNyomtatvany root;
    if (!ReadCompanyExtractFile(answerPath, root, error))
        return false;
    return WriteCompanyDataFile(root, outputPath, error);
}

} // namespace tamrel

/*
 * Binds sections and their subsections into the tag tree, writes them out and turns the entries of
 * an answer into ordered subsections. A section is bound first, since its subsections take their
 * name prefix from it, and binding also enters it in the number index of the request two levels
 * up. ReadEntries then creates, binds and numbers the subsections, reading those without a usable
 * number at once and holding the others back until they can be read in ascending order. The
 * section owns its subsections, and writing walks them in the order they were appended.
 */
#include "companydata/cgRovat.h"

#include "companydata/cgNyomtatvany.h"

#include <QTextStream>

#include <climits>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace tamrel {

// ---------------------------------------------------------------------------------------------
// cgAlrovat

void cgAlrovat::Bind(cgRovat* rovat, bool write)
{
    QString tagName = u"Alrovat"_s;
    if (rovat) {
        const qsizetype colon = rovat->name.indexOf(u':');
        if (colon >= 0)
            tagName.prepend(rovat->name.left(colon + 1));
    }
    cgTag::Bind(tagName, rovat, write);
    sorszam.Bind(u"sorszám"_s, this, true);
    aktualisSorszam.Bind(u"AktuálisSorszám"_s, this, false);
    torolve.Bind(u"Törölve"_s, this, false);
    modositva.Bind(u"Módosítva"_s, this, false);
    valtozasIdopontja.Bind(u"vi:VáltozásIdőpontja"_s, this, false);
}

void cgAlrovat::WriteAttributes(QTextStream& stream, const QString& indent) const
{
    sorszam.WriteTag(stream, indent, 1);
    aktualisSorszam.WriteTag(stream, indent, 1);
    torolve.WriteTag(stream, indent, 1);
    modositva.WriteTag(stream, indent, 1);
}

void cgAlrovat::WriteChildren(QTextStream&, const QString&) const {}

// ---------------------------------------------------------------------------------------------
// cgRovat

cgRovat::~cgRovat()
{
    // Subsections go first, from first to last, before the section's own items.
    for (auto& alrovat : alrovats)
        alrovat.reset();
}

void cgRovat::Bind(const QString& tagName, cgTag* tagParent, bool write, const QString& number,
                   const QString& title, const QString& sectionCode)
{
    cgTag::Bind(tagName, tagParent, write);
    rovat.SetValue(number, false);
    rovat.Bind(u"rovat"_s, this, true);
    fejlec.SetValue(title, false);
    fejlec.Bind(u"fejléc"_s, this, true);
    code.SetValue(sectionCode.isEmpty() ? number : sectionCode, false);

    // Sections sit in a request part, whose parent is the request holding the number index.
    if (tagParent) {
        // A later section with the same number takes over the index entry. The index is given this
        // object's address, so a bound section must stay where it is.
        if (auto* request = dynamic_cast<cgValtozasbejegyzesiKerelem*>(tagParent->parent))
            request->rovatByNumber.insert_or_assign(number, this);
    }
}

void cgRovat::WriteAttributes(QTextStream& stream, const QString& indent) const
{
    rovat.WriteTag(stream, indent, 1);
    fejlec.WriteTag(stream, indent, 1);
}

void cgRovat::WriteChildren(QTextStream& stream, const QString& indent) const
{
    for (const auto& alrovat : alrovats)
        alrovat->WriteElement(stream, indent);
}

bool cgRovat::IsRoot() const
{
    return true;
}

// The reference is to the subsection, not to the vector's slot, so it stays valid when further
// ones are appended.
cgAlrovat& cgRovat::AppendAlrovat(std::unique_ptr<cgAlrovat> alrovat)
{
    alrovats.push_back(std::move(alrovat));
    return *alrovats.back();
}

void cgRovat::ReadEntries(int count, const cgEntryReading& reading)
{
    // Numbered entries wait here, ordered by number; a later equal number replaces (and so
    // destroys) the earlier subsection unread.
    std::map<int, std::pair<int, std::unique_ptr<cgAlrovat>>> numbered;

    for (int entry = 0; entry < count; ++entry) {
        std::unique_ptr<cgAlrovat> alrovat = CreateAlrovat();
        alrovat->Bind(this, false);

        std::optional<QString> numberText = reading.number ? reading.number(entry) : std::nullopt;
        QString number;
        // The count is of numbered entries held so far: after a single entry "5", one without a
        // number gets "2" and is read before it.
        if (numberText)
            number = *numberText;
        else if (reading.numberMissingByCount)
            number = QString::number(numbered.size() + 1);
        alrovat->sorszam.SetValue(number, false);

        const int n = ReadLeadingInt(number);
        if (!number.isEmpty() && n != 0) {
            // Reading waits until the order is known, so the entry's position is kept beside the
            // subsection.
            numbered.insert_or_assign(n, std::make_pair(entry, std::move(alrovat)));
            continue;
        }
        // Appending comes before reading, so the subsection stays in the section whatever read
        // answers; in this pass the answer is not looked at.
        cgAlrovat& appended = AppendAlrovat(std::move(alrovat));
        if (reading.read)
            reading.read(entry, appended);
        if (reading.afterRead)
            reading.afterRead(entry, appended);
    }

    for (auto& [n, pair] : numbered) {
        const int entry = pair.first;
        cgAlrovat& appended = AppendAlrovat(std::move(pair.second));
        const bool ok = reading.read ? reading.read(entry, appended) : true;
        // The failed subsection is already appended and stays. Breaking leaves the rest in the
        // map, where they are destroyed unread; with stopOnFailure false only afterRead is
        // skipped.
        if (!ok) {
            if (reading.stopOnFailure)
                break;
            continue;
        }
        if (reading.afterRead)
            reading.afterRead(entry, appended);
    }
}

int ReadLeadingInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Capping at INT_MAX + 1 keeps the multiplication within long long for any number of digits
    // and still lets "-2147483648" come out exactly; without the minus sign the capped value is
    // reduced to INT_MAX below.
    long long result = 0;
    for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        result = result * 10 + (text[i].unicode() - u'0');
        if (result > static_cast<long long>(INT_MAX) + 1)
            result = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        result = -result;
    if (result > INT_MAX)
        return INT_MAX;
    if (result < INT_MIN)
        return INT_MIN;
    return static_cast<int>(result);
}

} // namespace tamrel

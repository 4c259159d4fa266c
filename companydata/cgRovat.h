#pragma once
// Sections ("rovat") and their numbered subsections ("alrovat"): the fixed items of both, the
// naming and linking of subsections, and the numbering and ordering shared by the readers.

#include "companydata/cgTag.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class XMLNode;

namespace tamrel {

class cgRovat;

// Base of the 70 subsection classes.
class cgAlrovat : public cgTag
{
public:
    using cgTag::Bind;
    // Names the subsection after its section's prefix ("r13:Alrovat"; plain "Alrovat" without a
    // prefix or section), links it to the section and binds the five fixed items. Subclasses
    // extend it to bind their own members.
    virtual void Bind(cgRovat* rovat, bool write);

    // "sorszám", "AktuálisSorszám", "Törölve", "Módosítva", each only when it has a value.
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    // Nothing here: every subclass writes its own children in its own order.
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    // Fills the subsection from one "ns1:Alrovat" entry of the company-extract answer; false
    // when the entry lacks data the subsection needs. Here: reads nothing, false.
    virtual bool ReadFormData(const XMLNode* node);

    cgItem sorszam;             // "sorszám": the subsection's number
    cgItem aktualisSorszam;     // "AktuálisSorszám"
    cgEnumBool torolve;         // "Törölve"
    cgEnumBool modositva;       // "Módosítva"
    cgDate valtozasIdopontja;   // "vi:VáltozásIdőpontja": date of the change
};

// How a reader hands the entries of one section element to cgRovat::ReadEntries. Entries are
// identified by their position in the reader's own list of entries still in force.
struct cgEntryReading
{
    // The entry's number text; nullopt when the entry carries none.
    std::function<std::optional<QString>(int entry)> number;
    // Fills the new, bound and appended subsection from the entry.
    std::function<bool(int entry, cgAlrovat& alrovat)> read;
    // Called after a read (unnumbered: always; numbered: only after a true answer); may be empty.
    std::function<void(int entry, cgAlrovat& alrovat)> afterRead;
    // A missing number becomes the count of numbered entries so far + 1 (else it stays empty).
    bool numberMissingByCount = true;
    // A false answer in the numbered pass drops the section's remaining numbered entries.
    bool stopOnFailure = true;
};

// Base of the 70 section classes.
class cgRovat : public cgTag
{
public:
    cgRovat() = default;
    ~cgRovat() override;

    using cgTag::Bind;
    // Binds the section, stores number, title and code (the number when code is empty) without
    // marking data, and registers the section in the request's number index (the request being
    // the parent's parent; nothing is registered when there is none).
    void Bind(const QString& tagName, cgTag* tagParent, bool write, const QString& number,
              const QString& title, const QString& sectionCode = QString());

    // A new, unbound subsection of the section's own subsection class; the caller owns it.
    virtual std::unique_ptr<cgAlrovat> CreateAlrovat() const = 0;
    // Appends one subsection per "ns1:Alrovat" entry in force of a section element of the
    // company-extract answer, numbered and ordered as ReadEntries does. Always true.
    virtual bool ReadFormData(const XMLNode* node);

    // "rovat" then "fejléc".
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    // Every subsection in order, each as a whole element.
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    bool IsRoot() const override;

    // Appends a subsection; the section owns it from now on. Returns it.
    cgAlrovat& AppendAlrovat(std::unique_ptr<cgAlrovat> alrovat);

    // Creates, binds (always-write false), numbers, orders and reads one subsection per entry:
    // entries without a usable number (empty, or reading as 0) are appended and read at once in
    // entry order; the others afterwards in ascending number, a later entry with the same number
    // replacing the earlier one. Discarded subsections are destroyed.
    void ReadEntries(int count, const cgEntryReading& reading);

    cgItem rovat;               // "rovat": the section number ("13", "1(01)")
    cgItem fejlec;              // "fejléc": the section title
    cgItem code;                // never bound nor written: "0101", or the number
    std::vector<std::unique_ptr<cgAlrovat>> alrovats;   // owned, in reading order
};

// The number at the start of the text as a 32-bit integer: leading white space and a sign
// allowed, reading stops at the first other character; 0 without a leading digit. Values out
// of range are clamped.
int ReadLeadingInt(const QString& text);

} // namespace tamrel

#pragma once
// The root of the company-data tree and the change-registration request it holds: the data
// sheet, the two parts with the 70 sections, and the index from section number to section.

#include "companydata/cgComposite.h"
#include "companydata/cgRovatok.h"

#include <map>

namespace tamrel {

// "vk:Adatlap": the data sheet summarising the company.
class cgValtozasbejegyzesiKerelemAdatlap : public cgTag
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    // The registration number and the name as elements, then the address.
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem cegjegyzekszam;      // "cgjsz:Cégjegyzékszám"
    cgItem nev;                 // "nev:Név"
    cgTagoltCim cim;            // "tc:TagoltCím"
};

// "vk:VáltozásbejegyzésiKérelem": the request.
class cgValtozasbejegyzesiKerelem : public cgTag
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    // "Cégforma" then "cégjegyzékszám", each only when not empty.
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    // The data sheet, the general data and the company-form data.
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    // The section registered under the number ("13", "4(10)"); null when there is none.
    cgRovat* FindRovat(const QString& number) const;
    // Reads the "ns1:FormData" element of the company-extract answer: the registration number,
    // the company form, every section found by its "rovatszam", then the data sheet. False when
    // "ns1:Rovatok" is missing (nothing else is read) or a section reader failed.
    bool ReadFormData(const XMLNode* formData);

    cgItem cegforma;            // "Cégforma": two-digit company-form code
    cgItem cegjegyzekszam;      // "cégjegyzékszám"
    cgValtozasbejegyzesiKerelemAdatlap adatlap;
    cgValtozasbejegyzesiKerelemAltalanosAdatok altalanosAdatok;
    cgValtozasbejegyzesiKerelemCegformatolFuggoAdatok cegformatolFuggoAdatok;
    // Section number, as in the "rovat" attribute, to the section (not owned). Declared last so
    // that it goes first on destruction, before the sections it points at.
    std::map<QString, cgRovat*> rovatByNumber;
};

// "ny:Nyomtatvány": one company-data download. Constructing it builds, names and indexes the
// whole tree down to the sections; destroying it frees every subsection once.
class cgNyomtatvany : public cgTag
{
public:
    cgNyomtatvany();
    ~cgNyomtatvany() override;

    // Each entry of attributes, in key order, unescaped.
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
    // The request.
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    // The request's ReadFormData; clears empty once a section of the answer matched.
    bool ReadFormData(const XMLNode* formData);

    std::map<QString, QString> attributes;     // root attributes, ordered by name
    cgValtozasbejegyzesiKerelem request;
    bool empty = true;                         // cleared once a section of an answer matched

private:
    using cgTag::Bind;
    void Bind();
};

} // namespace tamrel

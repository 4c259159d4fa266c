#pragma once
// Compound items shared by the subsections: structured addresses, persons, companies, agents,
// offices, legal relationships, registering authorities, shares and bonds. Each owns its items
// by value, names them when bound and writes them in a fixed order, some as a choice.

#include "companydata/cgTag.h"

#include <memory>
#include <vector>

struct CTagoltcimParts;
class XMLNode;

namespace tamrel {

class cgKepviseletreJogosultakAlrovat;

// Base of the compounds: no attributes of their own.
class cgCompound : public cgTag
{
public:
    void WriteAttributes(QTextStream& stream, const QString& indent) const override;
};

// "tc:TagoltCím": a structured Hungarian address.
class cgTagoltCim : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    // Country empty, the ten parts to the ten items, all marked. Always true.
    bool Assign(const CTagoltcimParts& parts);
    // The parts an "ns1:" address element carries; the others stay as they are. Always true.
    bool ReadFormData(const XMLNode* address);

    cgItem orszag, irsz, hely, ker, terulet, jelleg, hsz, epulet, lepcsohaz, szint, ajto;
};

// "szm:Lakóhely": domestic residence.
class cgLakohely : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    cgTagoltCim tagoltCim;
};

// "szm:KülföldiLakóhely": residence abroad.
class cgKulfoldiLakohely : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    cgTagoltCim tagoltCim;
};

// "szm:Személymutató": a natural person's identification.
class cgSzemelymutato : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem nev;
    cgDate szuletesiIdo;
    cgItem anyjaNeve;
    cgItem adoazonositoJel;                 // choice 0
    cgItem kulfoldiAdoazonositoJel;         // choice 1, with orszag
    cgItem orszag;
    cgEnum nincsAdoazonositoJel{TrueOnlyValues};    // choice 2
    cgLakohely lakohely;
    cgKulfoldiLakohely kulfoldiLakohely;
    int choice = -1;

    // A natural person's identity from an "ns1:alany" subject (nothing unless its type is
    // missing or "személy"). Always true.
    bool ReadFormData(const XMLNode* subject);
};

// "ca:CégAzonosító": a company's identification.
class cgCegAzonosito : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem cegjegyzekszam;                          // idChoice 0
    cgItem nyilvantartasiSzam;                      // idChoice 1
    cgItem kulfoldiNyilvantartasiSzam;              // idChoice 2, with the authority's name
    cgItem kulfoldiNyilvantartoHatosagNeve;
    cgItem nev;
    cgTagoltCim tagoltCim;
    cgItem adoszam;                                 // taxChoice 0
    cgItem kulfoldiAdoszam;                         // taxChoice 1, with orszag
    cgItem orszag;
    cgEnum nincsAdoszam{TrueOnlyValues};            // taxChoice 2
    int idChoice = -1;
    int taxChoice = -1;

    // A company's identity from an "ns1:alany" subject of type "cég" (nothing otherwise).
    // Always true.
    bool ReadFormData(const XMLNode* subject);
};

// "km:KézbesítésiMegbízott": an agent for service of documents.
class cgKezbesitesiMegbizott : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgSzemelymutato szemelymutato;      // choice 0
    cgCegAzonosito cegAzonosito;        // choice 1
    int choice = -1;

    // The agent from a subject whose role is a delivery agent (nothing otherwise). Always true.
    bool ReadFormData(const XMLNode* subject);
};

// "tisztseg:Tisztség": an office held.
class cgTisztseg : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgEnum vezetoTisztsegviselo{VezetoTisztsegviseloValues};    // choice 0
    cgEnum tisztsegviselo{TisztsegviseloValues};                // choice 1
    cgItem tisztseg;                                            // choice 2
    int choice = -1;

    // The office named by the subject's "ns1:szemely_tisztseg_tipus" (nothing without it).
    // Always true.
    bool ReadFormData(const XMLNode* subject);
};

// "szat:KiskorúKépviselője": the representatives of a minor.
class cgKiskoruKepviseloje : public cgCompound
{
public:
    // "szat:KépviselőAdatai": one representative.
    class cgKepviseloAdatai : public cgCompound
    {
    public:
        using cgTag::Bind;
        void Bind(cgTag* owner, bool write);
        void WriteChildren(QTextStream& stream, const QString& indent) const override;

        cgItem nev;
        cgItem anyjaNeve;
        cgTagoltCim tagoltCim;
        cgKezbesitesiMegbizott kezbesitesiMegbizott;

        // The representative from a nested subject of that role. Always true.
        bool ReadFormData(const XMLNode* subject);
    };

    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;
    // A new, bound entry appended to the list (owned by it) for the reader to fill.
    cgKepviseloAdatai& AddKepviseloAdatai();

    std::vector<std::unique_ptr<cgKepviseloAdatai>> kepviseloAdatai;
};

// "tsz:TermészetesSzemély": a natural person in a role.
class cgTermeszetesSzemely : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgSzemelymutato szemelymutato;
    cgItem alairoTanusitvany;
    cgKezbesitesiMegbizott kezbesitesiMegbizott;
    cgKiskoruKepviseloje kiskoruKepviseloje;

    // The person with their delivery agent and the representatives of a minor. Always true.
    bool ReadFormData(const XMLNode* subject);
};

// "cm:Cégmutató": a company in a role.
class cgCegmutato : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgCegAzonosito cegAzonosito;
    cgKezbesitesiMegbizott kezbesitesiMegbizott;

    // The company from a subject, then its nested delivery agent, or the nested natural person's
    // representation into target (when given; not owned). Always true.
    bool ReadFormData(const XMLNode* subject, cgKepviseletreJogosultakAlrovat* target);
};

// "jv:Jogviszony": the period of a legal relationship.
class cgJogviszony : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgDate kezdete;
    cgDate vege;

    // Start and end from a relationship element (nothing without "ns1:kezdet"). Always true.
    bool ReadFormData(const XMLNode* relationship);
};

// "nyh:NyilvántartóHatóság": a registering authority.
class cgNyilvantartoHatosag : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem nev;
    cgItem nyilvantartasiSzam;
};

// The eight items of a share kind, shared by "r0410:Részvény" and "reszveny:RészvényAdatok".
class cgReszvenyItems : public cgCompound
{
public:
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem reszvenyfajta;
    cgItem reszvenyosztaly;
    cgItem sorozatszam;
    cgItem darab;
    cgItem nevertek;
    cgItem penznem;
    cgItem szovegesen;
    cgItem nev;

    // The share values of an "ns1:Alrovat" entry by their "leiro", then the amount in words.
    // Always true.
    bool ReadFormData(const XMLNode* entry);

protected:
    void BindItems(const QString& tagName, cgTag* owner, bool write);
};

// "r0410:Részvény": one kind of registered shares.
class cgReszveny : public cgReszvenyItems
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
};

// "reszveny:RészvényAdatok": share data.
class cgReszvenyAdatok : public cgReszvenyItems
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
};

// "kotveny:Kötvény": bonds.
class cgKotveny : public cgCompound
{
public:
    using cgTag::Bind;
    void Bind(cgTag* owner, bool write);
    void WriteChildren(QTextStream& stream, const QString& indent) const override;

    cgItem darab;
    cgItem nevertek;
    cgItem penznem;
    cgItem szovegesen;
};

} // namespace tamrel

#pragma once

// The common filing-XML mappers of the company forms: what a form's registration and change
// mappers share (its officers in the representatives section, its member sections and its own
// sections). Each derives from CSzerzodesmintaXml; the request mappers add CCegbejegyzesXml or
// CValtozasbejegyzesXml and implement ExportToXml and ImportFromXml.

#include "blockdocs/SzerzodesmintaXml.h"

#include <QString>

class CBtCommonXml : public CSzerzodesmintaXml
{
public:
    CBtCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = 14);
    ~CBtCommonXml() override;
    // The base's import, then the managers.
    void ImportSignatories(const XMLNode* section) override;

    void ImportBeltagok(const XMLNode* section);
    void ImportKultagok(const XMLNode* section);
    void ExportBeltagok(XMLNode* out, const XMLNode* source);
    void ExportKultagok(XMLNode* out, const XMLNode* source);
    // The managers chosen by the management option, then the signatories.
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);

protected:
    void ImportVezetoTisztsegviselok(const XMLNode* section);
    // Fills a representative block from a manager entry, row by row.
    void FillKepviseloAdatai(const XMLNode* entry, CDataBlock* block);
    // One manager entry (the caller owns it); null when the partner has no "Cégnév".
    std::unique_ptr<XMLNode> CreateUgyvezetoAlrovat(CDataBlock* partner, CDataBlock* representative, CDataBlock* dates,
                                                    CWrittenNames& written);
    void ExportBeltagokKepviselete(XMLNode* out, CDataBlock* option, CWrittenNames& written);
    void ExportKijeloltUgyvezetok(XMLNode* out, CDataBlock* option, CWrittenNames& written);
    void ExportUgyvezetesKepviselet(XMLNode* out, CWrittenNames& written);
};

class CEcCommonXml : public CSzerzodesmintaXml
{
public:
    CEcCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = kFormEc);
    ~CEcCommonXml() override;
    // The base's import, then the legal-form ending of the short name.
    void ImportShortName(const XMLNode* section) override;
    void ImportSignatories(const XMLNode* section) override;
    // "szm:Személymutató" members without a person or company wrapper.
    void ImportMembers(const XMLNode* section, CDataBlock* parent) override;
    void ExportShortName(XMLNode* out, const XMLNode* source) override;
    std::unique_ptr<XMLNode> ExportMember(CDataBlock* block) override;

    void ImportTagok(const XMLNode* section);
    void ExportTagok(XMLNode* out, const XMLNode* source);
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);

protected:
    void ImportVezetoTisztsegviselok(const XMLNode* section);
};

class CKftCommonXml : public CSzerzodesmintaXml
{
public:
    CKftCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = 18);
    ~CKftCommonXml() override;
    void ImportSignatories(const XMLNode* section) override;

    void ImportTagok(const XMLNode* section);
    void ExportTagok(XMLNode* out, const XMLNode* source);
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);

protected:
    void ImportVezetoTisztsegviselok(const XMLNode* section);
};

class CKktCommonXml : public CSzerzodesmintaXml
{
public:
    CKktCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = 19);
    ~CKktCommonXml() override;

    void ImportTagok(const XMLNode* section);
    void ExportTagok(XMLNode* out, const XMLNode* source);
    // The signatories only.
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);
};

class CViCommonXml : public CSzerzodesmintaXml
{
public:
    CViCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = 22);
    ~CViCommonXml() override;
    // A Vi has no operating period: both do nothing.
    void ImportOperatingPeriod(const XMLNode* section) override;
    void ImportSignatories(const XMLNode* section) override;
    void ExportOperatingPeriod(XMLNode* out, const XMLNode* source) override;
    // "TermészetesSzemély" with "Személymutató" and "SzolgálatiHely".
    std::unique_ptr<XMLNode> ExportMember(CDataBlock* block) override;

    void ImportTagok(const XMLNode* section);
    void ExportTagok(XMLNode* out, const XMLNode* source);
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);

protected:
    void ImportVezetoTisztsegviselok(const XMLNode* section);
};

class CZrtCommonXml : public CSzerzodesmintaXml
{
public:
    static constexpr int kFormZrt = 20;

    CZrtCommonXml(CSzerzodesmintaDoc* doc, std::int32_t mode, int formCode = kFormZrt);
    ~CZrtCommonXml() override;
    // The base's handling on "MűködésiIdőtartamForma/MűködésiIdőtartam".
    void ImportOperatingPeriod(const XMLNode* section) override;
    void ImportSignatories(const XMLNode* section) override;
    void ExportOperatingPeriod(XMLNode* out, const XMLNode* source) override;

    void ImportTagok(const XMLNode* section);
    void ExportTagok(XMLNode* out, const XMLNode* source);
    // The chief executive or the board, then the signatories (always).
    void ExportKepviseletreJogosultak(XMLNode* out, const XMLNode* source);
    void ImportReszvenyatruhazas(const XMLNode* section);
    void ExportReszvenyatruhazas(XMLNode* out, const XMLNode* source);
    void ImportUgyvezetesTipusa(const XMLNode* section);
    void ExportUgyvezetesTipusa(XMLNode* out, const XMLNode* source);
    void ImportReszvenyekSzama(const XMLNode* section);
    void ExportReszvenyekSzama(XMLNode* out, const XMLNode* source);

protected:
    void ImportVezetoTisztsegviselok(const XMLNode* section);
    void ExportVezetoTisztsegviselok(XMLNode* out, CWrittenNames& written);
};

#pragma once

// The change-registration request ("vk:VáltozásbejegyzésiKérelem") mappers of the company forms
// (mode 1): as the registration mappers, with the change request's section table, the deleted
// entries of a section left out on import (removed from the given request), and the change date
// written into the exported entries. The caller owns the mapper and may delete it through any of
// its bases.

#include "blockdocs/SzerzodesmintaCommonXml.h"

#include <memory>

// Bt documents.
class CBtValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CBtCommonXml
{
public:
    explicit CBtValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 14);
    ~CBtValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Ec documents.
class CEcValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CEcCommonXml
{
public:
    explicit CEcValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = kFormEc);
    ~CEcValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Kft, Ekft (16) documents.
class CKftValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CKftCommonXml
{
public:
    explicit CKftValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 18);
    ~CKftValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Kkt documents.
class CKktValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CKktCommonXml
{
public:
    explicit CKktValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 19);
    ~CKktValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Vi, Evi (21) documents.
class CViValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CViCommonXml
{
public:
    explicit CViValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 22);
    ~CViValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Zrt, Ezrt (17) documents.
class CZrtValtozasbejegyzesXml : public CValtozasbejegyzesXml, public CZrtCommonXml
{
public:
    explicit CZrtValtozasbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = CZrtCommonXml::kFormZrt);
    ~CZrtValtozasbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

#pragma once

// The company-registration request ("ck:CégbejegyzésiKérelem") mappers of the company forms: each
// fills a contract template of its form from a request and writes the request's sections from
// the template (mode 0). The walk is shared (SzerzodesmintaRequestXml.h); each class is its
// description. The caller owns the mapper and may delete it through any of its bases.

#include "blockdocs/SzerzodesmintaCommonXml.h"

#include <memory>

// Bt documents.
class CBtCegbejegyzesXml : public CCegbejegyzesXml, public CBtCommonXml
{
public:
    explicit CBtCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 14);
    ~CBtCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Ec documents.
class CEcCegbejegyzesXml : public CCegbejegyzesXml, public CEcCommonXml
{
public:
    explicit CEcCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = kFormEc);
    ~CEcCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Kft, Ekft (16) documents.
class CKftCegbejegyzesXml : public CCegbejegyzesXml, public CKftCommonXml
{
public:
    explicit CKftCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 18);
    ~CKftCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Kkt documents.
class CKktCegbejegyzesXml : public CCegbejegyzesXml, public CKktCommonXml
{
public:
    explicit CKktCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 19);
    ~CKktCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Vi, Evi (21) documents.
class CViCegbejegyzesXml : public CCegbejegyzesXml, public CViCommonXml
{
public:
    explicit CViCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = 22);
    ~CViCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

// Zrt, Ezrt (17) documents.
class CZrtCegbejegyzesXml : public CCegbejegyzesXml, public CZrtCommonXml
{
public:
    explicit CZrtCegbejegyzesXml(CSzerzodesmintaDoc* doc, int formCode = CZrtCommonXml::kFormZrt);
    ~CZrtCegbejegyzesXml() override;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode* request) override;
    void ImportFromXml(const XMLNode* request) override;
};

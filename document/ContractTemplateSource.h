#pragma once

// What a company-registration form document asks of a contract template when it takes over the
// template's data. The block documents implement it; the program installs the factory.

#include <QString>

#include <functional>
#include <memory>

class XMLNode;

class IContractTemplateSource
{
public:
    virtual ~IContractTemplateSource() = default;
    // Reads the contract-template file as a document of the kind (13–22) and the origin, with
    // messages off; false when it does not load.
    virtual bool Load(const QString& path, int kind, int origin) = 0;
    // The loaded template's company-form code.
    virtual int FormCode() const = 0;
    // The template's data as a new request element built from the given one (the caller owns
    // it); null when there is none.
    virtual XMLNode* GetXML(XMLNode* requestElement) = 0;
};

using ContractTemplateSourceFactory = std::function<std::unique_ptr<IContractTemplateSource>()>;
void SetContractTemplateSourceFactory(ContractTemplateSourceFactory factory);
// Null when no factory is installed.
std::unique_ptr<IContractTemplateSource> CreateContractTemplateSource();

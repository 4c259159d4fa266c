/*
 * A single program-wide factory is kept here and called for each new source; installing another
 * replaces it.
 */
#include "document/ContractTemplateSource.h"

#include <utility>

namespace
{
ContractTemplateSourceFactory& TemplateSourceFactory()
{
    // Built on first call, so installing during static initialisation also works.
    static ContractTemplateSourceFactory factory;
    return factory;
}
} // namespace

void SetContractTemplateSourceFactory(ContractTemplateSourceFactory factory)
{
    TemplateSourceFactory() = std::move(factory);
}

std::unique_ptr<IContractTemplateSource> CreateContractTemplateSource()
{
    const ContractTemplateSourceFactory& factory = TemplateSourceFactory();
    return factory ? factory() : nullptr;
}

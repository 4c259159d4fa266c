/*
 * Passes a path to the opener installed earlier in one shared slot and returns its result, or null
 * when opener or path is missing.
 */
#include "core/FoundingDeedXml.h"

#include "core/XMLTree.h"

namespace {

FoundingDeedXmlOpener& FoundingDeedOpenerSlot()
{
    static FoundingDeedXmlOpener opener;
    return opener;
}

} // namespace

void SetFoundingDeedXmlOpener(FoundingDeedXmlOpener opener)
{
    FoundingDeedOpenerSlot() = std::move(opener);
}

XMLNode* LoadFoundingDeedXml(const QString& path, int ignored)
{
    (void)ignored;
    const FoundingDeedXmlOpener& opener = FoundingDeedOpenerSlot();
    if (!opener || path.isEmpty())
        return nullptr;
    // Whatever the opener throws also ends as null.
    try {
        return opener(path);
    } catch (...) {
        return nullptr;
    }
}

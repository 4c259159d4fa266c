// The entry point of the form kind without content rules; the other kinds' entry points live
// in the files of their rules.

#include "validation/CXmlChecker.h"

// The founding deed has no content rules.
int CXmlChecker::CheckFoundingDeed(XMLTree&, XMLNode*, ICheckListControl*)
{
    return 1;
}

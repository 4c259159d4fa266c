// The per-kind entry points of the content rules that CXmlChecker::CheckContent dispatches to.
// Each kind's rules live in their own file once written; until then its entry point checks
// nothing and returns 0 (CheckContent turns that into 1).

#include "validation/CXmlChecker.h"

int CXmlChecker::CheckPaymentOrder(XMLTree&, XMLNode*, ICheckListControl*, IFormDocument*)
{
    return 0;
}

int CXmlChecker::CheckEnforcement(XMLTree&, XMLNode*, ICheckListControl*)
{
    return 0;
}

// The founding deed has no content rules.
int CXmlChecker::CheckFoundingDeed(XMLTree&, XMLNode*, ICheckListControl*)
{
    return 1;
}

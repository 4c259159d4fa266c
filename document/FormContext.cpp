/*
 * Keeps the designer flag behind one shared context object; a scope object switches it and
 * restores the former value, so nested scopes unwind in order.
 */
#include "document/FormContext.h"

#include "pages/FormGlobals.h"

CFormContext& CFormContext::Get()
{
    static CFormContext context;
    return context;
}

bool CFormContext::IsDesignerMode() const { return g_bDesignerMode; }

void CFormContext::SetDesignerMode(bool on) { g_bDesignerMode = on; }

CDesignerModeScope::CDesignerModeScope(bool on) : m_bOld(CFormContext::Get().IsDesignerMode())
{
    CFormContext::Get().SetDesignerMode(on);
}

CDesignerModeScope::~CDesignerModeScope() { CFormContext::Get().SetDesignerMode(m_bOld); }

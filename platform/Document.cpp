#include "platform/Document.h"

namespace platform {

bool CDocument::SaveModified()
{
    if (!m_bModified)
        return true;
    if (m_strPathName.isEmpty())
        return false;
    return OnSaveDocument(m_strPathName);
}

} // namespace platform

/*
 * Implements the base document's path, recent-file and save-before-close steps, with one
 * recent-file sink shared by all documents.
 */
#include "platform/Document.h"

namespace platform {

namespace {
// Created on first use, so a sink can be set even while other static objects are being built.
std::function<void(const QString&)>& DocumentRecentFileSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}
} // namespace

void CDocument::SetPathName(const QString& path, bool addToRecent)
{
    m_strPathName = path;
    if (addToRecent && !path.isEmpty() && DocumentRecentFileSink())
        DocumentRecentFileSink()(path);
}

void CDocument::SetRecentFileSink(std::function<void(const QString&)> sink)
{
    DocumentRecentFileSink() = std::move(sink);
}

bool CDocument::SaveModified()
{
    if (!m_bModified)
        return true;
    if (m_strPathName.isEmpty())
        return false;
    return OnSaveDocument(m_strPathName);
}

} // namespace platform

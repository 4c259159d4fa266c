/*
 * Gives the web and PDF views documents that hold a path and a title but no content; saving is
 * refused. Both SetTitle overrides go through ShortDocumentTitle, which returns the short form for
 * the base class and leaves the longer one in m_strFullTitle.
 */
#include "integrations/views/CWebBrowserDoc.h"

#include "core/Trace.h"
#include "integrations/views/IWebViewHost.h"
#include "platform/Format.h"

#include <QFile>

QString ShortDocumentTitle(const QString& title, const QString& filterExtensions, QString* fullTitle)
{
    QString full = title;
    const int dot = title.lastIndexOf(u'.');
    if (dot >= 0) {
        // The dot stays in the extension, so filter tokens need theirs: "Report.PDF" matches
        // ".pdf" and becomes "Report".
        const QString extension = title.mid(dot);
        for (const QString& token : filterExtensions.split(u','))
            if (!token.isEmpty() && extension.compare(token, Qt::CaseInsensitive) == 0) {
                full.truncate(dot);
                break;
            }
    }
    if (fullTitle)
        *fullTitle = full;
    // Measured after the cut: 20 characters stay whole, 21 become 23 with the dots.
    return full.size() > 20 ? full.left(20) + QStringLiteral("...") : full;
}

CWebBrowserDoc::~CWebBrowserDoc() = default;

bool CWebBrowserDoc::OnOpenDocument(const QString& path)
{
    SetModifiedFlag(false);
    SetPathName(path, false);
    return true;
}

bool CWebBrowserDoc::OnSaveDocument(const QString&)
{
    return false;
}

void CWebBrowserDoc::SetPathName(const QString& path, bool)
{
    // The caller's flag is ignored, so a web path is never passed on as a recent file.
    platform::CDocument::SetPathName(path, false);
}

void CWebBrowserDoc::SetTitle(const QString& title)
{
    platform::CDocument::SetTitle(ShortDocumentTitle(title, QString::fromUtf16(kFilter), &m_strFullTitle));
}

void CWebBrowserDoc::OnCloseDocument()
{
    CloseHtmlChild();
    platform::CDocument::OnCloseDocument();
}

bool CAdobeReaderDoc::OnOpenDocument(const QString& path)
{
    // Opened only to test readability; the destructor closes it on return.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TracePrint(u"CAdobeReaderDoc: %s cannot be read: %s", path, file.errorString());
        if (IWebViewHost* host = WebViewHost())
            host->ShowMessage(platform::FormatW(u"A \"%s\" fájlt nem sikerült megnyitni!", path), file.errorString());
        return false;
    }
    SetModifiedFlag(false);
    SetPathName(path, true);
    return true;
}

bool CAdobeReaderDoc::OnSaveDocument(const QString&)
{
    return false;
}

void CAdobeReaderDoc::SetTitle(const QString& title)
{
    platform::CDocument::SetTitle(ShortDocumentTitle(title, QString::fromUtf16(kFilter), &m_strFullTitle));
}

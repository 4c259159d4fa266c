#pragma once

// The documents of the web-browser view (HTML pages, result pages, a form's data page) and of
// the PDF view. Neither reads its file: the view shows the path.

#include "platform/BaseDoc.h"
#include "platform/Document.h"
#include "platform/HtmlChildLink.h"

#include <QString>

// The shown title of a document: an extension that is one of the filter's comma-separated
// extensions (any case) is cut (fullTitle receives that); more than 20 characters are shown as
// the first 20 and "...".
QString ShortDocumentTitle(const QString& title, const QString& filterExtensions, QString* fullTitle);

class CWebBrowserDoc : public platform::CDocument, public platform::CBaseDoc, public platform::CHtmlChild
{
public:
    // The filter extensions of the web templates: one token (no comma), so titles keep them.
    static constexpr char16_t kFilter[] = u".htm;.html;.mht";

    CWebBrowserDoc() = default;
    ~CWebBrowserDoc() override;

    // Takes the path (or address) as it is, without reading it; always true.
    bool OnOpenDocument(const QString& path) override;
    // Pages are never written.
    bool OnSaveDocument(const QString& path) override;
    // Stores the path only: no recent-file entry, no title change.
    void SetPathName(const QString& path, bool addToRecent = true) override;
    void SetTitle(const QString& title) override;
    // A form's data page tells its form (which lets go of the shown node) before it closes.
    void OnCloseDocument() override;

    // The title before shortening (for a result page: the search term).
    const QString& FullTitle() const { return m_strFullTitle; }

private:
    QString m_strFullTitle;
};

class CAdobeReaderDoc : public platform::CDocument, public platform::CBaseDoc
{
public:
    static constexpr char16_t kFilter[] = u".pdf";

    // The file must open for reading (else the load error is shown and false returned); the
    // path goes to the recent-file list.
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    void SetTitle(const QString& title) override;

    const QString& FullTitle() const { return m_strFullTitle; }

private:
    QString m_strFullTitle;
};

#pragma once

// A thin document base: path name, title, modified flag, the first view behind a narrow
// interface, and the open / save / save-if-modified / close steps the shell calls. Documents of
// the program (form and block documents) derive from it; the shell routes its commands to it.

#include <QString>

#include <functional>

namespace platform {

// What a document needs of its first view.
class IDocumentView
{
public:
    virtual ~IDocumentView() = default;
    // The document changed as a whole (reopened, reset): redraw everything.
    virtual void OnDocumentChanged() {}
};

class CDocument
{
public:
    CDocument() = default;
    virtual ~CDocument() = default;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const QString& GetPathName() const { return m_strPathName; }
    // Sets the path; with addToRecent a non-empty path also goes to the program's recent-file
    // list (the sink the program installs; without one nothing is recorded).
    virtual void SetPathName(const QString& path, bool addToRecent = true);
    // The recent-file list documents report their paths to; empty removes it.
    static void SetRecentFileSink(std::function<void(const QString&)> sink);
    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title) { m_strTitle = title; }
    bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    IDocumentView* GetFirstView() const { return m_pFirstView; }
    void SetFirstView(IDocumentView* view) { m_pFirstView = view; }

    // Reads the file; false leaves a document the caller discards.
    virtual bool OnOpenDocument(const QString& path) = 0;
    // Writes the file; false keeps the modified flag.
    virtual bool OnSaveDocument(const QString& path) = 0;
    // Asked before closing: true when the document may close (saved, or nothing to save).
    // Without a path or a shell to ask, an unmodified document closes and a modified one is
    // saved to its path when it has one.
    virtual bool SaveModified();
    // The document is closing: its view is let go.
    virtual void OnCloseDocument() { m_pFirstView = nullptr; }

private:
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    IDocumentView* m_pFirstView = nullptr;
};

} // namespace platform

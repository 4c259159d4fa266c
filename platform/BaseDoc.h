#pragma once

// The second base of every document of the program (form documents, contract templates,
// nonprofit forms, Word, PDF and HTML documents): where the document came from and who owns it.
// Header only, so that the form library and the block-document library (which stands on the
// platform and nothing of the forms) both reach it without a new link.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

// The id of a document in the document manager; -1 = none. Copied by value.
struct DOCID_TYPE
{
    std::int64_t value = -1;

    constexpr DOCID_TYPE() = default;
    constexpr explicit DOCID_TYPE(std::int64_t id) : value(id) {}
    constexpr bool IsNone() const { return value == -1; }
};

// How a document was opened (the same numbers are the button ids of the save-folder choice, and
// those of the shell's command line).
enum eDocOrigin : int {
    eDocOriginNone = -1,
    eDocOriginDde = 12006,        // for the older document program; saved and closed over DDE
    eDocOriginAutomation = 12007, // by the automation host; saves and closes fire events
    eDocOriginManager = 12008,    // checked out of the document manager
    eDocOriginCommon = 12009,     // the common documents folder
    eDocOriginPrivate = 12010,    // the user's own documents folder
    eDocOriginSystem = 12011,     // anywhere else (the command line's default)
    eDocOriginDownload = 12012,   // downloaded: only saving under a new name is offered
    eDocOriginChild = 12013,      // a data XML opened by a form document as its child
};

class CBaseDoc
{
public:
    CBaseDoc() : m_CreationTime(QDateTime::currentDateTime()) {}
    virtual ~CBaseDoc() = default;
    CBaseDoc(const CBaseDoc&) = delete;
    CBaseDoc& operator=(const CBaseDoc&) = delete;

    // Called by the shell's open right after the document object is made, before its file is
    // read: the origin; the id when one is given (else the id stays); the owner (null clears).
    void SetOrigin(int origin, const DOCID_TYPE* id = nullptr, QObject* owner = nullptr)
    {
        m_eDocOrigin = origin;
        if (id)
            m_DocId = *id;
        m_pOwner = owner;
    }
    // The creation time becomes now (a document reset to empty).
    virtual void ResetCreationTime() { m_CreationTime = QDateTime::currentDateTime(); }

    int GetOrigin() const { return m_eDocOrigin; }

    // The metadata sheet over m_MetaData, shown modally when the program's "Meta adatok" option
    // is on (the program installs the editor, which applies that rule; without one nothing is
    // shown). The applied values land in m_MetaData, so the save that follows stores them.
    // Always false: callers leave the modified state as it is.
    using MetaDataEditor = std::function<void(QByteArray& metaData)>;
    static MetaDataEditor& MetaDataEditorHook()
    {
        static MetaDataEditor editor;
        return editor;
    }
    bool EditMetaData()
    {
        if (MetaDataEditorHook())
            MetaDataEditorHook()(m_MetaData);
        return false;
    }
    const QDateTime& GetCreationTime() const { return m_CreationTime; }

    bool m_bSaved = false;       // whether the latest save with an outside origin succeeded
    DOCID_TYPE m_DocId;          // the document manager's id
    QPointer<QObject> m_pOwner;  // the automation object that opened the document; not owned,
                                 // null once it is gone
    QByteArray m_MetaData;       // "Meta.data", byte for byte
    QString m_strDocId;          // the document's own identifier (a lower-case GUID, no braces)
    QString m_strOpenedPath;     // the full path the document was opened under
    QString m_strOpenedTitle;    // the title given at opening
    int m_eDocOrigin = eDocOriginNone;

private:
    QDateTime m_CreationTime;
};

} // namespace platform

#pragma once

// The feedback around writing a form document (wait cursor, status texts, progress) and the
// document-origin captions of the save commands.

#include <QString>

class CKvrEditorDoc;

// Document origins the save commands use (besides the three open-file kinds of core/Folders.h).
enum : int {
    kDocOriginFenrow = 12006,   // the older document program saves it
    kDocOriginHost = 12007,     // the automation host saves it
};

// "Közös dokumentumok" for 12009, "Saját dokumentumok" for 12010, empty otherwise.
QString GetDocumentFolderCaption(int origin);

// Wait cursor on and "Dokumentum mentése" / "XML fájl létrehozása" while it lives; at its end
// "Kész", the progress hidden, the wait cursor off and the fresh-from-template flag cleared.
class CSaveFeedback
{
public:
    explicit CSaveFeedback(CKvrEditorDoc& doc);
    ~CSaveFeedback();
    CSaveFeedback(const CSaveFeedback&) = delete;
    CSaveFeedback& operator=(const CSaveFeedback&) = delete;

private:
    CKvrEditorDoc& m_doc;
};

#pragma once

// The feedback around writing a form document (wait cursor, status texts, progress) and the
// document-origin captions of the save commands.

#include <QString>

class CKvrEditorDoc;

namespace platform {
class CDocument;
}

// Document origins the save commands use (besides the three open-file kinds of core/Folders.h).
enum : int {
    kDocOriginFenrow = 12006,   // the older document program saves it
    kDocOriginHost = 12007,     // the automation host saves it
};

// "Közös dokumentumok" for 12009, "Saját dokumentumok" for 12010, empty otherwise.
QString GetDocumentFolderCaption(int origin);

// The save-destination button texts shared by the save questions of every document kind:
// 12009 the common documents, 12011 any place, otherwise the own documents ("Saját" in the
// own-documents mode, else "Kitöltött").
QString SaveFolderButtonText(int origin, bool ownMode);
// Whether the path lies inside the document-folder root of the origin (12009, 12010) as the
// installed shell gives it; false without a shell or a root.
bool SaveIsIn(const QString& path, int origin);
// The folder rule of the save dialog: 12011 accepts any path, 12009 and 12010 only one inside
// their folder; every other origin is asked about.
bool SaveFolderAccepts(int origin, const QString& path);
// The origin a saved path gives. ownFirst: the own folder is looked at before the common one
// (block documents); commonInUse: the common folder counts at all. 12011 when in neither.
int SaveOriginOfPath(const QString& path, bool ownFirst, bool commonInUse);

// Whether a file stands at path that the user may not write as it stands: without its owner's
// write bit (whoever runs the program) or not writable for the user. False when nothing is there.
bool IsReadOnlyFile(const QString& path);

// The checks of a save that writes `written` without the save dialog: nothing to ask when that
// is the document's own file (ownPath) and not read-only; otherwise the installed shell's refusal of another open
// document's file and its overwrite question, asked only when a user is at the program (else an
// existing file is refused). True when the save may write; without a shell only a missing file
// may be written.
bool SaveTargetAllowed(const QString& written, const QString& ownPath, const platform::CDocument* saving);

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

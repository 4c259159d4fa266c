#pragma once

// The program's one RTF reader and writer, over QTextDocument. Shared by the rich-edit base, the
// ruler editor, the RTF dialogs, the rich in-place editor and the block documents.
//
// Read: \'xx and raw 8-bit bytes through Windows-1250, \uN (with \ucN), the font and colour tables,
// \f \fs \cf \cb \highlight \b \i \ul \ulnone \super \sub \nosupersub \plain, \protect and \v (kept
// as the format properties below), \ql \qr \qc \qj, \li \ri \fi, \tx, \sl with \slmult, \par
// \line \tab, bullets (\pnlvlblt, \ls), HYPERLINK fields as anchors. Unknown destinations ({\*...}
// and the known non-text groups) are skipped. Nesting is walked with an explicit stack, \binN is
// bounded by the data, nothing is opened or run. Broken or truncated input gives what was read.
//
// Write: ASCII-only RTF (Windows-1250 bytes as \'xx, other characters as \uN?) that the reader
// reads back to the same document.

#include <QByteArray>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

namespace rtf {

// Character-format properties of text that RTF marks \protect and \v (hidden).
inline constexpr int ProtectedProperty = QTextFormat::UserProperty + 0x5201;
inline constexpr int HiddenProperty = QTextFormat::UserProperty + 0x5202;

// Lengths: RTF twips against document pixels at 96 dpi (15 twips a pixel).
inline constexpr int TwipsPerPixel = 15;

} // namespace rtf

class CRtfReader
{
public:
    // Reads RTF into the document at the cursor (its selection is replaced). False, with nothing
    // inserted, when the bytes do not start with "{\rtf" (after white space); broken input
    // inserts what could be read and still answers true.
    static bool Read(QByteArrayView rtf, QTextCursor& cursor);
    // Replaces the whole document by the RTF; false (document emptied) when it is no RTF.
    static bool Read(QByteArrayView rtf, QTextDocument& document);
    // True when the bytes start with "{\rtf" after white space.
    static bool LooksLikeRtf(QByteArrayView bytes);
};

class CRtfWriter
{
public:
    // The whole document as RTF (7-bit bytes only).
    static QByteArray Write(const QTextDocument& document);
    // A fragment (e.g. a selection) as RTF; an empty fragment gives an RTF document without text.
    static QByteArray Write(const QTextDocumentFragment& fragment);
};

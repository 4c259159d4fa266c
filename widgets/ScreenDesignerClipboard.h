#pragma once

// The program's own clipboard format "CF_SCREENDESIGNER": one MIME type whose data is a text,
// UTF-16 with a terminating zero. The form designer's copies and the structured-address dialog
// use it.

#include <QByteArray>
#include <QString>

// "application/x-cf-screendesigner"
extern const char* const kMimeScreenDesigner;
// Clipboard data above this size (64 MB) is ignored: it decodes as empty.
extern const qsizetype kDesignerClipboardMaxBytes;

// Puts the text on the system clipboard as the only format: UTF-16 with a terminating zero.
void PutDesignerClipboardText(const QString& text);
// The text of the format on the clipboard, up to its first zero character; empty when the
// clipboard holds none (an odd last byte is dropped).
QString DesignerClipboardText();
// True while the clipboard holds data of the format.
bool DesignerClipboardHasText();
// The same decoding of raw format bytes, and the encoding.
QString DecodeDesignerClipboardBytes(const QByteArray& bytes);
QByteArray EncodeDesignerClipboardText(const QString& text);

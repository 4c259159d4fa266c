/*
 * Carries text over the system clipboard under one private MIME type. Putting encodes the text to
 * bytes; reading checks the format first, then decodes, so foreign or missing data yields an empty
 * string.
 */
#include "widgets/ScreenDesignerClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstdint>

const char* const kMimeScreenDesigner = "application/x-cf-screendesigner";
const qsizetype kDesignerClipboardMaxBytes = qsizetype(64) * 1024 * 1024;

QByteArray EncodeDesignerClipboardText(const QString& text)
{
    // (length + 1) × 2 bytes: the text and its terminating zero.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Even an empty text gives two bytes; "A" gives 41 00 00 00.
    bytes.append(2, '\0');
    return bytes;
}

QString DecodeDesignerClipboardBytes(const QByteArray& bytes)
{
    // Nothing the program copies comes near this; a bigger clipboard is someone else's data.
    if (bytes.size() > kDesignerClipboardMaxBytes)
        return {};
    const qsizetype units = bytes.size() / 2;
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        // The low byte comes first. Without the unsigned casts a byte such as E9 could
        // sign-extend, turning E9 00 into FFE9 instead of 00E9.
        const auto unit = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void PutDesignerClipboardText(const QString& text)
{
    // The clipboard takes ownership in setMimeData, so nothing here deletes it.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeScreenDesigner), EncodeDesignerClipboardText(text));
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(data);
}

// Checks the format only: this can be true while DesignerClipboardText returns empty, as for an
// oversized or zero-led block.
bool DesignerClipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kMimeScreenDesigner));
}

QString DesignerClipboardText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString mime = QString::fromLatin1(kMimeScreenDesigner);
    if (!data || !data->hasFormat(mime))
        return {};
    return DecodeDesignerClipboardBytes(data->data(mime));
}

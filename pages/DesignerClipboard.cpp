#include "pages/DesignerClipboard.h"

#include "pages/KvrEditorPageDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <limits>

QByteArray EncodeDesignerClipboardText(const QString& text)
{
    // (length + 1) × 2 bytes: the text and its terminating zero.
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    return bytes;
}

QString DecodeDesignerClipboardBytes(const QByteArray& bytes)
{
    const qsizetype units = bytes.size() / 2;
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto unit = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void PutDesignerClipboardText(const QString& text)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeScreenDesigner), EncodeDesignerClipboardText(text));
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setMimeData(data);
}

QString DesignerClipboardText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString mime = QString::fromLatin1(kMimeScreenDesigner);
    if (!data || !data->hasFormat(mime))
        return {};
    return DecodeDesignerClipboardBytes(data->data(mime));
}

QString DesignerClipViewText(const void* window)
{
    return QStringLiteral("%1").arg(quintptr(window), int(sizeof(void*) * 2), 16, QLatin1Char('0')).toUpper();
}

QPoint NextDesignerPasteOffset(const DesignerClipSource& source, const QString& ownView, int currentPage,
                               const QString& ownTitle, QPoint current)
{
    if (source.view == ownView) {
        if (source.page != currentPage || source.mode == kDesignerClipCut)
            return {0, 0};
    } else if (source.title != ownTitle) {
        return {0, 0};
    }
    // Kept inside int: a paste offset never wraps round.
    const auto clampClipOffset = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {clampClipOffset(std::int64_t(current.x()) + 300), clampClipOffset(std::int64_t(current.y()) - 300)};
}

CVyxRect ShiftPastedRect(const CVyxRect& logical, QPoint offset, int pageWidth, int pageHeight)
{
    std::int64_t left = std::int64_t(logical.left) + offset.x();
    std::int64_t right = std::int64_t(logical.right) + offset.x();
    std::int64_t top = std::int64_t(logical.top) + offset.y();
    std::int64_t bottom = std::int64_t(logical.bottom) + offset.y();
    if (right > pageWidth) {
        left -= pageWidth;
        right -= pageWidth;
    }
    if (left < 0) {
        right += 300 - left;
        left = 300;
    }
    if (bottom > pageHeight) {
        top -= pageHeight;
        bottom -= pageHeight;
    }
    // A control pushed below the page's lower edge comes back with its top 300 above it.
    if (top < 0) {
        bottom += 300 - top;
        top = 300;
    }
    const auto fitsClipInt = [](std::int64_t v) {
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
    };
    if (!fitsClipInt(left) || !fitsClipInt(right) || !fitsClipInt(top) || !fitsClipInt(bottom))
        return logical;
    return CVyxRect{int(left), int(top), int(right), int(bottom)};
}

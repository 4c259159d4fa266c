#include "core/UrlEncoding.h"

#include "core/TextConversions.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace {

const QString& UnsafeSet()
{
    static const QString set = u" \"<>#{}|\\^~[]`"_s;
    return set;
}

const QString& ReservedSet()
{
    static const QString set = u"$&+,./:;=?@-_!*()'"_s;
    return set;
}

void AppendEscape(QString& out, unsigned byte)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    out += u'%';
    out += QChar(digits[(byte >> 4) & 15]);
    out += QChar(digits[byte & 15]);
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The byte of the escape at pos, or -1 when there is none.
int EscapeAt(QStringView text, qsizetype pos)
{
    if (pos < 0 || pos + 2 >= text.size() || text[pos] != u'%')
        return -1;
    const int hi = HexValue(text[pos + 1]);
    const int lo = HexValue(text[pos + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

} // namespace

QString UrlEncode(const QString& text, bool encodeReserved)
{
    // Every rule concerns one character at a time, and no escape contains a character that a
    // later rule would touch again, so one pass gives the result of the rules applied in turn.
    QString out;
    out.reserve(text.size() * 3);
    const QString& unsafe = UnsafeSet();
    const QString& reserved = ReservedSet();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%' || (c >= 1 && c <= 31) || c == 127 || unsafe.contains(QChar(c))) {
            AppendEscape(out, c);
        } else if (c < 128 && c != 0 && reserved.contains(QChar(c))) {
            if (encodeReserved)
                AppendEscape(out, c);
            else
                out += QChar(c);
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            out += QChar(c);
        } else {
            // All UTF-8 bytes of the character: a surrogate pair is one 4-byte sequence.
            char32_t cp = c;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
            }
            char bytes[5];
            const int n = EncodeUtf8Char(cp, bytes);
            for (int k = 0; k < n; ++k)
                AppendEscape(out, static_cast<unsigned char>(bytes[k]));
        }
    }
    return out;
}

QString UrlDecode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        const int b = view[i] == u'%' ? EscapeAt(view, i) : -1;
        if (b < 0) {
            out += view[i];
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += QChar(char16_t(b));
            i += 3;
            continue;
        }
        // A lead byte followed at once by the escapes of its continuation bytes.
        int length = 0;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        }
        bool whole = length > 0;
        for (int k = 1; whole && k < length; ++k) {
            const int c = EscapeAt(view, i + 3 * k);
            if (c < 0x80 || c > 0xBF) {
                whole = false;
                break;
            }
            cp = (cp << 6) | char32_t(c & 0x3F);
        }
        // Overlong forms and code points beyond U+10FFFF are not characters.
        if (whole && ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            whole = false;
        if (whole) {
            if (cp >= 0x10000) {
                out += QChar(QChar::highSurrogate(cp));
                out += QChar(QChar::lowSurrogate(cp));
            } else {
                out += QChar(char16_t(cp));
            }
            i += 3 * length;
            continue;
        }
        if (i + 3 < view.size() && view[i + 3] == u'%' && EscapeAt(view, i + 3) < 0) {
            // Followed by a "%" that starts no escape: left as it is.
            out += view[i];
            ++i;
            continue;
        }
        out += QChar(char16_t(b));
        i += 3;
    }
    return out;
}

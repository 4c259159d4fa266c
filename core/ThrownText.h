#pragma once

// The exception that carries a bare text ("CIOFile:unopened file", an SQL error message and the
// like). The text is kept as thrown; whether it was thrown as 8-bit or as wide text is recorded
// because some handlers report the two differently.

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

class CThrownText : public std::exception
{
public:
    // A text thrown as wide text (narrow = false) or as 8-bit text (narrow = true).
    explicit CThrownText(QString text, bool narrow = false)
        : m_text(std::move(text)), m_narrow(narrow), m_utf8(m_text.toUtf8())
    {
    }

    // An 8-bit text (ASCII or UTF-8), recorded as thrown narrow.
    static CThrownText Narrow(const char* text) { return CThrownText(QString::fromUtf8(text), true); }
    // A wide text given as an 8-bit literal (ASCII or UTF-8), recorded as thrown wide.
    static CThrownText Wide(const char* text) { return CThrownText(QString::fromUtf8(text), false); }

    // The text as thrown.
    const QString& Text() const noexcept { return m_text; }
    // True when the text was thrown as 8-bit text.
    bool IsNarrow() const noexcept { return m_narrow; }
    // The text as UTF-8; valid as long as the object lives.
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    bool m_narrow;
    QByteArray m_utf8;
};

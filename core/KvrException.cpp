/*
 * Keeps the message, file and line of an exception in fixed character arrays, filled from narrow
 * or wide texts. Each text is cut and terminated on its way in, so the exception owns what it
 * reports and copying its texts needs no allocation. The id decides how Report words the journal
 * entry: -1 stands for a text message, another value for a text from the journal's catalog.
 */
#include "core/KvrException.h"

#include "core/KvrJournal.h"
#include "platform/CodePages.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies at most N-1 bytes and always terminates; a null text leaves the fallback.
template <std::size_t N>
void CopyCut(std::array<char, N>& out, const char* text, const char* fallback = "")
{
    const char* src = text ? text : fallback;
    // One byte stays free for the terminator: a 256-byte array takes 255 bytes of a 300-byte text.
    const std::size_t n = std::min(std::strlen(src), N - 1);
    std::memcpy(out.data(), src, n);
    out[n] = '\0';
}

// A wide text as the "%S" conversion turns it into 8-bit text (Windows-1250).
template <std::size_t N>
void CopyCutWide(std::array<char, N>& out, const QString& text)
{
    // The converted bytes need a name of their own, since CopyCut reads them through a bare
    // pointer.
    const QByteArray bytes = platform::WideToCp1250(text);
    CopyCut(out, bytes.constData());
}

template <std::size_t N>
void WriteLineNumber(std::array<char, N>& out, int line)
{
    // The longest 32-bit value, "-2147483648", needs 12 bytes with its terminator, so the 16-byte
    // array holds it whole.
    std::snprintf(out.data(), N, "%d", line);
}

} // namespace

KvrException::KvrException(const char* message)
{
    CopyCut(m_message, message);
    CopyCut(m_file, "unknown");
    CopyCut(m_line, "undefined");
}

KvrException::KvrException(const char* message, const char* file, int line)
{
    CopyCut(m_message, message);
    CopyCut(m_file, file, "unknown");
    WriteLineNumber(m_line, line);
}

KvrException::KvrException(const QString& message)
{
    CopyCutWide(m_message, message);
    CopyCut(m_file, "unknown");
    CopyCut(m_line, "undefined");
}

KvrException::KvrException(const QString& message, const QString& file, int line)
{
    CopyCutWide(m_message, message);
    CopyCutWide(m_file, file);
    WriteLineNumber(m_line, line);
}

KvrException::KvrException(int messageId, const char* file, int line) : m_id(messageId)
{
    // An exception thrown by id has an empty what(); its wording is looked up only when it is
    // reported.
    CopyCut(m_message, "");
    CopyCut(m_file, file, "unknown");
    WriteLineNumber(m_line, line);
}

// Taken through the virtual operations, so that a derived exception copies what it reports.
KvrException::KvrException(const KvrException& other) : std::exception(other)
{
    m_id = other.GetId();
    CopyCut(m_message, other.what());
    CopyCut(m_file, other.GetFile());
    CopyCut(m_line, other.GetLine());
}

KvrException& KvrException::operator=(const KvrException& other)
{
    // On self-assignment source and destination would be the same array, which memcpy does not
    // allow.
    if (this != &other) {
        m_id = other.GetId();
        CopyCut(m_message, other.what());
        CopyCut(m_file, other.GetFile());
        CopyCut(m_line, other.GetLine());
    }
    return *this;
}

KvrException::~KvrException() = default;

const char* KvrException::what() const noexcept
{
    return m_message.data();
}

void KvrException::Report(KvrAbstractJournal& journal) const
{
    // Reporting runs in exception handlers: nothing may escape from here.
    try {
        if (GetId() == -1) {
            journal.Printf(u"EXCEPTION: %S caused by %S:%S!", JOURNAL_ERROR, what(), GetFile(), GetLine());
        } else {
            // An id the catalog does not hold writes nothing, as PrintfById returns without a
            // text.
            journal.PrintfById(GetId(), JOURNAL_ERROR,
                               {platform::Cp1250ToWide(GetFile()), platform::Cp1250ToWide(GetLine())});
        }
    } catch (...) {
    }
}

int KvrException::GetId() const
{
    return m_id;
}

const char* KvrException::GetFile() const
{
    return m_file.data();
}

const char* KvrException::GetLine() const
{
    return m_line.data();
}

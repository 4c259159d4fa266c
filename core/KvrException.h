#pragma once
// The program's own exception: a short message, the source file and line of the throw and,
// optionally, the id of a catalog message. It can write itself into a journal.

#include <QString>

#include <array>
#include <exception>

class KvrAbstractJournal;

class KvrException : public std::exception
{
public:
    // Narrow message; file "unknown", line "undefined", id -1. Texts are cut at their limits.
    explicit KvrException(const char* message);
    // Narrow message and file, line written in decimal.
    KvrException(const char* message, const char* file, int line);
    // Wide message converted as "%S" converts it; file "unknown", line "undefined", id -1.
    explicit KvrException(const QString& message);
    // Wide message and file, line written in decimal.
    KvrException(const QString& message, const QString& file, int line);
    // Message id of the journal's catalog; the catalog text gets the file for %1 and the line for %2.
    KvrException(int messageId, const char* file, int line);
    KvrException(const KvrException& other);
    KvrException& operator=(const KvrException& other);
    ~KvrException() override;

    const char* what() const noexcept override;
    // Writes the exception into the journal at the error level; never throws.
    virtual void Report(KvrAbstractJournal& journal) const;
    virtual int GetId() const;
    virtual const char* GetFile() const;
    virtual const char* GetLine() const;

private:
    int m_id = -1;
    std::array<char, 256> m_message{};
    std::array<char, 256> m_file{};
    std::array<char, 16> m_line{};
};

namespace ConvToXML2 {
// The indexer's files throw this, so that their callers can catch their errors apart.
class PremiumException : public KvrException
{
public:
    using KvrException::KvrException;
};
}  // namespace ConvToXML2

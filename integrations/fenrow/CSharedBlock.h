#pragma once

// The block of text shared with the older document program: POSIX shared memory named
// "/quillon-<uid>-<name>", 2048 bytes, one zero-terminated Windows-1250 text. Whichever side
// comes first creates it (mode 0600); a block of another owner, or one that group or others may
// use, is refused.

#include <QString>

class CSharedBlock
{
public:
    static constexpr int kSize = 2048;

    CSharedBlock() = default;
    ~CSharedBlock();
    CSharedBlock(const CSharedBlock&) = delete;
    CSharedBlock& operator=(const CSharedBlock&) = delete;

    // The system name of the block of that name for the running user.
    static QString SystemName(const QString& name);

    // Opens the block, creating it when missing. False (with the reason in Error()) when it can
    // be neither opened nor created, belongs to another user, has group or other bits, or is
    // smaller than kSize and cannot be grown.
    bool Open(const QString& name);
    // Writes the text (Windows-1250, cut to kSize - 1 bytes) with its terminating zero.
    bool Write(const QString& text);
    // Reads the text up to its zero; false for a block without one (the text is left empty).
    bool Read(QString& text);
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    const QString& Error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

#pragma once

// Saving a block document without its block structure: as RTF written by the program itself,
// and in the other document kinds (Word, OpenDocument, plain text, HTML) converted from that RTF.

#include <QString>

class CBlockTreeDoc;
class QWidget;

namespace blockexport
{

// Word's save formats, picked by the target's file-name suffix.
enum : int {
    kWordFormatDocument = 0, // ".doc" and every other suffix
    kWordFormatText = 2,     // ".txt"
    kWordFormatRtf = 6,      // ".rtf"
    kWordFormatHtml = 8,     // ".html"
    kWordFormatXml = 12,     // ".docx"
    kWordFormatNone = -1,    // the file name has no suffix
};

// The save format of a target path by the lower-cased suffix of its file name (the text after
// the file name's last "." when that dot is not its first character); kWordFormatNone without one.
int WordSaveFormat(const QString& target);

// Writes the whole block tree as RTF to the path (a temporary file renamed over the target, so
// a failure leaves the old file whole). The rendering edit is a child of the view when one is
// given. False when there is no block tree or the file cannot be written.
bool SaveRtf(CBlockTreeDoc& document, const QString& path, QWidget* view = nullptr, QString* error = nullptr);

// The conversions that need an office program (Word documents, OpenDocument). Installed by the
// program or a test; the LibreOffice runner by default.
class IBlockDocConverter
{
public:
    virtual ~IBlockDocConverter() = default;
    // Whether conversions can run; false: the save dialog does not offer the converted kinds.
    virtual bool Available() = 0;
    // Converts the source into folder/name in the office program's format ("docx:MS Word 2007
    // XML", "doc:MS Word 97", "odt"). The folder is a private one of the program's: the caller
    // puts the result in place. The error text (Hungarian), empty on success.
    virtual QString Convert(const QString& source, const QString& format, const QString& folder,
                            const QString& name) = 0;
};

// The LibreOffice runner as converter: the program found once per path answers "--version"
// (remembered), each run is killed after the time-out or on failure.
class CLibreOfficeDocConverter : public IBlockDocConverter
{
public:
    explicit CLibreOfficeDocConverter(int timeoutMs = 120000) : m_timeoutMs(timeoutMs) {}
    bool Available() override;
    QString Convert(const QString& source, const QString& format, const QString& folder,
                    const QString& name) override;

private:
    int m_timeoutMs;
};

// The installed converter (never null).
IBlockDocConverter& DocConverter();
// Installs a converter (not owned); null returns to the LibreOffice one.
void SetDocConverter(IBlockDocConverter* converter);

// Converts the RTF file source into target in the format its suffix selects: ".txt" and ".html"
// from the text document, ".rtf" by the program's writer, ".docx", ".odt" and every other suffix
// through the converter, which writes only into a private folder. Every kind is put in place by
// the one writer: a link at the name or on the way is refused with the link message, the user's
// own read-only file is replaced, another user's file the user may not write is refused (before
// the converter runs). False, with the error text when asked, when the target has no suffix,
// the converter is missing ("Fatal Error: CreateInstance failed\n" on the standard output) or
// anything fails; a failure leaves an existing target as it was.
bool ExportWithWord(const QString& source, const QString& target, QString* error = nullptr);

// The save routes of the document's file code: RTF, and the converted kinds through
// "TempRtf.rtf" in a private temporary folder (removed afterwards). Failures are shown.
bool SaveRtfFile(CBlockTreeDoc& document, const QString& path);
bool SaveWithWord(CBlockTreeDoc& document, const QString& path);
// Whether the save dialog offers the converted kinds.
bool WordExportOffered();

} // namespace blockexport

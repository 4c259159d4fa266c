#pragma once

// A word processor's document as PDF pages for the form designer's page backgrounds, with or
// without the document's header and footer.

#include <QString>

namespace platform {
class CLibreOfficeRunner;
}

// Converts the document to PDF in folder (an empty folder of the program's own). With header
// or footer false, a copy whose sections name no header (or no footer) is converted instead:
// a ".docx" package is copied, any other document is first made a ".docx" by the runner; the
// copy lives in a private temporary folder removed before this returns, and the source is only
// read. The PDF's path in pdfPath; false with the reason (Hungarian) in error.
bool ConvertWordToPdfPages(platform::CLibreOfficeRunner& runner, const QString& source, const QString& folder,
                           bool header, bool footer, QString& pdfPath, QString& error);

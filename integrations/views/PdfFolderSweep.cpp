#include "integrations/views/PdfFolderSweep.h"

#include "integrations/views/PdfSafeLoad.h"

namespace pdffolders {

const QString kFolderPrefix = QString::fromLatin1(runfolders::kPdfFolders.prefix);

int LockNewFolder(const QString& folder)
{
    return runfolders::LockNewFolder(folder, runfolders::kPdfFolders);
}

} // namespace pdffolders

// The member the tests and callers know: a whole sweep of the PDF folders, in the caller's thread.
int CDrawablePdf::RemoveCopiesOfEndedPrograms(const QString& folder)
{
    runfolders::SSweepOptions options;
    options.budgetMs = 0;
    return runfolders::SweepEndedRuns(folder, {&runfolders::kPdfFolders}, options).removed;
}

#include "integrations/views/PreparePdfWithProgress.h"

#include "widgets/RunAnswering.h"

#include <QApplication>
#include <QWidget>

#include <atomic>

std::shared_ptr<const CDrawablePdf> PreparePdfWithProgress(QWidget* parent, const QString& path,
                                                            const QString& password,
                                                            const CDrawablePdf::SOptions& options)
{
    std::atomic<bool> cancelled{false};
    std::atomic<int> percent{0};
    CDrawablePdf::SOptions own = options;
    // The caller's cancel and progress go on working beside the progress window's.
    own.cancelled = [&cancelled, theirs = options.cancelled] { return cancelled.load() || (theirs && theirs()); };
    own.progress = [&percent, theirs = options.progress](int value) {
        percent = value;
        if (theirs)
            theirs(value);
    };
    QWidget* owner = parent;
    if (!owner && qobject_cast<QApplication*>(QCoreApplication::instance()))
        owner = QApplication::activeWindow();
    std::shared_ptr<const CDrawablePdf> drawable;
    RunAnswering(
        owner, QString::fromUtf16(pdftext::kPreparing), QStringLiteral("PdfOpenProgress"), percent,
        [&cancelled] { cancelled = true; }, [&] { drawable = CDrawablePdf::Prepare(path, password, own); });
    // Prepare does not throw; should the worker fail all the same, the result says unreadable.
    if (!drawable)
        drawable = CDrawablePdf::Prepare(QString(), QString());
    return drawable;
}

#include "widgets/CAppPrinter.h"

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace {

struct SKeptPrinter
{
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    QString outputFileName;
    QPageSize pageSize;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode colorMode = QPrinter::Color;
};

std::optional<SKeptPrinter>& Kept()
{
    static std::optional<SKeptPrinter> kept;
    return kept;
}

} // namespace

namespace AppPrinter {

void ApplyTo(QPrinter& printer)
{
    const std::optional<SKeptPrinter>& kept = Kept();
    if (!kept)
        return;
    // The format first: switching it resets the printer name.
    if (kept->format == QPrinter::PdfFormat) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(kept->outputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(kept->printerName);
    }
    if (kept->pageSize.isValid())
        printer.setPageSize(kept->pageSize);
    printer.setDuplex(kept->duplex);
    printer.setColorMode(kept->colorMode);
}

void KeepFrom(const QPrinter& printer)
{
    SKeptPrinter kept;
    kept.format = printer.outputFormat();
    kept.printerName = printer.printerName();
    kept.outputFileName = printer.outputFileName();
    kept.pageSize = printer.pageLayout().pageSize();
    kept.duplex = printer.duplex();
    kept.colorMode = printer.colorMode();
    Kept() = kept;
}

bool HasChoice()
{
    return Kept().has_value();
}

void Forget()
{
    Kept().reset();
}

bool ExecDialog(QPrintDialog& dialog)
{
    if (QPrinter* printer = dialog.printer())
        ApplyTo(*printer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (QPrinter* printer = dialog.printer())
        KeepFrom(*printer);
    return true;
}

bool RunPrintSetup(QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    dialog.setWindowTitle(QStringLiteral("Nyomtató beállítás"));
    // A setup chooses the printer; page ranges and copies belong to each print.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return ExecDialog(dialog);
}

} // namespace AppPrinter

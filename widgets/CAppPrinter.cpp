/*
 * Carries the user's printer choice from one print dialog to the next while the program runs, and
 * gives the dialog's captions distinct Alt letters. One process-wide optional record holds the
 * choice. ExecDialog is the path through it all: it installs the letter giver, copies the kept
 * choice onto the dialog's printer, runs the dialog and stores the printer's settings again on
 * acceptance. RunPrintSetup does the same with a printer of its own, just to record a choice that
 * ApplyTo can later put on another printer.
 */
#include "widgets/CAppPrinter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace {

// Holds the settings that carry over. Of the page layout just the page size is kept, so
// orientation and margins are not restored.
struct SKeptPrinter
{
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QString printerName;
    QString outputFileName;
    QPageSize pageSize;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPrinter::ColorMode colorMode = QPrinter::Color;
};

// The letter after a caption's single "&" (lower case); a null character when none.
QChar AltLetterOf(const QString& text)
{
    // Stops one short of the end, so a trailing "&" marks nothing. A doubled "&&" is a literal
    // ampersand and is jumped over whole: "A && &B" gives b.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'&') {
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            return text[i + 1].toLower();
        }
    return {};
}

// Gives the dialog's captions their own letters once it shows: a caption keeps its letter when no
// caption before it took that letter; the others get the first letter of their text still free.
class CAltLetterGiver : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* root = qobject_cast<QWidget*>(watched))
                Give(*root);
        // False lets the dialog go on to handle its own show event.
        return false;
    }

    static void Give(QWidget& root)
    {
        struct SCaption
        {
            QString text;
            std::function<void(const QString&)> set;
        };
        std::vector<SCaption> captions;
        for (QWidget* widget : root.findChildren<QWidget*>()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                if (qobject_cast<QToolButton*>(button) || button->text().trimmed().isEmpty())
                    continue;
                captions.push_back({button->text(), [button](const QString& t) { button->setText(t); }});
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                // A label's letter works through its buddy, so labels without one are left out. In
                // rich text an inserted "&" could land inside the markup.
                if (!label->buddy() || label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText)
                    continue;
                captions.push_back({label->text(), [label](const QString& t) { label->setText(t); }});
            }
        }
        std::set<QChar> used;
        // Points into captions, which must not grow from here on.
        std::vector<SCaption*> without;
        for (SCaption& caption : captions) {
            const QChar letter = AltLetterOf(caption.text);
            // All kept letters are collected before a new one is given out, so a new letter cannot
            // take one that a later caption already holds.
            if (!letter.isNull() && used.insert(letter).second)
                continue;
            without.push_back(&caption);
        }
        // Short captions have the fewest letters to choose from: they choose first.
        std::stable_sort(without.begin(), without.end(),
                         [](const SCaption* a, const SCaption* b) { return a->text.size() < b->text.size(); });
        for (SCaption* caption : without) {
            // The text without its own single "&" (a doubled one stays), then a free letter marked.
            QString plain;
            for (qsizetype i = 0; i < caption->text.size(); ++i) {
                if (caption->text[i] == u'&' && i + 1 < caption->text.size() && caption->text[i + 1] != u'&')
                    continue;
                plain += caption->text[i];
                if (caption->text[i] == u'&' && i + 1 < caption->text.size())
                    plain += caption->text[++i];
            }
            // With "&OK" and "&Options", o stays with the first; the second is stripped to
            // "Options", finds o used and becomes "O&ptions". When no letter is free, the caption
            // keeps its text unchanged.
            for (qsizetype i = 0; i < plain.size(); ++i) {
                const QChar c = plain[i].toLower();
                if (!c.isLetter() || (i > 0 && plain[i - 1] == u'&') || used.count(c))
                    continue;
                used.insert(c);
                caption->set(plain.left(i) + u'&' + plain.mid(i));
                break;
            }
        }
    }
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
    // A default-constructed page size is invalid; the printer's own size then stays.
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

void GiveAltLetters(QPrintDialog& dialog)
{
    const QString name = QStringLiteral("AltLetterGiver");
    // The giver is found again by its name, so a second call for the same dialog adds no second
    // filter. The dialog owns it.
    if (dialog.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* giver = new CAltLetterGiver(&dialog);
    giver->setObjectName(name);
    dialog.installEventFilter(giver);
}

bool ExecDialog(QPrintDialog& dialog)
{
    // Must come before exec, because the filter acts on the show event.
    GiveAltLetters(dialog);
    if (QPrinter* printer = dialog.printer())
        ApplyTo(*printer);
    // Cancelling leaves the earlier kept choice as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (QPrinter* printer = dialog.printer())
        KeepFrom(*printer);
    return true;
}

bool RunPrintSetup(QWidget* parent)
{
    // Lives just for this call; the choice outlasts it through the kept record. Declared before
    // the dialog, so it is destroyed after it.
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

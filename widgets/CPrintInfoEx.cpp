#include "widgets/CPrintInfoEx.h"

#include "widgets/CAppPrinter.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

CPrintInfoEx::CPrintInfoEx(QWidget* parent)
    : m_parent(parent), m_printer(std::make_unique<QPrinter>())
{
    // Every print starts from the program's printer choice.
    AppPrinter::ApplyTo(*m_printer);
    m_printer->setCollateCopies(true);
    m_printer->setFromTo(0, 0);
}

CPrintInfoEx::~CPrintInfoEx() = default;

QPrintDialog& CPrintInfoEx::Dialog()
{
    if (!m_dialog) {
        // The dialog is built when first shown; its options follow the views' print settings.
        m_dialog = std::make_unique<QPrintDialog>(m_printer.get(), m_parent);
        // Printing to a file stays offered: on this platform it is the PDF printer, the only
        // output of a machine without printers.
        m_dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
        m_dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
        m_dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
        m_dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        m_dialog->setMinMax(m_minPage, m_maxPage);
        AppPrinter::GiveAltLetters(*m_dialog);
        // The accepted choice becomes the program's printer for the next print.
        QObject::connect(m_dialog.get(), &QDialog::accepted, m_dialog.get(),
                         [printer = m_printer.get()] { AppPrinter::KeepFrom(*printer); });
    }
    return *m_dialog;
}

std::vector<int> PrintSequence(const std::vector<std::pair<int, int>>& ranges, int pageCount, int copies,
                               bool collate, bool duplex, bool sheetPerPage)
{
    std::vector<int> pages;
    for (const auto& [from, to] : ranges) {
        const int step = to < from ? -1 : 1;
        // Only the part of the range that meets the document is walked: a range like
        // 1-2000000000 costs no more than the document's pages.
        const int first = step > 0 ? std::max(from, 1) : std::min(from, pageCount);
        const int last = step > 0 ? std::min(to, pageCount) : std::max(to, 1);
        if ((step > 0 && first > last) || (step < 0 && first < last))
            continue;
        for (int p = first;; p += step) {
            pages.push_back(p);
            if (p == last)
                break;
        }
    }
    std::vector<int> sequence;
    copies = std::max(1, copies);
    if (collate) {
        for (int c = 0; c < copies; ++c) {
            sequence.insert(sequence.end(), pages.begin(), pages.end());
            if (duplex && pages.size() % 2 == 1)
                sequence.push_back(0);
        }
    } else {
        for (int p : pages) {
            for (int c = 0; c < copies; ++c) {
                sequence.push_back(p);
                if (duplex && sheetPerPage)
                    sequence.push_back(0);
            }
        }
    }
    return sequence;
}

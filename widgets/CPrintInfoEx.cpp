#include "widgets/CPrintInfoEx.h"

#include <QPrintDialog>
#include <QPrinter>

CPrintInfoEx::CPrintInfoEx(QWidget* parent)
    : m_parent(parent), m_printer(std::make_unique<QPrinter>())
{
    m_printer->setCollateCopies(true);
    m_printer->setFromTo(0, 0);
}

CPrintInfoEx::~CPrintInfoEx() = default;

QPrintDialog& CPrintInfoEx::Dialog()
{
    if (!m_dialog) {
        // The dialog is built when first shown; its options follow the views' print settings.
        m_dialog = std::make_unique<QPrintDialog>(m_printer.get(), m_parent);
        m_dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
        m_dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
        m_dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
        m_dialog->setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        m_dialog->setMinMax(m_minPage, m_maxPage);
    }
    return *m_dialog;
}

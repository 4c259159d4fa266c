#pragma once

// The form's print preview: every page on a sheet of its own orientation, as printing gives it
// (a landscape page on a landscape sheet beside portrait ones), one under the other, with
// zoom, print and close. Each page is drawn by the same routine that prints it.

#include <QDialog>
#include <QPageLayout>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QPrintPreviewWidget;
class QVBoxLayout;

class CFormPrintPreviewDlg : public QDialog
{
public:
    // Draws page pageNumber (from 1) on a printer laid out for it.
    using PageRenderer = std::function<void(QPrinter* printer, int pageNumber)>;

    // One sheet per entry of orientations (page 1 first), each with the layout's paper and
    // margins and its own orientation; print runs when the user asks to print (may be empty).
    CFormPrintPreviewDlg(const QPageLayout& layout, const std::vector<QPageLayout::Orientation>& orientations,
                         PageRenderer render, std::function<void()> print, QWidget* parent);
    ~CFormPrintPreviewDlg() override;

    int PageCount() const { return int(m_pages.size()); }
    // The sheet of page index (from 0) in millimetres as it is shown; empty for no such page.
    QSizeF SheetSize(int index) const;
    // The preview widget of page index; null for no such page.
    QPrintPreviewWidget* PagePreview(int index) const;
    // Pixels per millimetre of the sheets (the zoom); steps of 25 %.
    double Scale() const { return m_scale; }
    void ZoomIn();
    void ZoomOut();

private:
    struct Page;
    void LayoutSheets();

    std::vector<std::unique_ptr<Page>> m_pages;
    QVBoxLayout* m_column = nullptr;
    double m_scale = 2.0;
};

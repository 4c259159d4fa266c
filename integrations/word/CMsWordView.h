#pragma once

// The view of a Word document: a toolbar ("Szerkesztés" hands the document to the desktop's
// program, "&Nyomtatás" prints it through its button sink) over the PDF preview of the
// document, or the preview's error text when it could not be made.

#include <QPointer>
#include <QWidget>

class CButtonHandler;
class CMsWordDoc;
class QAction;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;
class QToolBar;

class CMsWordView : public QWidget
{
    Q_OBJECT
public:
    // A view of the document (not owned; it outlives the view).
    explicit CMsWordView(CMsWordDoc* document, QWidget* parent = nullptr);
    ~CMsWordView() override;

    CMsWordDoc* GetDocument() const { return m_document; }
    // "RM_BUTTONCLICK": the caption "&Nyomtatás" (exactly, case counts) prints the document.
    // True when it printed.
    bool OnButtonClick(const QString& caption);
    // Loads the document's preview again (or shows its error).
    void ReloadPreview();

    QAction* EditAction() const { return m_edit; }
    QAction* PrintAction() const { return m_print; }
    QPdfView* PreviewWidget() const { return m_pdfView; }
    QLabel* MessageLabel() const { return m_message; }
    // The zoom of the preview (1.0 = 100 %).
    void SetZoom(double factor);

protected:
    bool event(QEvent* e) override;

private:
    QPointer<CMsWordDoc> m_document;
    QToolBar* m_toolbar = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_print = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_pdfView = nullptr;
    QLabel* m_message = nullptr;
    CButtonHandler* m_printHandler = nullptr;
};

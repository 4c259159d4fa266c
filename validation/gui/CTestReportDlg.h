#pragma once

// The test report of a whole-document check: the checked XML with line numbers, the schema
// errors of the parse (the dialog is the parse's error handler, so every error appears as it is
// reported and its line is marked) and the findings of the content rules. A click on a row of
// either list leads to the place in the form the row is about, through the document's navigator.

#include "validation/CheckerInterfaces.h"
#include "validation/SAX2XMLHandler.h"
#include "validation/gui/ITestReportNavigator.h"
#include "widgets/CBaseDialogEx.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>

#include <memory>

class CAnchorLayout;
class CListControlDlg;
class CRtfControlDlg;
class CSplitterCtrl;
class CSplitterCtrlCustom1;
class CTestReportHighlighter;
class QLabel;
class QPushButton;
class QTableWidget;

class CTestReportDlg : public CBaseDialogEx, public SAX2XMLHandler, public ITestReportDlg
{
    Q_OBJECT
public:
    // One line of the checked XML and where its shown form lies in the text view (offsets in
    // characters; every line break is one character). The texts are views into the numbered text
    // (no copy per line).
    struct LineRecord
    {
        int textStart = 0;  // offset of the line in the checked XML
        int textLength = 0; // its length
        int start = 0;      // offset of the shown line (number prefix and possibly shortened line)
        int prefixEnd = 0;  // offset after the number prefix
        int end = 0;        // offset after the shown line
    };
    // The checked XML, the text shown for it and one record per line.
    struct NumberedXml
    {
        QString xml;
        QString shown;
        QList<LineRecord> lines;
        // The line as checked and as shown (index from 0).
        QStringView Text(qsizetype i) const { return QStringView(xml).mid(lines[i].textStart, lines[i].textLength); }
        QStringView Shown(qsizetype i) const { return QStringView(shown).mid(lines[i].start, lines[i].end - lines[i].start); }
    };

    // The dialog takes the navigator over (null: clicks do nothing) and lives on the document's
    // frame; it deletes itself when closed with Ok.
    CTestReportDlg(ITestReportNavigator* navigator, QWidget* frame);
    ~CTestReportDlg() override;

    // ITestReportDlg.
    SAX2XMLHandler& Handler() override { return *this; }
    // Shows the numbered text, empties the XML error list and resets the handler's messages.
    void SetXml(const QString& xml) override;
    // With the error flag set: selects the first selected error row (or row 0) and shows its line.
    void ShowFirstError() override;
    ICheckListControl* ContentList() override;

    // SAX2XMLHandler: each report adds a row and marks its line.
    void warning(const CSaxReport& report) override;
    void error(const CSaxReport& report) override;
    void fatalError(const CSaxReport& report) override;

    // Selects shown line n (from 1) and scrolls it into view two lines below the top; false for a
    // line outside the text.
    bool ShowXmlLine(int line);
    // Selects, focuses and shows the row; nothing for a row outside the list.
    void SelectListRow(QTableWidget* list, int row);

    // The numbered text of the last SetXml.
    const NumberedXml& Numbered() const { return m_Numbered; }
    // The colour a report gave the line (invalid when it is not marked).
    QColor LineMark(int line) const { return m_LineMarks.value(line); }
    QTableWidget* ErrorList() const;
    QTableWidget* ContentTable() const;

    // Builds the numbered form of a text (lines at CR, LF and CR LF).
    static NumberedXml NumberLines(const QString& xml);
    // The element name of a start tag: trimmed, "<" and "/" stripped, cut before the first blank,
    // "/" or ">" after the first character.
    static QString TagElementName(const QString& tag);

    static constexpr int kLongLine = 1800;

protected:
    bool OnInitDialog();
    void OnOK();
    void OnXmlErrorClick(int row);
    void OnContentClick(int row);

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ContentListAdapter;
    void AddXmlErrorRow(int line, int column, const QString& type, const QColor& color, const QString& message);
    void Navigate(ITestReportNavigator::Node node);
    void PlaceSplitter();
    int DialogUnitsX(int units) const;
    int DialogUnitsY(int units) const;

    std::unique_ptr<ITestReportNavigator> m_pNavigator;
    CRtfControlDlg* m_wndXml = nullptr;
    CListControlDlg* m_wndErrors = nullptr;
    CListControlDlg* m_wndContent = nullptr;
    CSplitterCtrl* m_wndSplitter = nullptr;
    std::unique_ptr<CSplitterCtrlCustom1> m_splitterLook;
    std::unique_ptr<CAnchorLayout> m_layout;
    std::unique_ptr<ContentListAdapter> m_contentAdapter;
    QLabel* m_wndArea = nullptr;   // the hidden static 11051 that marks the splitter's area
    QPushButton* m_wndOk = nullptr;
    CTestReportHighlighter* m_pHighlighter = nullptr;

    NumberedXml m_Numbered;
    QHash<int, QColor> m_LineMarks;
};

#pragma once

// The designer's properties pane: a dock holding the program's property grid (pane id 32836).
// The main frame's own properties pane replaces it once it exists; until then the program
// docks this one.

#include <QDockWidget>

class CMFCPropertyGridCtrlX;

class CPropertiesBar : public QDockWidget
{
    Q_OBJECT
public:
    static constexpr int kPaneId = 32836;

    // A dock titled "Tulajdonságok" with an empty grid (owned by the dock).
    explicit CPropertiesBar(QWidget* parent = nullptr);

    CMFCPropertyGridCtrlX* Grid() const { return m_pGrid; }

private:
    CMFCPropertyGridCtrlX* m_pGrid = nullptr;
};

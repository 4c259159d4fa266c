#pragma once

#include <QMainWindow>

// The program's main window. For now an empty frame titled with the program's display name;
// the document area, panes and commands are added by the application shell.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(const QString& displayName, QWidget* parent = nullptr);
};

#pragma once

// The form library's program-wide state in one object: whether the form designer is on and
// whether the next form document is to open read-only (the automation host opens documents
// without edit rights that way). The designer flag itself stays in g_bDesignerMode, which the
// controls and pages read directly; the context is the one place that switches it.

#include <QString>

#include <utility>

class CFormContext
{
public:
    // The one context of the program.
    static CFormContext& Get();

    bool IsDesignerMode() const;
    void SetDesignerMode(bool on);

    // Asks that the next form document made opens read-only.
    void RequestOpenReadOnly(bool readOnly = true) { m_bOpenReadOnly = readOnly; }
    bool IsOpenReadOnlyRequested() const { return m_bOpenReadOnly; }
    // The request, cleared: a document takes it once, at construction.
    bool TakeOpenReadOnly()
    {
        const bool readOnly = m_bOpenReadOnly;
        m_bOpenReadOnly = false;
        return readOnly;
    }
    // Asks that the next form document made is the designer switch's reopening of one already
    // open: the questions and notices its first open gave are not repeated.
    void RequestSwitchReopen(bool reopen = true) { m_bSwitchReopen = reopen; }
    // The request, cleared: a document takes it once, at construction.
    bool TakeSwitchReopen() { return std::exchange(m_bSwitchReopen, false); }

    // Folders every new form document starts with (set once by the shell at start-up): the
    // configuration's "sign" folder, below which signature folders are made, and the schema
    // folder. Empty: the document touches no signature folder and fetches no schema.
    QString m_strSignRoot;
    QString m_strSchemaFolder;

private:
    CFormContext() = default;
    bool m_bOpenReadOnly = false;
    bool m_bSwitchReopen = false;
};

// Sets the designer flag for the lifetime of the object and gives the old value back after.
class CDesignerModeScope
{
public:
    explicit CDesignerModeScope(bool on);
    ~CDesignerModeScope();
    CDesignerModeScope(const CDesignerModeScope&) = delete;
    CDesignerModeScope& operator=(const CDesignerModeScope&) = delete;

private:
    bool m_bOld;
};

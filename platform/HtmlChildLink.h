#pragma once

// The link between a company-registration form and the data page it shows as its HTML child
// (check-box clicks go up, the child's close goes up). Either side may go first: each side's
// destructor clears the other's pointer, so neither is left pointing at a deleted document.
// Header only: the form library and the views both reach it without a new link.

#include <QString>

namespace platform {

class CHtmlChild;

// Implemented by the document that opens a data page as its child.
class CHtmlChildParent
{
public:
    CHtmlChildParent() = default;
    CHtmlChildParent(const CHtmlChildParent&) = delete;
    CHtmlChildParent& operator=(const CHtmlChildParent&) = delete;
    virtual ~CHtmlChildParent();

    // A check box "section.n" (n > 0) of the child page changed to checked.
    virtual void OnHtmlClicked(const QString& name, bool checked) = 0;
    // The child page closes: the parent lets go of what the page showed (its XML node). The
    // link is already cleared when this runs.
    virtual void OnHtmlChildClosed() {}

    CHtmlChild* HtmlChild() const { return m_htmlChild; }

private:
    friend class CHtmlChild;
    CHtmlChild* m_htmlChild = nullptr;
};

// The child side, a base of the web-browser document.
class CHtmlChild
{
public:
    CHtmlChild() = default;
    CHtmlChild(const CHtmlChild&) = delete;
    CHtmlChild& operator=(const CHtmlChild&) = delete;
    virtual ~CHtmlChild() { UnlinkHtmlParent(); }

    // Links this page to its parent (null unlinks); a previous child of that parent is let go.
    void LinkHtmlParent(CHtmlChildParent* parent)
    {
        UnlinkHtmlParent();
        if (!parent)
            return;
        if (parent->m_htmlChild)
            parent->m_htmlChild->UnlinkHtmlParent();
        parent->m_htmlChild = this;
        m_htmlParent = parent;
    }
    // Clears both sides; the parent is not told.
    void UnlinkHtmlParent()
    {
        if (m_htmlParent && m_htmlParent->m_htmlChild == this)
            m_htmlParent->m_htmlChild = nullptr;
        m_htmlParent = nullptr;
    }
    // Clears both sides, then tells the parent that the page is closing.
    void CloseHtmlChild()
    {
        CHtmlChildParent* parent = m_htmlParent;
        UnlinkHtmlParent();
        if (parent)
            parent->OnHtmlChildClosed();
    }
    CHtmlChildParent* HtmlParent() const { return m_htmlParent; }

private:
    friend class CHtmlChildParent;
    CHtmlChildParent* m_htmlParent = nullptr;
};

inline CHtmlChildParent::~CHtmlChildParent()
{
    if (m_htmlChild)
        m_htmlChild->m_htmlParent = nullptr;
    m_htmlChild = nullptr;
}

} // namespace platform

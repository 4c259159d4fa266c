/*
 * Holds the document strings as fixed text chosen by resource id, cuts single fields out of them
 * on request, and keeps the templates in a small list searched by id.
 */
#include "app/CDocTemplates.h"

#include <QStringList>

CDocTemplate::CDocTemplate(int id, int resourceId)
    : m_id(id), m_resourceId(resourceId), m_docString(DocumentString(resourceId))
{
}

QString CDocTemplate::GetDocString(int index) const
{
    // The strings start with '\n', so field 0 is empty; for 129, index 3 gives the filter name and
    // index 4 ".vyx". An unknown resource id yields an empty text for every index.
    const QStringList fields = m_docString.split(QLatin1Char('\n'));
    return index >= 0 && index < fields.size() ? fields[index] : QString();
}

QString CDocTemplate::DocumentString(int resourceId)
{
    switch (resourceId) {
    case 129:
    case 170:
        return QStringLiteral("\nKvrEditor\nKvrEditor\nKestrin Fájlok (*.vyx)\n.vyx\nKvrEditor.Document\nKvrEditor Dokumentum");
    case 119:
        return QStringLiteral("\nSzerzodesminta\nSzerzodesminta\nSzerződésminta Fájlok (*.vyx)\n.vyx\nSzerzodesminta.Document\n"
                              "Szerzodesminta.Document");
    case 120:
        return QStringLiteral("\nNonprofitNyomtatvany\nNonprofitNyomtatvany\nCivil szerződés Fájlok (*.vyx)\n.vyx\n"
                              "NonprofitNyomtatvany.Document\nNonprofitNyomtatvany.Document");
    case 138:
        return QStringLiteral("\nMsWord\nMsWord\nMsWord Fájlok (*.doc)\n.cwx\nMsWord.Document\nMsWord.Document");
    case 203:
        return QStringLiteral("\nWebBrowser\nWebBrowser\nWeblapok, Webarhívum (*.htm;*.html;*.mht)\n.htm;.html;.mht\n"
                              "WebBrowser.Document\nWebBrowser.Document");
    case 137:
        return QStringLiteral("\nAcroView\nAcroView\nAcroView Files (*.pdf)\n.pdf\nAcroView.Document\nAcroView.Document");
    default:
        return {};
    }
}

// Replacing destroys the old template with its factories, so pointers to it dangle, but its place
// in the order stays. Appending leaves references to other templates valid, as only their owning
// pointers move.
CDocTemplate& CDocTemplateSet::Add(int id, int resourceId)
{
    for (auto& t : m_templates) {
        if (t->Id() == id) {
            t = std::make_unique<CDocTemplate>(id, resourceId);
            return *t;
        }
    }
    m_templates.push_back(std::make_unique<CDocTemplate>(id, resourceId));
    return *m_templates.back();
}

// The set keeps ownership; the pointer holds until that id is added again or the set is cleared.
CDocTemplate* CDocTemplateSet::Get(int id) const
{
    for (const auto& t : m_templates)
        if (t->Id() == id)
            return t.get();
    return nullptr;
}

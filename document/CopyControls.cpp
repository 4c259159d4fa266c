// Copying a control's value along its "CopyControl" path to other pages, and along a chain of
// supplement pages of the same name.

#include "controls/VyxCtrl.h"
#include "document/FormDocTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>

namespace {

const QString kCopyControlRelativePage = QStringLiteral("%PAGE%");

// The offset of a "%PAGE%±n" part (spaces dropped); false when nothing but a whole signed
// decimal number follows, or when the number is 0.
bool CopyControlRelativeOffset(const QString& part, int& offset)
{
    QString compact = part;
    compact.remove(QLatin1Char(' '));
    const QString number = compact.mid(kCopyControlRelativePage.size());
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    if (!ok || value == 0)
        return false;
    // toInt skips surrounding white space; only a sign and digits are taken.
    for (qsizetype i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'))))
            return false;
    }
    offset = value;
    return true;
}

// The target's value has changed: both page flags and the page-bar button.
void CopyControlMarkPage(CKvrEditorDoc& doc, CDocPageSettings* page)
{
    page->m_bChanged = true;
    page->m_bModified = true;
    doc.SetModifiedFlag(true);
    doc.OnPageModified(page);
}

} // namespace

void CKvrEditorDoc::ApplyCopyControl(CVyxCtrl* origin, int pageIndex, CVyxCtrl* current)
{
    if (!origin)
        return;
    if (!current)
        current = origin;
    const int count = int(m_DocumentPages.size());
    // Every control reached once: a path that leads back to a control already reached (the
    // origin or any other) ends the walk.
    QSet<const CVyxCtrl*> reached;
    reached.insert(origin);
    while (current && pageIndex >= 0 && pageIndex < count) {
        const QString path = current->m_strCopyControl;
        if (path.isEmpty())
            return;
        const QStringList parts = path.split(QLatin1Char('\\'));
        if (parts.size() < 3)
            return;
        if (!parts[0].isEmpty() && parts[0] != GetFormDocTypeName(m_eFormDocType))
            return;
        const QString value = current->GetFullValue();

        int targetIndex = -1;
        CVyxCtrl* target = nullptr;
        if (parts[1].startsWith(kCopyControlRelativePage)) {
            int offset = 0;
            if (!CopyControlRelativeOffset(parts[1], offset))
                return;
            const qint64 index = qint64(pageIndex) + offset;
            if (index < 0 || index >= count)
                return;
            targetIndex = int(index);
            target = m_DocumentPages[size_t(targetIndex)]->FindControlByName(parts[2]);
            if (!target || reached.contains(target))
                return;
            reached.insert(target);
            target->SetFullValue(value);
            if (target->m_bCopyHeader)
                CopyValueToSameNamedControls(target, targetIndex);
            CopyControlMarkPage(*this, m_DocumentPages[size_t(targetIndex)]);
        } else {
            // The first page of that name from the current page on, once round.
            for (int step = 0; step < count; ++step) {
                const int index = (pageIndex + step) % count;
                if (m_DocumentPages[size_t(index)]->m_strPageName == parts[1]) {
                    targetIndex = index;
                    break;
                }
            }
            if (targetIndex < 0)
                return;
            CDocPageSettings* page = m_DocumentPages[size_t(targetIndex)];
            target = page->FindControlByName(parts[2]);
            if (!target || target->m_nType != origin->m_nType || reached.contains(target))
                return;
            reached.insert(target);
            target->SetFullValue(value);
            if (target->m_bCopyHeader)
                CopyValueToSameNamedControls(target, targetIndex);
            if (page->m_nSupplementType == 1 && count > 1)
                SetValueOnPageChain(parts, (targetIndex + 1) % count, value, origin->m_nType, origin);
            CopyControlMarkPage(*this, page);
        }
        pageIndex = targetIndex;
        current = target;
    }
}

void CKvrEditorDoc::SetValueOnPageChain(const QStringList& pathParts, int startPageIndex, const QString& value,
                                        int controlType, const CVyxCtrl* keep)
{
    if (pathParts.size() < 3)
        throw std::invalid_argument("SetValueOnPageChain: the path needs three parts");
    const int count = int(m_DocumentPages.size());
    if (count == 0 || startPageIndex < 0 || startPageIndex >= count)
        return;
    for (int step = 0; step < count; ++step) {
        CDocPageSettings* page = m_DocumentPages[size_t((startPageIndex + step) % count)];
        if (page->m_nSupplementType != 1 || page->m_strPageName != pathParts[1])
            return;
        CVyxCtrl* control = page->FindControlByName(pathParts[2]);
        if (!control || control->m_nType != controlType || control == keep)
            return;
        control->SetFullValue(value);
        CopyControlMarkPage(*this, page);
    }
}

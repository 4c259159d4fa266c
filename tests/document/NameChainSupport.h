#pragma once

// The company's name chain of the forms for the company-form tests: three paper lines, and a
// name that they cannot hold.

#include "controls/VyxCtrlEditStd.h"
#include "core/XMLTree.h"
#include "pages/DocPageSettings.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace namechaintest {

// The company's name over three paper lines of 110 mm, as the forms have it: a "Multiline" head
// named for the filing XML and two continuation lines; returns the head.
inline CVyxCtrlEditStdMulti* NameChain(CDocPageSettings* page, const QString& xmlName)
{
    CVyxCtrlEdit* lines[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::uint16_t id = std::uint16_t(101 + i);
        CVyxCtrlEdit* line = i == 0 ? static_cast<CVyxCtrlEdit*>(new CVyxCtrlEditStdMulti(nullptr, page, id, -1))
                                    : new CVyxCtrlEditStdCont(nullptr, page, id, -1);
        line->m_ControlId = CKvrNode::ControlId(id, page->m_nPageId);
        line->m_eSubType = i == 0 ? kEditMultiline : kEditTextNextItem;
        line->m_lf.lfHeight = -16;
        line->m_rcPos = CVyxRect{8000, 29700 - 4200 - 800 * i, 19000, 29700 - 4800 - 800 * i};
        EXPECT_GE(page->AddControl(line), 0);
        lines[i] = line;
    }
    lines[0]->m_strXmlName = xmlName;
    for (int i = 0; i < 3; ++i) {
        if (i < 2)
            lines[i]->m_idConnectedNext = lines[i + 1]->m_ControlId;
        if (i > 0)
            lines[i]->m_idConnectedPrev = lines[i - 1]->m_ControlId;
    }
    return static_cast<CVyxCtrlEditStdMulti*>(lines[0]);
}

// The text of the first element of the name in a tree; empty when none.
inline QString FirstText(XMLTree& tree, XMLNode* root, const QString& name)
{
    QString text;
    tree.ToString(root, text, {}, {}, -1);
    const QRegularExpression element(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(name));
    const QRegularExpressionMatch m = element.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

inline const QString kTooLongName = QStringLiteral(
    "Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Név, amelyhez még egy "
    "toldalék is tartozik, mert a tulajdonosok így akarták, a cégbíróság pedig nem kifogásolta, és még egy "
    "második toldalék is, hogy biztosan ne férjen el a három sorban semmiképpen: Legvégső Szó Kft.");

} // namespace namechaintest

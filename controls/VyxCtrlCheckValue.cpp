// What the check box and the radio option share: the checked state as saved data, the caption
// children of their "Text" kind, and the drawing of their faces (cross, underline, caption).

#include "controls/VyxCtrlTypes.h"

#include "core/XMLTree.h"
#include "pages/FormGlobals.h"

#include <QPainter>
#include <QPen>

#include <type_traits>

namespace {

// The lowest byte is red, then green, then blue, so 0x004080 gives red 128, green 64, blue 0.
QColor CheckValueColorOf(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

// The state goes out as a "Value" child holding "1" or "0". ReadData looks at the first child
// element alone, so an element placed ahead of this one would hide the state from it.
XMLNode* CVyxCtrlCheckValue::WriteData()
{
    XMLNode* el = CVyxCtrl::WriteData();
    AppendTextElement(el, QStringLiteral("Value"), m_bChecked ? QStringLiteral("1") : QStringLiteral("0"));
    return el;
}

// Sets m_bChecked directly, not through a state setter, so loading triggers no summary or
// mirroring. With a null element, or a first child element of another name, the state stays as it
// was.
void CVyxCtrlCheckValue::ReadData(const XMLNode* element)
{
    CVyxCtrl::ReadData(element);
    if (!element)
        return;
    // The first child element only, as the data was written.
    for (int i = 0; i < element->GetChildCount(); ++i) {
        const XMLNode* child = element->GetChild(i);
        if (!child->IsElement())
            continue;
        if (child->GetName() == u"Value") {
            QString text;
            Xml().GetText(child, text);
            // Exactly "1" checks the box; every other text, the empty one included, unchecks it.
            m_bChecked = text == u"1";
        }
        break;
    }
}

void CVyxCtrlCheckValue::CopyData(const CVyxCtrl& source)
{
    CVyxCtrl::CopyData(source);
    m_bChecked = source.m_bChecked;
}

// Counterpart of ReadCaptionParts, which looks the three parts up by name, so a renamed element or
// attribute has to change in both. sub must not be null.
void CVyxCtrlCheckValue::WriteCaptionParts(XMLNode* sub, const QString& caption) const
{
    const XMLTree& xml = Xml();
    AppendTextElement(sub, QStringLiteral("Caption"), caption);
    XMLNode* font = sub->AppendChild(xml.CreateNode(QStringLiteral("Font")));
    WriteFontAttributes(font);
    XMLNode* align = sub->AppendChild(xml.CreateNode(QStringLiteral("Alignment")));
    xml.SetAttributeInt(align, u"Horizontal", m_nHAlign);
    xml.SetAttributeInt(align, u"Vertical", m_nVAlign);
}

// The look-ups return 0 on success. A missing Font or Alignment element leaves the matching
// members untouched.
void CVyxCtrlCheckValue::ReadCaptionParts(const XMLNode* node, QString& caption)
{
    const XMLTree& xml = Xml();
    XMLNode* child = nullptr;
    std::int32_t n = 0;
    ReadTextElement(node, u"Caption", caption);
    if (xml.FindNode(node, child, u"Font") == 0) {
        // Starts from a blank font, so an attribute missing from the element gets the blank value
        // and not that of the font held before.
        m_lf = CLogFont{};
        const auto readInt = [&](const char16_t* name, auto& field) {
            std::int32_t v = 0;
            if (xml.GetAttributeInt(child, name, v) == 0)
                field = static_cast<std::remove_reference_t<decltype(field)>>(v);
        };
        readInt(u"Height", m_lf.lfHeight);
        readInt(u"Width", m_lf.lfWidth);
        readInt(u"Escapement", m_lf.lfEscapement);
        readInt(u"Orientation", m_lf.lfOrientation);
        readInt(u"Weight", m_lf.lfWeight);
        readInt(u"Italic", m_lf.lfItalic);
        readInt(u"Underline", m_lf.lfUnderline);
        readInt(u"StrikeOut", m_lf.lfStrikeOut);
        readInt(u"CharSet", m_lf.lfCharSet);
        readInt(u"OutPrecision", m_lf.lfOutPrecision);
        readInt(u"ClipPrecision", m_lf.lfClipPrecision);
        readInt(u"Quality", m_lf.lfQuality);
        readInt(u"PitchAndFamily", m_lf.lfPitchAndFamily);
        QString face;
        // A LOGFONT face name has room for 32 characters including the terminator, hence the cut
        // at 31.
        if (xml.GetAttribute(child, u"FaceName", face) == 0)
            m_lf.SetFaceName(face.left(31));
    }
    if (xml.FindNode(node, child, u"Alignment") == 0) {
        if (xml.GetAttributeInt(child, u"Horizontal", n) == 0)
            m_nHAlign = n;
        if (xml.GetAttributeInt(child, u"Vertical", n) == 0)
            m_nVAlign = n;
    }
}

// Face 1 is an underline, face 2 the caption text, any other value a cross. In designer mode
// m_bSelected, not m_bChecked, decides what is drawn.
void CVyxCtrlCheckValue::DrawCheckFace(QPainter& painter, int face, const QString& caption, int lineWidth,
                                       int outputKind, const QString& designerName, bool virtualFrame)
{
    const bool printing = outputKind != kOutScreen;
    const CVyxRect r = GetDrawRect(painter, printing);
    const QRect box(r.left, r.top, r.Width(), r.Height());
    const QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 96;
    // The screen zoom must not affect a printout, so printing uses a factor of 1.0.
    const int w = CVyxCtrlCheck::PenWidth(lineWidth, printing ? 1.0 : m_dZoom, dpi);
    const CVyxCtrlCheck::CrossGeometry g = CVyxCtrlCheck::ComputeCross(box, w);

    painter.save();
    // Qt treats width 0 as a cosmetic pen that ignores scaling, so the width is kept at 1 or more.
    const QPen pen(Qt::black, std::max(w, 1), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    const auto drawCross = [&] {
        painter.setPen(pen);
        painter.drawLine(g.first);
        painter.drawLine(g.second);
    };
    const auto drawUnderline = [&] {
        painter.setPen(pen);
        painter.drawLine(g.underline);
    };
    const auto drawText = [&](const QString& text) {
        CLogFont lf = m_lf;
        lf.lfUnderline = 0; // a caption is never underlined
        // The copy without underline stands in m_lf only while the font is made; the second swap
        // puts the control's own font back.
        std::swap(lf, m_lf);
        const QFont font = MakeFont(GetFontHeight(painter, printing, m_dZoom));
        std::swap(lf, m_lf);
        painter.setFont(font);
        painter.setPen(CheckValueColorOf(m_crText));
        painter.setBackgroundMode(Qt::TransparentMode);
        // Values not listed, 0 among them, fall back to left and top.
        const Qt::Alignment h = m_nHAlign == 2 ? Qt::AlignRight : m_nHAlign == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
        const Qt::Alignment v = m_nVAlign == 8 ? Qt::AlignBottom : m_nVAlign == 4 ? Qt::AlignVCenter : Qt::AlignTop;
        painter.drawText(box, int(h | v | Qt::TextSingleLine), text);
    };
    // For "No|Yes" bar is 2: left(2) gives "No" for unchecked, mid(3) gives "Yes" for checked.
    // Without a bar it is -1, and an unchecked box shows no text.
    const qsizetype bar = caption.indexOf(u'|');

    if (g_bDesignerMode) {
        if (m_bSelected) {
            if (face == 2)
                drawText(caption.isEmpty() ? designerName : bar >= 0 ? caption.left(bar) : caption);
            else if (face == 1)
                drawUnderline();
        } else {
            painter.fillRect(box, QColor(215, 215, 215));
            drawCross();
        }
    } else if (face == 1) {
        if (m_bChecked)
            drawUnderline();
    } else if (face == 2) {
        if (bar >= 0)
            drawText(m_bChecked ? caption.mid(bar + 1) : caption.left(bar));
        else if (m_bChecked)
            drawText(caption);
    } else {
        if (virtualFrame) {
            // The frame grows by half the pen width on each side, 2 for a width of 4. It is filled
            // before the cross is drawn, as the white would otherwise cover it.
            const QRect frame = box.adjusted(-w / 2, -w / 2, w / 2, w / 2);
            painter.fillRect(frame, Qt::white);
            painter.setPen(QPen(Qt::black, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(frame);
        }
        if (m_bChecked)
            drawCross();
    }
    painter.restore();
}

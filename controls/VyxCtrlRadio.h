#pragma once

// CVyxCtrlRadio: one option of a set of mutually exclusive options. The options of a set are
// separate controls chained by their next and previous links; ticking one clears the others.
// An option is drawn as a cross, an underline or a caption; it can mirror another option
// (connected, cooperating), add the value of an Edit field to its filing-XML text, and be ticked
// by a summary. In the filing XML an option with an XML name speaks for itself and the following
// options of its chain that have none. Every walk along the links visits each option once.

#include "controls/VyxCtrlTypes.h"

#include <map>
#include <vector>

// Set by the document while it refills the attachments: summaries tick radio options only then.
extern bool g_bRadioRefillAttachments;

// Radio button (32843).
class CVyxCtrlRadio : public CVyxCtrlCheckValue
{
public:
    enum Kind : int
    {
        kRadioStandard = 0,   // "Standard": a cross in a box
        kRadioUnderscore = 1, // "Underscore": a line under the text
        kRadioText = 2,       // "Text": the caption ("unticked|ticked" or one text shown ticked)
    };

    // A new option: Standard, line width 25 (hundredths of a millimetre), style 0x50010009.
    CVyxCtrlRadio(IPageWindow* pageWnd, CDocPageSettings* page, std::uint16_t id, int tabIndex);
    // A copy for the page (registered with it); the summary map starts empty.
    CVyxCtrlRadio(const CVyxCtrlRadio& source, CDocPageSettings* page);

    XMLNode* BuildXML(XMLTree& tree, CKvrNode* context, bool all) override;
    void SetFromXML(XMLTree& tree, XMLNode* element) override;
    // Unless read-only: the default state; then the following options the same way (a read-only
    // option ends the walk).
    void ResetToDefault() override;
    CVyxRect GetFullRect(bool withChain = true) const override;
    void Draw(QPainter& painter, bool showTabNumbers, int outputKind) override;
    void FillPropertyGrid(CMFCPropertyGridCtrlX* grid) override;
    void CommitProperties(CMFCPropertyGridCtrlX* grid) override;
    void OnTypePropertyChanged(CMFCPropertyGridPropertyX* property, bool refresh) override;
    XMLNode* WriteDefinition() override;
    void ReadDefinition(const XMLNode* element) override;
    // Ticks the master option (reached through connected-from links) and clears the others of
    // its chain. Nothing in designer mode or when not editable.
    bool OnClicked() override;
    // Filling mode, editable: the master's chain and the controls its options mirror return to
    // their defaults.
    void ClearValue() override;
    void SetPageNumber(std::uint16_t page) override;
    void UpdateTreeText(const std::map<std::uint32_t, std::uint32_t>& ids,
                        const std::map<QString, QString>& names) override;
    QString GetDefault() const override { return {}; }
    void SetDefault(const QString&) override {}
    QString GetValue() const override { return m_strCaption; }
    void SetValue(const QString&) override {}
    // True when every option from this one to the next named one has its default state.
    bool IsDefault() const override;
    // Refill only: records whether the contributor is non-zero; ticked while any is.
    void ModifySummary(CVyxCtrl* contributor, double amount) override;
    // Designer mode: references that name no control of the page are cleared.
    void ValidateReferences() override;
    // The value of the ticked option of this named part of the chain: its XmlTagValue or
    // caption (the part after "|" when there is one), ": " and the connected Edit's value.
    bool GetXmlText(QString& text) const override;
    // This option and the following ones: editable exactly when not disabled and not read-only.
    void DisableEdit(bool disable) override;

    // Sets the state of this option and of the options it mirrors (connected, cooperating),
    // each once; with redraw their rectangles are repainted. The previous state.
    bool SetChecked(bool checked, bool redraw);

    // ---- the chain (each walk visits an option once and ends at links naming no option)
    // The option a link names on this option's page; null when none or not a Radio.
    CVyxCtrlRadio* ResolveRadio(CKvrNode::ControlId link) const;
    // The control a link names on this option's page; null.
    CVyxCtrl* ResolveControl(CKvrNode::ControlId link) const;
    // The first option of the chain (following previous links).
    CVyxCtrlRadio* FirstOfChain();
    // The option whose connected link leads here, followed to one that has none.
    CVyxCtrlRadio* Master();
    // This option and the following ones; with ownPart the walk stops before a later option
    // that has an XML name of its own.
    std::vector<CVyxCtrlRadio*> ChainFrom(bool ownPart) const;

    // The kind names ("Standard", "Underscore", "Text").
    static const QString& KindToName(int kind);
    static bool NameToKind(const QString& name, int& kind);

    int m_nLineWidth = 25;
    CKvrNode::ControlId m_idNext{};
    CKvrNode::ControlId m_idPrev{};
    CKvrNode::ControlId m_idConnected{};
    CKvrNode::ControlId m_idConnectedEdit{};
    CKvrNode::ControlId m_idConnectedFrom{}; // back link; never saved
    CKvrNode::ControlId m_idCooperate{};
    QString m_strCaption;
    std::map<std::uint32_t, bool> m_mapSummary; // non-zero state of each contributor by whole id
    int m_eKind = kRadioStandard;
};

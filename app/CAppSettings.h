#pragma once

// The user's option flags and view settings of section "LocalSettings3": the twelve option
// flags with their switching commands and menu states, the footnote values of the contract
// templates and nonprofit forms, and the defaults written for an old profile. The flags are
// written to the profile at every switch; nothing is saved at exit. View effects of a switch
// are announced through the signals; the windows that show them connect later.

#include <QObject>
#include <QString>

#include <functional>

namespace platform {
class CProfileStore;
}

class CAppSettings : public QObject
{
    Q_OBJECT
public:
    // Option indices (the order of the table in the .cpp).
    enum Option : int {
        optTooltip, optRemark, optAutomaticDate, optJogiKepviselo, optKotelezoMezok, optEmbeddingWord,
        optCheckHead, optMetaAdatok, optRefreshCheck, optShowWarning, optAutomaticFirmData, optLargeIcons,
        optCount
    };
    // The view kinds that command 33182 knows (their template ids).
    enum FooterKind : int { footerNone = 0, footerSzerzodesminta = 119, footerNonprofit = 120 };

    struct OptionDef
    {
        int command;          // the switching command
        const char16_t* name; // the value name in "LocalSettings3"
        bool defaultOn;
        const char16_t* menuText;
    };
    // The twelve options in table order.
    static const OptionDef* OptionTable();
    // The option switched by the command; -1 for another command.
    static int OptionOfCommand(int command);

    static constexpr int kCmdViewFooter = 33182;
    static constexpr int kCmdMetaData = 33162;
    static constexpr int kBitmapFooterOn = 381;  // button "Lábjegyzet bekapcsolása"
    static constexpr int kBitmapFooterOff = 382; // button "Lábjegyzet kikapcsolása"

    // Settings over the profile (not owned). programPath decides the network-file-system rules
    // (empty: the running program).
    explicit CAppSettings(platform::CProfileStore& profile, const QString& programPath = {});

    // Sets every flag but LargeIcons to its default; with read, reads them from the profile
    // (RefreshCheck is read only when the program lies on a network file system, else forced on),
    // migrates the old "ShowFooter" value and reads the footnote values. LargeIcons keeps its
    // value (ReadLargeIcons and its command set it).
    void LoadSettings(bool read);
    // Reads "LargeIcons" (default on) and announces it as optionChanged(59409, value), so that
    // the toolbars take the stored size. Returns the value.
    bool ReadLargeIcons();
    // Writes the defaults (and "Version" := version) when the stored "Version" is below "3.0.0".
    // True when it wrote them.
    bool WriteDefaultsForOldProfile(const QString& version);

    bool Flag(int option) const { return option >= 0 && option < optCount && m_flags[option]; }
    void SetFlag(int option, bool on);

    // Runs an option command: flips its flag, writes it at once, announces it. False for a
    // command that is no option command (or 33160 while Word is missing).
    bool OnOptionCommand(int command);
    struct CommandState { bool enabled = true; bool checked = false; bool known = false; };
    // The menu state of an option command, of 33162 and of 33182 (for the given active view
    // kind; with another view: known false, state left unchanged).
    CommandState UpdateCommand(int command, int activeViewKind = footerNone) const;

    // Command 33182 for the active view's kind: flips that kind's value, writes it and
    // announces it. False (nothing changes) for another kind.
    bool OnViewFooter(int activeViewKind);
    // The footnotes of the kind are hidden (value 1).
    bool FooterHidden(int kind) const;
    // The caption button of a view of the kind: text and bitmap id.
    QString FooterButtonText(int kind) const;
    int FooterButtonBitmap(int kind) const;

    // Whether Word can be used (the configuration's flag); default false.
    void SetWordAvailable(std::function<bool()> probe) { m_wordAvailable = std::move(probe); }
    bool OnNetworkPath() const { return m_onNetwork; }
    // Overrides what the constructor found out about the program's file system.
    void SetOnNetworkPath(bool onNetwork) { m_onNetwork = onNetwork; }

    static const QString& Section(); // "LocalSettings3"

signals:
    // An option was switched by its command, or LargeIcons was read at start.
    void optionChanged(int command, bool on);
    // The footnotes of a kind (119 or 120) were switched.
    void footerChanged(int templateId, bool hidden);

private:
    bool WordAvailable() const { return m_wordAvailable && m_wordAvailable(); }

    platform::CProfileStore& m_profile;
    bool m_onNetwork = false;
    bool m_flags[optCount] = {};
    int m_footerSzerzodesminta = 0;
    int m_footerNonprofit = 0;
    std::function<bool()> m_wordAvailable;
};

// True when the path lies on a network file system (NFS, SMB/CIFS, AFS, Coda, NCP, 9P, Ceph,
// GlusterFS through FUSE is not counted). False when it cannot be told.
bool IsOnNetworkFileSystem(const QString& path);

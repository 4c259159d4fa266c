/*
 * Keeps the program's switches in memory, backed by the profile store, and answers the menu
 * commands that flip and display them. The constructor sets only defaults; LoadSettings(true) and
 * ReadLargeIcons bring in the stored values. A command flips its value, writes it to the profile
 * and then emits a signal, so listeners find memory and profile already changed. Whether the
 * program lies on a network file system is found once, at construction, and decides if the update
 * check can be switched off. The footnote switches are kept apart from the option table, one for
 * each document family.
 */
#include "app/CAppSettings.h"

#include "core/GeneralHelpers.h"
#include "core/Trace.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/statfs.h>

namespace {

// The rows must stand in the order of the option enum, because an option's number is used directly
// as the index here and in m_flags. Each row gives the menu command, the profile name, the default
// and the menu text.
const CAppSettings::OptionDef kAppSettingsOptions[CAppSettings::optCount] = {
    {32866, u"Tooltip", false, u"&Magyarázó szöveg"},
    {32886, u"Remark", true, u"Meg&jegyzések"},
    {32867, u"Automatic Date", false, u"&Automatikus dátumkitöltés"},
    {32887, u"Jogi Kepviselo", true, u"&Jogi képviselő adatai"},
    {32897, u"Kotelezo mezok", true, u"&Kötelező mezők megmutatása"},
    {33160, u"Embedding Word", true, u"MS &Word beépítése"},
    {33172, u"Check Head", true, u"Automatikus &XML ellenőrzés"},
    {33180, u"Meta adatok", false, u"Me&taadatok használata"},
    {33206, u"RefreshCheck", true, u"Frissítés automatikus észlelése/keresése"},
    {33208, u"ShowWarning", true, u"Figyelmeztetések megmutatása"},
    {33209, u"Automatic FirmData", true, u"Automatikus &cégadat kitöltés"},
    {59409, u"LargeIcons", true, u"&Nagy ikonok az eszköztáron"},
};

QString AppSettingsName(const char16_t* name)
{
    return QString::fromUtf16(name);
}

} // namespace

const QString& CAppSettings::Section()
{
    static const QString section = QStringLiteral("LocalSettings3");
    return section;
}

const CAppSettings::OptionDef* CAppSettings::OptionTable()
{
    return kAppSettingsOptions;
}

int CAppSettings::OptionOfCommand(int command)
{
    for (int i = 0; i < optCount; ++i)
        if (kAppSettingsOptions[i].command == command)
            return i;
    // -1 tells callers that the command belongs to no option; they must test it before indexing.
    return -1;
}

CAppSettings::CAppSettings(platform::CProfileStore& profile, const QString& programPath)
    : m_profile(profile)
{
    // With no path given, the application object must already exist, since its file path is asked
    // for here.
    const QString path = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    m_onNetwork = !path.isEmpty() && IsOnNetworkFileSystem(path);
    LoadSettings(false);
    // LoadSettings skips this option, so its first value has to be set separately.
    m_flags[optLargeIcons] = kAppSettingsOptions[optLargeIcons].defaultOn;
}

void CAppSettings::SetFlag(int option, bool on)
{
    // An option number out of range is ignored. Unlike OnOptionCommand, this changes memory only:
    // nothing is stored and no signal goes out.
    if (option >= 0 && option < optCount)
        m_flags[option] = on;
}

void CAppSettings::LoadSettings(bool read)
{
    CTraceScope scope(u"CKvrEditorApp::LoadSettings");
    // LargeIcons is left alone: the start reads it by itself and sets the toolbars from it, and
    // the reload after a log-in or log-out must not take the bars' size away from them.
    for (int i = 0; i < optCount; ++i)
        if (i != optLargeIcons)
            m_flags[i] = kAppSettingsOptions[i].defaultOn;
    if (!read)
        return;
    // A stored text that is no number gives the default (the profile store's rule).
    const int readOrder[] = {optJogiKepviselo, optRemark, optTooltip, optAutomaticDate, optKotelezoMezok,
                             optMetaAdatok, optEmbeddingWord, optCheckHead, optShowWarning, optAutomaticFirmData};
    // RefreshCheck and LargeIcons are missing from the list because each follows its own rule.
    for (int option : readOrder) {
        const OptionDef& def = kAppSettingsOptions[option];
        m_flags[option] = m_profile.GetProfileInt(Section(), AppSettingsName(def.name), def.defaultOn ? 1 : 0) != 0;
    }
    // Updates are looked for on every local installation; only a shared one on the network
    // may switch it off.
    if (m_onNetwork)
        m_flags[optRefreshCheck] = m_profile.GetProfileInt(Section(), QStringLiteral("RefreshCheck"), 1) != 0;
    else
        m_flags[optRefreshCheck] = true;

    // -1 marks a missing value. Then the older common ShowFooter is taken over and stored under
    // the new name: with ShowFooter at 1, the first load writes 1, and later loads read that 1
    // without looking at ShowFooter again.
    m_footerSzerzodesminta = m_profile.GetProfileInt(Section(), QStringLiteral("ShowFooterSzerzodesminta"), -1);
    if (m_footerSzerzodesminta < 0) {
        m_footerSzerzodesminta = m_profile.GetProfileInt(Section(), QStringLiteral("ShowFooter"), 0);
        m_profile.WriteProfileInt(Section(), QStringLiteral("ShowFooterSzerzodesminta"), m_footerSzerzodesminta);
    }
    m_footerNonprofit = m_profile.GetProfileInt(Section(), QStringLiteral("ShowFooterNonprofitNyomtatvany"), 0);

    if (m_onNetwork) {
        const QString treeSection = Section() + QStringLiteral("\\CShellTreeDlg-347");
        // Written only when absent, so a choice already stored is kept.
        if (!m_profile.HasValue(treeSection, QStringLiteral("Show")))
            m_profile.WriteProfileInt(treeSection, QStringLiteral("Show"), 1);
    }
}

bool CAppSettings::ReadLargeIcons()
{
    const OptionDef& def = kAppSettingsOptions[optLargeIcons];
    m_flags[optLargeIcons] = m_profile.GetProfileInt(Section(), AppSettingsName(def.name), def.defaultOn ? 1 : 0) != 0;
    // The toolbars made before the read take the stored size.
    emit optionChanged(def.command, m_flags[optLargeIcons]);
    return m_flags[optLargeIcons];
}

bool CAppSettings::WriteDefaultsForOldProfile(const QString& version)
{
    const QString stored = m_profile.GetProfileString(Section(), QStringLiteral("Version"));
    // A profile at 3.0.0 or later keeps its settings; an older one has the values below
    // overwritten.
    if (CompareVersions(stored, QStringLiteral("3.0.0")) >= 0)
        return false;
    for (const OptionDef& def : kAppSettingsOptions)
        m_profile.WriteProfileInt(Section(), AppSettingsName(def.name), def.defaultOn ? 1 : 0);
    m_profile.WriteProfileString(Section(), QStringLiteral("Zoom"), QStringLiteral("100%"));
    m_profile.WriteProfileInt(Section(), QStringLiteral("ApplicationLook"), 32833);
    // With a 0 stored here, a later LoadSettings(true) no longer falls back to the old ShowFooter.
    m_profile.WriteProfileInt(Section(), QStringLiteral("ShowFooterSzerzodesminta"), 0);
    m_profile.WriteProfileInt(Section(), QStringLiteral("ShowFooterNonprofitNyomtatvany"), 0);
    m_profile.WriteProfileInt(Section(), QStringLiteral("CleanState"), 1);
    m_profile.WriteProfileInt(Section(), QStringLiteral("FenrowConvert"), 1);
    // Written after the defaults, as this is the mark that stops them from being written again.
    // Only the profile changes in this method; the values in memory follow at the next read.
    m_profile.WriteProfileString(Section(), QStringLiteral("Version"), version);
    return true;
}

bool CAppSettings::OnOptionCommand(int command)
{
    const int option = OptionOfCommand(command);
    if (option < 0)
        return false;
    // False means that nothing was changed, stored or signalled.
    if (option == optEmbeddingWord && !WordAvailable())
        return false;
    if (option == optRefreshCheck && !m_onNetwork)
        return false; // forced on and disabled on a local installation
    m_flags[option] = !m_flags[option];
    m_profile.WriteProfileInt(Section(), AppSettingsName(kAppSettingsOptions[option].name), m_flags[option] ? 1 : 0);
    emit optionChanged(command, m_flags[option]);
    return true;
}

CAppSettings::CommandState CAppSettings::UpdateCommand(int command, int activeViewKind) const
{
    CommandState state;
    // This command is no switch itself: it is merely enabled while the metadata option is on.
    if (command == kCmdMetaData) {
        state.known = true;
        state.enabled = m_flags[optMetaAdatok];
        return state;
    }
    if (command == kCmdViewFooter) {
        // The footnote command exists only for the two document families; for another view the
        // state goes back without being marked known.
        if (activeViewKind != footerSzerzodesminta && activeViewKind != footerNonprofit)
            return state;
        state.known = true;
        state.checked = !FooterHidden(activeViewKind);
        return state;
    }
    const int option = OptionOfCommand(command);
    if (option < 0)
        return state;
    state.known = true;
    state.checked = m_flags[option];
    if (option == optEmbeddingWord) {
        state.enabled = WordAvailable();
        // Without Word the item shows unchecked, but the flag itself is kept, so the check mark
        // returns once Word is available.
        state.checked = m_flags[option] && state.enabled;
    } else if (option == optRefreshCheck && !m_onNetwork) {
        // Matches LoadSettings, which forces this option on for a local installation, and
        // OnOptionCommand, which refuses to flip it.
        state.enabled = false;
        state.checked = true;
    }
    return state;
}

// Despite the "Show" in the profile names, a non-zero value means hidden. Other kinds have no
// switch and count as not hidden.
bool CAppSettings::FooterHidden(int kind) const
{
    if (kind == footerSzerzodesminta)
        return m_footerSzerzodesminta != 0;
    if (kind == footerNonprofit)
        return m_footerNonprofit != 0;
    return false;
}

bool CAppSettings::OnViewFooter(int activeViewKind)
{
    // The value and its profile name are picked together, so the flip, the write and the signal
    // below serve both families and cannot mix them up.
    int* value = nullptr;
    QString name;
    if (activeViewKind == footerSzerzodesminta) {
        value = &m_footerSzerzodesminta;
        name = QStringLiteral("ShowFooterSzerzodesminta");
    } else if (activeViewKind == footerNonprofit) {
        value = &m_footerNonprofit;
        name = QStringLiteral("ShowFooterNonprofitNyomtatvany");
    } else {
        return false;
    }
    *value = *value != 0 ? 0 : 1;
    m_profile.WriteProfileInt(Section(), name, *value);
    emit footerChanged(activeViewKind, *value != 0);
    return true;
}

QString CAppSettings::FooterButtonText(int kind) const
{
    // The button names the action, not the state: while the footnote is hidden it offers to switch
    // it on. FooterButtonBitmap follows the same rule.
    return FooterHidden(kind) ? QStringLiteral("Lábjegyzet bekapcsolása") : QStringLiteral("Lábjegyzet kikapcsolása");
}

int CAppSettings::FooterButtonBitmap(int kind) const
{
    return FooterHidden(kind) ? kBitmapFooterOn : kBitmapFooterOff;
}

bool IsOnNetworkFileSystem(const QString& path)
{
    struct statfs info {};
    // A path that cannot be queried counts as local, which in turn keeps the update check forced
    // on.
    if (statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The cast matters where f_type is a signed 32-bit number: 0xFF534D42 would be negative there
    // and match no case.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x564CUL:     // NCP
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
        return true;
    default:
        return false;
    }
}

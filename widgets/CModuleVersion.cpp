/*
 * Answers version queries from constants of the build instead of reading the file asked about.
 * Both loading methods first clear the earlier result, then check that the request means the
 * running program, and only on a match let FillFromBuild set the numbers. GetValue gives texts
 * only after such a success.
 */
#include "widgets/CModuleVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

// The product version of the program (as a version resource writes it) and its special-build
// text (empty for an ordinary build).
#ifndef QUILLON_PRODUCT_VERSION
#define QUILLON_PRODUCT_VERSION "4, 5, 0, 0"
#endif
#ifndef QUILLON_SPECIAL_BUILD
#define QUILLON_SPECIAL_BUILD ""
#endif

#ifndef QUILLON_VERSION_MAJOR
// The three numbers fall back together: without a major number the minor and patch are set here as
// well.
#define QUILLON_VERSION_MAJOR 0
#define QUILLON_VERSION_MINOR 0
#define QUILLON_VERSION_PATCH 0
#endif

namespace {
constexpr std::uint32_t kSignature = 0xFEEF04BD;
constexpr std::uint16_t kHungarian = 0x040E;
} // namespace

QString CModuleVersion::BuildVersion()
{
    return QStringLiteral("%1.%2.%3").arg(QUILLON_VERSION_MAJOR).arg(QUILLON_VERSION_MINOR).arg(QUILLON_VERSION_PATCH);
}

// Packs two 16-bit parts into each number, so a part must stay below 65536. Version 4.5.2 gives
// 0x00040005 in the MS field and 0x00020000 in the LS field. The product numbers here repeat the
// file numbers, while the "ProductVersion" text has its own constant.
void CModuleVersion::FillFromBuild()
{
    m_fixed = FixedFileInfo();
    m_fixed.dwSignature = kSignature;
    m_fixed.dwFileVersionMS = (std::uint32_t(QUILLON_VERSION_MAJOR) << 16) | std::uint32_t(QUILLON_VERSION_MINOR);
    m_fixed.dwFileVersionLS = std::uint32_t(QUILLON_VERSION_PATCH) << 16;
    m_fixed.dwProductVersionMS = m_fixed.dwFileVersionMS;
    m_fixed.dwProductVersionLS = m_fixed.dwFileVersionLS;
    m_language = kHungarian;
    m_codePage = 1250;
    m_read = true;
}

bool CModuleVersion::GetFileVersionInfo(const QString& file)
{
    m_fixed = FixedFileInfo();
    m_read = false;
    const QString self = QCoreApplication::applicationFilePath();
    if (file.isEmpty() || self.isEmpty())
        return false;
    // Canonical paths resolve symbolic links and relative parts, so a link to the program matches
    // too.
    const QFileInfo a(file), b(self);
    if (!a.exists() || a.canonicalFilePath() != b.canonicalFilePath())
        return false;
    FillFromBuild();
    return m_fixed.dwSignature == kSignature;
}

// Compares text only: an empty name, the bare file name or the exact full path match, and the disk
// is not consulted.
bool CModuleVersion::GetModuleVersionInfo(const QString& module)
{
    m_codePage = 1250;
    m_fixed = FixedFileInfo();
    m_read = false;
    const QString self = QCoreApplication::applicationFilePath();
    if (!module.isEmpty() && module != QFileInfo(self).fileName() && module != self)
        return false;
    FillFromBuild();
    return true;
}

// Names are compared with case; one without a branch here, such as "LegalCopyright", gives an
// empty text.
QString CModuleVersion::GetValue(const QString& name)
{
    m_value.clear();
    if (!m_read)
        return m_value;
    const QString version = BuildVersion();
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name == QLatin1String("FileVersion"))
        m_value = version;
    else if (name == QLatin1String("ProductVersion"))
        m_value = QStringLiteral(QUILLON_PRODUCT_VERSION);
    else if (name == QLatin1String("SpecialBuild"))
        m_value = QStringLiteral(QUILLON_SPECIAL_BUILD);
    else if (name == QLatin1String("ProductName") || name == QLatin1String("FileDescription"))
        m_value = QStringLiteral("Quillon");
    else if (name == QLatin1String("InternalName"))
        m_value = QStringLiteral("quillon");
    else if (name == QLatin1String("OriginalFilename"))
        m_value = exe.isEmpty() ? QStringLiteral("quillon") : exe;
    return m_value;
}

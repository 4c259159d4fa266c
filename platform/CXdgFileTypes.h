#pragma once

// The program's file type in the desktop's shared data folders: a shared-mime-info package for
// ".vyx" (type "application/vyx", "KvrEditor Dokumentum"), the desktop entries
// "KvrEditor.Document" and "Quillon.Document" that open such files with the program
// ("\"<program>\" %f"), and a D-Bus service file for the program's automation service. Only
// ".vyx" is registered. Every file is written through a temporary file and a rename.

#include <QString>
#include <QStringList>

namespace platform {

class CXdgFileTypes
{
public:
    static constexpr char16_t kMimeType[] = u"application/vyx";
    static constexpr char16_t kTypeId[] = u"KvrEditor.Document";
    static constexpr char16_t kSecondTypeId[] = u"Quillon.Document";
    static constexpr char16_t kTypeName[] = u"KvrEditor Dokumentum";
    static constexpr char16_t kIconName[] = u"quillon";
    static constexpr char16_t kAppId[] = u"{CD629532-F4AE-4188-84E3-B638BA716011}";
    static constexpr char16_t kVersionKey[] = u"X-Quillon-Version";
    static constexpr char16_t kServiceName[] = u"Quillon.Application"; // the automation service

    // Files below dataHome (empty: DefaultDataHome()).
    explicit CXdgFileTypes(const QString& dataHome = {});

    // $QUILLON_HOME/xdg-data when QUILLON_HOME is set, else $XDG_DATA_HOME, else ~/.local/share.
    static QString DefaultDataHome();

    // Writes the mime package, both desktop entries and the D-Bus service file for the program
    // and its version (the mode-1 version). False when a file could not be written.
    bool Register(const QString& programPath, const QString& version);
    // Removes the automation service's file (the file types stay). False when a file stayed.
    bool UnregisterAutomation();
    // Runs update-mime-database and update-desktop-database on the folders when installed.
    void RefreshCaches() const;
    // 0 the registration is sound; 1 a newer program is registered (its path in registeredPath);
    // -1 the registration is wrong or missing. traceLine receives the reason of a -1.
    // registeredVersion (when given) receives the registered program's version.
    int Check(const QString& version, QString& registeredPath, QString* traceLine = nullptr,
              QString* registeredVersion = nullptr) const;

    QString MimePackagePath() const;
    QString DesktopEntryPath(const QString& typeId) const;
    // "dbus-1/services/Quillon.Application.service": the bus starts "<program> -Automation".
    QString DBusServicePath() const;
    // The Exec value of the service file: the path single-quoted as the bus splits it, then
    // "-Automation"; empty for a path the file cannot hold (a line break).
    static QString ServiceExecLine(const QString& programPath);

    // The Exec value for the program: the path quoted as desktop entries require, then " %f".
    static QString ExecLine(const QString& programPath, const QString& argument = QStringLiteral("%f"));
    // Reads an Exec value back into arguments; empty for a malformed value.
    static QStringList ParseExecLine(const QString& value);

private:
    QString LegacyServicePath() const;
    QString m_dataHome;
};

} // namespace platform

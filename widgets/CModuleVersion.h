#pragma once

// The version information of the program itself. Linux programs carry no version resource,
// so the values are constants of the build (the project's version from CMake); other files
// have none.

#include <QString>

#include <cstdint>

class CModuleVersion
{
public:
    // The fixed part of the version information (the fields the program reads).
    struct FixedFileInfo
    {
        std::uint32_t dwSignature = 0; // 0xFEEF04BD when read
        std::uint32_t dwFileVersionMS = 0;
        std::uint32_t dwFileVersionLS = 0;
        std::uint32_t dwProductVersionMS = 0;
        std::uint32_t dwProductVersionLS = 0;
    };

    CModuleVersion() = default;

    // Reads the version information of the file: true only for the running program's own file.
    bool GetFileVersionInfo(const QString& file);
    // The program's information (module null or the program's own name); code page 1250.
    bool GetModuleVersionInfo(const QString& module = {});
    // A string value ("FileVersion", "ProductVersion", "SpecialBuild", "ProductName",
    // "FileDescription", "InternalName", "OriginalFilename", "LegalCopyright"); empty when
    // nothing was read or the value is missing. "ProductVersion" and "SpecialBuild" are build
    // constants (QUILLON_PRODUCT_VERSION, QUILLON_SPECIAL_BUILD; the latter empty by default).
    QString GetValue(const QString& name);

    const FixedFileInfo& Fixed() const { return m_fixed; }
    std::uint16_t Language() const { return m_language; }
    std::uint16_t CodePage() const { return m_codePage; }
    // "major.minor.patch" of the build.
    static QString BuildVersion();

private:
    void FillFromBuild();

    FixedFileInfo m_fixed;
    bool m_read = false;
    std::uint16_t m_language = 0;
    std::uint16_t m_codePage = 1250;
    QString m_value;
};

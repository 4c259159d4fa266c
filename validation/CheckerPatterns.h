#pragma once

// The regular-expression patterns that the content rules match whole texts against
// (RegexFullMatch), each stored once, exactly as the registry's rules give them. Raw strings:
// every backslash below is one backslash of the pattern.

namespace checker_patterns {

// Company registry number: court, form, serial.
inline constexpr char16_t kRegistryNumber[] = uR"((0[1-9]|1\d|20)([0-1]\d|2[0-3])(\d{6}))";
// European unique identifier of a company.
inline constexpr char16_t kEuid[] = uR"([A-Z]{2}[^ ]{2,15}\..{3,35})";
// E-mail address (the legal representative's, the electronic delivery address, the company's).
inline constexpr char16_t kEmail[] =
    uR"([0-9A-Za-z!"&'\*\+\./\?#$%=_\{\|\}\^~§\-]+@([-a-zA-Z0-9]+\.)+[a-zA-Z0-9]+)";
// Home page.
inline constexpr char16_t kHomePage[] = uR"(https?://.+)";
// The company's official electronic address.
inline constexpr char16_t kOfficialAddress[] = uR"((\d{8}#cegkapu)|(\d{9}#hivatalikapu))";
// A signing certificate in PEM text: the begin line, base64 with line breaks, the end line.
inline constexpr char16_t kCertificate[] =
    uR"(-----BEGIN CERTIFICATE-----[a-zA-Z0-9+\r\n=/]+-----END CERTIFICATE-----)";

} // namespace checker_patterns

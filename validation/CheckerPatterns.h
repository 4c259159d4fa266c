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

// Name-reservation identifier.
inline constexpr char16_t kNameReservation[] = uR"((0[1-9]|1\d|20)(00)(\d{6}))";
// Electronic delivery address of the company-legality request.
inline constexpr char16_t kCgtEmail[] = uR"([-a-zA-Z0-9_.]+@([-a-zA-Z0-9]+\.)+[a-zA-Z0-9]{2,4})";
// Allowed characters of the company-legality request's statement ("„" U+201E, "”" U+201D, "–" U+2013).
inline constexpr char16_t kCgtStatement[] =
    u"[\\r\\n\\t 0-9A-Za-z\u00C1\u00C9\u00CD\u00D3\u00D6\u0150\u00DA\u00DC\u0170\u00E1\u00E9\u00ED\u00F3\u00F6\u0151\u00FA\u00FC\u0171"
    u"!\"\u201E\u201D&'<>\\(\\)\\*\\+\\./,:;@\\?#\\$%=\\[\\]_\\{\\|\\}\\^~\u00A7\u00E4\u00C4\u00DF\\-\\\u2013]*";

// Payment-order form.
// Number of an earlier rejected case and of the notarial order granting cost relief.
inline constexpr char16_t kCaseNumber[] = uR"(((K?[0-9]{5}/Ü/[0-9]{5}/20[0-9]{2})?))";
// Client code of a person.
inline constexpr char16_t kPersonCode[] = uR"((SZA/[0-9]{3}){1})";
// Code of the represented person, optional.
inline constexpr char16_t kRepresentedCode[] = uR"((SZA/([0-9]{3}).*){0,1})";
// Code of the obliged party of a claim part.
inline constexpr char16_t kClaimObligedCode[] = uR"(((SZA/([0-9]{3}).*)|(egyetemleges)){1})";
// Code of the obliged party of a cost item.
inline constexpr char16_t kCostObligedCode[] = uR"((SZA/([0-9]{3}).*)|(egyetemleges))";
// Code of a claim part.
inline constexpr char16_t kClaimPartCode[] = uR"((FKA/[0-9]{3}){1})";
// Claim part that a piece of evidence belongs to.
inline constexpr char16_t kEvidenceClaimPart[] = uR"((FKA/([0-9]{3})))";
// Code of an interest part.
inline constexpr char16_t kInterestPartCode[] = uR"((KMT/[0-9]{3}){1})";
// The claim part that an interest part belongs to.
inline constexpr char16_t kInterestClaimPart[] = uR"((FKA/[0-9]{3})|(KMT/[0-9]{3})|(teljes követelés))";
// International bank account number, optional.
inline constexpr char16_t kIban[] = uR"(([a-zA-Z]{2}[0-9]{1,34}){0,1})";
// Currency of a claim part, optional.
inline constexpr char16_t kClaimCurrency[] = uR"(([A-Z]{0,3})?)";
// Currency of a cost item.
inline constexpr char16_t kCostCurrency[] = uR"([A-Z]{3})";
// Amount with at most two decimals, optional.
inline constexpr char16_t kAmount[] = uR"(([0-9]+(\.[0-9]{1,2})?)?)";
// Amount of a cost item, at most two decimals.
inline constexpr char16_t kCostAmount[] = uR"(([0-9]+(\.[0-9]{1,2})?))";
// Telephone number of a party.
inline constexpr char16_t kPhone[] = uR"([0-9A-Za-z (),:;+\-/]{0,50})";
// E-mail address of a party, optional, with an optional trailing "-".
inline constexpr char16_t kPartyEmail[] = uR"((([0-9A-Za-z\.\-_]+@(([0-9A-Za-z\-_]+)\.)+[A-Za-z]{2,8})?)[\-]?)";
// The request for delivery by a bailiff with its optional reasons.
inline constexpr char16_t kBailiffDelivery[] =
    uR"(((A fizetési meghagyás végrehajtói kézbesítését kérem;)(\s+A kötelezett 14 év alatti személy;)?)"
    uR"((\s+A kötelezett gondnokság alá helyezett személy;)?(\s+A kötelezett külföldi állampolgár;)?)"
    uR"((\s+A kötelezett vak vagy súlyosan látássérült;)?(\s+A kötelezett írástudatlan;)?)"
    uR"((\s+A kötelezett a latin betűket nem ismeri;)?(\s+A kötelezett a magyar nyelvet nem beszéli;)?)?)";

} // namespace checker_patterns

namespace claim_items {

// Element names of the payment-order and enforcement forms for the free text that refines a
// "999 - egyéb" choice ("pontosítás"); the court's forms name them so.
inline constexpr char16_t kRefinement[] = u"specification";
inline constexpr char16_t kRefinement1[] = u"specification1";
inline constexpr char16_t kRefinement2[] = u"specification2";

} // namespace claim_items

#pragma once

// The per-user values of "LocalSettings3\MessageBox" (CConfig::kMessageBoxSection) that switch a
// message off once its "Ne jelenjen meg többet ez az üzenet!" was ticked, for the messages that
// more than one layer shows.

#include <QString>

namespace messagebox {

// The notice about the court's own checks: one value for the page window's section check and
// "XML fájl készítése" alike, one for the PDF commands, one for "Dokumentum ellenőrzése".
inline constexpr char16_t kCourtNotice[] = u"3026ae27-7379-4cbe-9752-25af2e5d1061";
inline constexpr char16_t kPdfCourtNotice[] = u"3026ae27-7379-4cbe-9752-25af2e5d1062";
inline constexpr char16_t kCheckCourtNotice[] = u"2510e398-c37b-4284-9a1c-eb8a63ef2317";

// The value from the user's profile; one missing under its own name is read under its upper-case
// spelling, which earlier builds wrote. def when neither is there or there is no profile.
int GetValue(const QString& value, int def);

} // namespace messagebox

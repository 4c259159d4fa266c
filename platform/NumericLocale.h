#pragma once

#include <locale.h>

namespace platform {

// While it lives, the calling thread formats and parses numbers through the C library with a
// decimal point, whatever the process locale says (Qt sets the process locale from the user's
// environment, and a Hungarian one writes "607,5"). The other categories stay as they were.
// For libraries that print or read numbers with printf/strtod into a file format (the metafile
// converter's SVG). Only this thread is touched; the previous thread locale comes back at the
// end of the scope. When a C locale cannot be made, nothing changes (failed() tells).
class CNumericCLocale
{
public:
    CNumericCLocale();
    ~CNumericCLocale();
    CNumericCLocale(const CNumericCLocale&) = delete;
    CNumericCLocale& operator=(const CNumericCLocale&) = delete;

    // True when the thread's numeric locale could not be switched.
    bool failed() const { return m_locale == locale_t(0); }

private:
    locale_t m_locale = locale_t(0);
    locale_t m_previous = locale_t(0);
};

} // namespace platform

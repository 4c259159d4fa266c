#include "platform/NumericLocale.h"

namespace platform {

CNumericCLocale::CNumericCLocale()
{
    // A copy of the thread's present locale with only its numeric part replaced, so texts and
    // character classes keep following the user's settings.
    const locale_t current = uselocale(locale_t(0));
    const locale_t base = duplocale(current);
    if (base == locale_t(0))
        return;
    m_locale = newlocale(LC_NUMERIC_MASK, "C", base);
    if (m_locale == locale_t(0)) {
        freelocale(base); // newlocale frees its base only on success
        return;
    }
    m_previous = uselocale(m_locale);
    if (m_previous == locale_t(0)) {
        freelocale(m_locale);
        m_locale = locale_t(0);
    }
}

CNumericCLocale::~CNumericCLocale()
{
    if (m_locale == locale_t(0))
        return;
    uselocale(m_previous);
    freelocale(m_locale);
}

} // namespace platform

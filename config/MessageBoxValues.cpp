#include "config/MessageBoxValues.h"

#include "config/CConfig.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

namespace messagebox {

int GetValue(const QString& value, int def)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return def;
    const QString section = QString::fromUtf16(CConfig::kMessageBoxSection);
    const platform::CProfileStore& profile = services->Profile();
    // The profile tells case apart; earlier builds wrote some of these values in upper case.
    if (profile.HasValue(section, value))
        return profile.GetProfileInt(section, value, def);
    return profile.GetProfileInt(section, value.toUpper(), def);
}

} // namespace messagebox

#include "platform/ContainerKey.h"

#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ProfileStore.h"

#include <QString>

namespace platform {

QByteArray ContainerObfuscation()
{
    static const QString kDefaultObfuscation = QStringLiteral("quorbex");
    QString value;
    if (IAppServices* services = AppServices())
        value = services->Profile().GetProfileString(QStringLiteral("LocalSettings3"),
                                                     QStringLiteral("ContainerObfuscation"));
    if (value.isEmpty())
        value = kDefaultObfuscation;
    // The key is used in the ANSI code page, as the documents were made.
    return WideToCp1250(value);
}

} // namespace platform

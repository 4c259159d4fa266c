#pragma once

// The obfuscation key of form and block document containers: the traditional ZIP password
// every entry is enciphered with. It is one setting ("LocalSettings3", "ContainerObfuscation")
// whose default is the key all existing documents use; it is never logged or shown.

#include <QByteArray>

namespace platform {

// The key from the settings (the default when no services are installed or the value is empty).
QByteArray ContainerObfuscation();

// The 16-byte AES key of the document XML inside block-document containers: the setting
// ("LocalSettings3", "BlockDocumentKey", 32 hexadecimal digits), or the key every existing block
// document uses when the setting is missing or not 16 bytes. Never logged or shown.
QByteArray BlockDocumentKey();

} // namespace platform

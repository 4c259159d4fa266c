#pragma once

// The pure parts of the page window's page commands: the signer certificate read from a file
// and stored in the document's working folder, the rest of a picked address after its
// settlement, and the icons of the look-up buttons.

#include <QIcon>
#include <QString>

#include <functional>

// ---- signer certificate (button 994)
enum class SignerCertResult
{
    Ok,      // pem holds the certificate as one PEM block without line breaks
    Stopped, // the user chose to stop (button 7): nothing changes, nothing is shown
    Error,   // the file cannot be taken as a certificate
};

// The question of the converted formats: true to convert (button 6), false to stop (7).
using SignerCertQuestion = std::function<bool()>;

// Reads the chosen file: ".es3" (any case) as an XML container holding the certificate,
// otherwise a PEM block at the start (cut after its end line) or a binary certificate
// recognised by its marker texts (base64-encoded after the question).
SignerCertResult ReadSignerCertificate(const QString& path, const SignerCertQuestion& askConvert, QString& pem);
// The certificate wrapped between the PEM lines, without line breaks.
QString WrapPemCertificate(const QString& base64);
// True for a bare "Sign<digits>.cer" (the whole text).
bool IsBareSignFileName(const QString& name);
// True for a bare "Sign<digits>.cer" that names a file inside the folder.
bool IsSafeSignFileName(const QString& name, const QString& folder);
// Writes the text (Latin-1 bytes) to folder/name through a temporary file renamed over it;
// false (old file untouched) when it cannot.
bool WriteSignerCertificateFile(const QString& folder, const QString& name, const QString& text);

// The message box texts of the certificate import.
QString SignerCertErrorText();
QString SignerCertErrorContent();
QString SignerCertQuestionText();
QString SignerCertConvertButtonText();
QString SignerCertStopButtonText();
QString SignerCertDialogFilter();

// ---- court and notary addresses
// The address after the settlement (searched without case), leading characters that are not
// letters or digits removed; empty when nothing with a letter or digit is left. A settlement
// absent from the address gives a null string (the field is left as it is).
QString AddressRestAfterSettlement(const QString& address, const QString& settlement);

// ---- look-up buttons
// Icons 221 (picker closed) and 222 (picker open), 16 × 16, drawn once.
QIcon LookupButtonIcon(int resource);

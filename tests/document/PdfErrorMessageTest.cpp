// The PDF error dialog as the user sees it: caption, text, the help link (a setting) handed to
// the desktop, the Ok button; rendered offscreen for a look.

#include "document/PdfErrorMessage.h"

#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Collects the addresses instead of opening them, so the test starts no browser. The inherited
// constructor lets it take a profile file in the temporary folder.
class CPdfLinkServices : public platform::CHeadlessAppServices
{
public:
    using CHeadlessAppServices::CHeadlessAppServices;
    bool OpenWithDesktop(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return true;
    }
    QStringList opened;
};

} // namespace

TEST(PdfErrorMessageTest, TextLinkAndButton)
{
    testsupport::CTempFolder folder;
    CPdfLinkServices services(folder.Path(QStringLiteral("profile.ini")));
    platform::IAppServices* previous = platform::SetAppServices(&services);
    // Stored before the dialog is built, because the link text is checked right after
    // construction.
    services.Profile().WriteProfileString(QStringLiteral("Filing"), QStringLiteral("TemplateHelpUrl"),
                                          QStringLiteral("https://help.example/minta?a=1&b=2"));
    {
        CPdfErrorMessage dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quillon"));
        // The widgets are found by object name, which here is a control number in text form.
        auto* text = dialog.findChild<QLabel*>(QStringLiteral("11123"));
        auto* link = dialog.findChild<QLabel*>(QStringLiteral("11041"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        ASSERT_TRUE(text && link && ok);
        EXPECT_TRUE(text->text().startsWith(QStringLiteral("A PDF generálás nem sikerült.")));
        // The label holds markup, so the "&" of the address stands there as "&amp;"; the activated
        // link below carries the plain "&".
        EXPECT_TRUE(link->text().contains(QStringLiteral("https://help.example/minta?a=1&amp;b=2")));
        // Emitting the signal takes the place of a mouse click on the link.
        emit link->linkActivated(QStringLiteral("https://help.example/minta?a=1&b=2"));
        EXPECT_EQ(services.opened, QStringList{QStringLiteral("https://help.example/minta?a=1&b=2")});

        dialog.show();
        QImage shot(dialog.size(), QImage::Format_ARGB32);
        dialog.render(&shot);
        // Rendering runs in every case; just the saving depends on the variable.
        if (!qEnvironmentVariableIsEmpty("QUILLON_SHOTS"))
            shot.save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/pdf-error.png"));
        // The dialog was shown without its own event loop, so the click is handled at once and the
        // result can be read on the next line.
        ok->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    platform::SetAppServices(previous);
}

/*
 * Lays out a small modal message from top to bottom: a fixed Hungarian text, a clickable address
 * read when the dialog is constructed, and an Ok button. The constructor does all the work;
 * afterwards a click on the link goes to the application services and Ok closes the dialog with
 * the accepted result.
 */
#include "document/PdfErrorMessage.h"

#include "document/FilingCommands.h"
#include "platform/AppServices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPdfErrorMessage::CPdfErrorMessage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Quillon"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("A PDF generálás nem sikerült.\nA szerződésminták beadásának szabályai 2025. "
                                           "március elsejével változtak.\nBővebb információt itt kaphat:  "),
                            this);
    text->setObjectName(QStringLiteral("11123"));
    text->setWordWrap(true);
    layout->addWidget(text);

    // The link opens in the desktop's browser; its text is the address itself.
    const QString url = FilingTemplateHelpUrl();
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("11041"));
    link->setTextFormat(Qt::RichText);
    // One arg call fills both places; escaping keeps a quote or an ampersand in the address from
    // breaking the markup.
    link->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits this signal instead of opening the link itself because openExternalLinks is
    // left off; without application services a click does nothing.
    connect(link, &QLabel::linkActivated, this, [](const QString& target) {
        if (platform::IAppServices* services = platform::AppServices())
            services->OpenWithDesktop(target);
    });
    layout->addWidget(link);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // 379 x 89 dialog units of an 8-point font.
    resize(570, 150);
}

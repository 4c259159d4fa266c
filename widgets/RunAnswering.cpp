#include "widgets/RunAnswering.h"

#include "core/Trace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <thread>

void RunAnswering(QWidget* parent, const QString& text, const QString& objectName, const std::atomic<int>& percent,
                  const std::function<void()>& cancel, const std::function<void()>& work)
{
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            TracePrint(u"Work failed on its worker: %s", objectName);
        }
        finished = true;
    });
    QElapsedTimer clock;
    clock.start();
    // The parent (and with it the dialog, its child) may go while the events are handled: the
    // work is then cancelled and waited for without a dialog.
    const QPointer<QWidget> owner(parent);
    QPointer<QProgressDialog> dialog;
    bool ownerGone = false;
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    while (!finished) {
        if (!ownerGone && parent && !owner) {
            ownerGone = true;
            cancel();
        }
        if (!ownerGone && !dialog && gui && clock.elapsed() >= answering::kShowProgressAfterMs) {
            dialog = new QProgressDialog(text, QStringLiteral("Mégse"), 0, 100, owner.data());
            dialog->setObjectName(objectName);
            dialog->setWindowTitle(QStringLiteral("PDF"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            QProgressDialog* shown = dialog.data();
            QObject::connect(shown, &QProgressDialog::canceled, shown, [shown, cancel] {
                cancel();
                shown->setLabelText(QStringLiteral("Leállítás..."));
                if (auto* button = shown->findChild<QPushButton*>())
                    button->setEnabled(false);
            });
            dialog->show();
        }
        if (dialog && !dialog->wasCanceled())
            dialog->setValue(std::clamp(percent.load(), 0, 99));
        // Until the dialog shows, the user's input waits (a click must not close what is being
        // worked on); with it, the modal dialog takes the input.
        QCoreApplication::processEvents(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 20);
        if (!finished)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    delete dialog.data();
    if (gui)
        QApplication::restoreOverrideCursor();
}

/*
 * Asks one program-wide provider on each call, so the answer follows the main window, and falls
 * back to the primary screen.
 */
#include "widgets/MainWorkRect.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::function<QRect()>& WorkRectProvider()
{
    static std::function<QRect()> provider;
    return provider;
}

} // namespace

void SetMainWorkRectProvider(std::function<QRect()> provider)
{
    WorkRectProvider() = std::move(provider);
}

QRect MainWorkRect()
{
    if (const auto& provider = WorkRectProvider()) {
        const QRect r = provider();
        // A rectangle without width or height counts as no answer.
        if (r.isValid())
            return r;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

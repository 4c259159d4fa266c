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
    if (const auto& provider = WorkRectProvider())
        return provider();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

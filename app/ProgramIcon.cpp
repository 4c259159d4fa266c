#include "app/ProgramIcon.h"

#include <QApplication>
#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cstddef>

// resources/icons/quillon.svg, embedded at build time (app/CMakeLists.txt).
extern const unsigned char kProgramIconSvg[];
extern const std::size_t kProgramIconSvgSize;

QIcon ProgramIcon()
{
    QSvgRenderer renderer(QByteArray::fromRawData(reinterpret_cast<const char*>(kProgramIconSvg),
                                                  qsizetype(kProgramIconSvgSize)));
    if (!renderer.isValid())
        return {};
    QIcon icon;
    // Drawn at each size rather than scaled: the lines stay sharp in title bars and task lists.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

bool InstallProgramIcon()
{
    const QIcon icon = ProgramIcon();
    if (icon.isNull())
        return false;
    QApplication::setWindowIcon(icon);
    return true;
}

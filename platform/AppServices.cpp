#include "platform/AppServices.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace platform {

namespace {

std::atomic<IAppServices*> g_services{nullptr};

// The registered form of a path: '/' separators, absolute (so a later change of the working
// folder does not change which file is deleted) and cleaned (so one file is recorded once).
QString RegisteredPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(ToSlashes(path)).absoluteFilePath());
}

} // namespace

IAppServices::~IAppServices() = default;

void IAppServices::SetStatusText(const QString&)
{
}

void IAppServices::SetWaitCursor(bool)
{
}

bool IAppServices::OpenWithDesktop(const QString&)
{
    return false;
}

CWaitCursorScope::CWaitCursorScope()
    : m_services(AppServices())
{
    if (m_services)
        m_services->SetWaitCursor(true);
}

CWaitCursorScope::~CWaitCursorScope()
{
    if (m_services)
        m_services->SetWaitCursor(false);
}

IAppServices* AppServices()
{
    return g_services.load(std::memory_order_acquire);
}

int ShowMessageBox(const QString& text, int commonButtons, int icon)
{
    TaskDialogParams params;
    params.content = text;
    params.commonButtons = commonButtons;
    params.icon = icon;
    return ShowTaskDialog(std::move(params), {IDCANCEL, false}).button;
}

TaskDialogAnswer ShowTaskDialog(TaskDialogParams params, TaskDialogAnswer withoutServices)
{
    IAppServices* services = AppServices();
    if (!services)
        return withoutServices;
    params.title = services->DisplayName();
    return services->TaskDialog(params);
}

IAppServices* SetAppServices(IAppServices* services)
{
    return g_services.exchange(services, std::memory_order_acq_rel);
}

CTempFileRegistry::~CTempFileRegistry()
{
    DeleteAll();
}

void CTempFileRegistry::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString file = RegisteredPath(path);

    // The read-only state is the missing owner write permission. A symbolic link is left as it
    // is: its target may lie outside the temporary folder.
    const QFileInfo info(file);
    if (info.exists() && !info.isSymLink() && !(info.permissions() & QFileDevice::WriteOwner))
        QFile::setPermissions(file, info.permissions() | QFileDevice::WriteOwner);

    std::lock_guard lock(m_mutex);
    if (!m_files.contains(file))
        m_files.append(file);
}

void CTempFileRegistry::DeleteAll()
{
    DeleteAll({});
}

void CTempFileRegistry::DeleteAll(const std::function<bool(const QString&)>& keep)
{
    QStringList files;
    {
        std::lock_guard lock(m_mutex);
        files.swap(m_files);
    }
    for (const QString& file : files) {
        if (keep && keep(file))
            continue;
        const QFileInfo info(file);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            QFile::remove(file);
    }
}

QStringList CTempFileRegistry::Files() const
{
    std::lock_guard lock(m_mutex);
    return m_files;
}

} // namespace platform

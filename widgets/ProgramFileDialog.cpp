#include "widgets/ProgramFileDialog.h"

#include "core/KestrinFileSystem/CTargetFile.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/HungarianLocale.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File types in Hungarian: Qt names a folder "Folder" and a file "<suffix> File".
class CProgramFileTypeNames final : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Mappa");
        if (info.isSymLink() && !info.exists())
            return QStringLiteral("Parancsikon");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Fájl") : QStringLiteral("%1 fájl").arg(suffix.toUpper());
    }
};

// Column titles in Hungarian and dates in the Hungarian order, whatever the system's language.
class CProgramFileColumns final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QStringLiteral("Név");
            case 1: return QStringLiteral("Méret");
            case 2: return QStringLiteral("Típus");
            case 3: return QStringLiteral("Módosítva");
            default: break;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return modified.toString(QStringLiteral("yyyy. MM. dd. HH:mm"));
            }
        // Sizes with the decimal comma and Hungarian units ("1 bájt", "3,5 KB"); folders have none.
        if (role == Qt::DisplayRole && index.column() == 1)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (!files->isDir(source))
                    return ProgramFileSize(files->size(source));
            }
        return QIdentityProxyModel::data(index, role);
    }

    static QString ProgramFileSize(qint64 bytes)
    {
        if (bytes < 1024)
            return QStringLiteral("%1 bájt").arg(bytes);
        static const char* const units[] = {"KB", "MB", "GB", "TB"};
        double value = double(bytes);
        int unit = -1;
        while (value >= 1024 && unit < 3) {
            value /= 1024;
            ++unit;
        }
        return platform::HungarianLocale::FormatNumber(value, value < 10 ? 1 : 0) + u' ' + QLatin1String(units[unit]);
    }
};

} // namespace

void PrepareProgramFileDialog(QFileDialog& dialog, EProgramFileDialog kind, const QString& start)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* names = new CProgramFileTypeNames;
    dialog.setIconProvider(names);
    // The provider lives as long as the dialog.
    QObject::connect(&dialog, &QObject::destroyed, [names] { delete names; });
    switch (kind) {
    case EProgramFileDialog::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Megnyitás"));
        break;
    case EProgramFileDialog::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Mentés"));
        break;
    case EProgramFileDialog::OpenFiles:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Megnyitás"));
        break;
    case EProgramFileDialog::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&Kiválasztás"));
        break;
    }
    dialog.setProxyModel(new CProgramFileColumns(&dialog));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Hely:"));
    dialog.setLabelText(QFileDialog::FileName, kind == EProgramFileDialog::Folder ? QStringLiteral("&Mappa:")
                                                                                   : QStringLiteral("Fájl&név:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Fájltípus:"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Mégse"));
    dialog.setViewMode(QFileDialog::Detail);
    // The start: a folder as it is; a path gives its folder and proposes its name.
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (info.isDir()) {
            dialog.setDirectory(info.absoluteFilePath());
        } else {
            if (info.absoluteDir().exists())
                dialog.setDirectory(info.absolutePath());
            if (kind != EProgramFileDialog::Folder)
                dialog.selectFile(info.fileName());
        }
    }
    dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 520));
    // The places at the left wide enough for their Hungarian names.
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar"));
    if (splitter && places && splitter->count() == 2) {
        const int want = places->fontMetrics().horizontalAdvance(QStringLiteral("Számítógép")) + 56;
        const QList<int> sizes = splitter->sizes();
        if (sizes.value(0) < want)
            splitter->setSizes({want, std::max(sizes.value(0) + sizes.value(1) - want, 600)});
    }
    // Columns wide enough for a long name, the sizes, the types and a whole date with its time.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(view->font());
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        const int pad = 3 * metrics.averageCharWidth() + 16;
        if (header->count() > 1)
            header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999,9 MB")) + pad);
        if (header->count() > 2)
            header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("Parancsikon")) + pad);
        if (header->count() > 3)
            header->resizeSection(3, metrics.horizontalAdvance(QStringLiteral("2026. 12. 31. 23:59")) + pad);
    }
}

QString ProgramFileDialog(QWidget* parent, EProgramFileDialog kind, const QString& title, const QString& start,
                          const QString& filters)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("ProgramFileDialog"));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    PrepareProgramFileDialog(dialog, kind, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

namespace {

enum class EReplaceAnswer { Write, Keep, Refused };

// The overwrite question, preceded by the writer's own judgement of the name: a link there, or
// a folder link on the way, is refused at once with the link message (before any question about
// the file or its folder), as the write would refuse it.
EReplaceAnswer AskReplaceFile(QWidget* parent, const QString& written)
{
    // The target's folder is opened here, once, and kept for the write that follows: what the
    // question looks at is what the write replaces, also when the folder's path is swapped for a
    // link meanwhile.
    CTargetFile file;
    QString refused;
    const bool opened = file.Open(written, refused);
    const QFileInfo target(written);
    if (!opened && refused == LinkRefusedMessage()) {
        platform::TaskDialogParams params;
        params.owner = parent;
        params.mainInstruction = refused;
        params.content = target.absoluteFilePath();
        params.icon = platform::TD_ERROR_ICON;
        params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
        platform::ShowTaskDialog(std::move(params), {platform::IDCLOSE, false});
        return EReplaceAnswer::Refused;
    }
    if (opened ? !file.Exists() : !target.exists() && !target.isSymLink()) {
        if (opened)
            KeepAcceptedTarget(std::move(file));
        return EReplaceAnswer::Write;
    }
    platform::TaskDialogParams params;
    params.owner = parent;
    // A read-only file is replaced too (the writer makes it writable for its owner): the question
    // says so, as its owner protected that file.
    if (IsReplaceableReadOnlyFile(opened ? file.Path() : target.absoluteFilePath())) {
        params.mainInstruction = platform::FormatW(u"A(z) '%s' fájl írásvédett. Felülírja?", target.fileName());
        params.content = target.absolutePath() + u'\n' + ReadOnlyReplaceNote();
    } else {
        params.mainInstruction = platform::FormatW(u"A(z) '%s' fájl már létezik. Felülírja?", target.fileName());
        params.content = target.absolutePath();
    }
    params.icon = platform::TD_WARNING_ICON;
    params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
    // Return (or a blank typed as part of the next name) keeps the file.
    params.defaultButton = platform::IDNO;
    if (platform::ShowTaskDialog(std::move(params), {platform::IDNO, false}).button != platform::IDYES)
        return EReplaceAnswer::Keep;
    if (opened)
        KeepAcceptedTarget(std::move(file));
    return EReplaceAnswer::Write;
}

} // namespace

bool IsReplaceableReadOnlyFile(const QString& path)
{
    // The effective user's own file, or another user's one the user may write (through its
    // group, say): the files a save replaces. Another user's file the user cannot write is
    // refused by the writer, so no question calls it replaceable.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) != 0)
        return false;
    return st.st_uid == ::geteuid() || ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
}

QString ReadOnlyReplaceNote()
{
    return QStringLiteral("Felülírás után a fájl már nem lesz írásvédett.");
}

bool ConfirmReplaceFile(QWidget* parent, const QString& written)
{
    return AskReplaceFile(parent, written) == EReplaceAnswer::Write;
}

QStringList ProgramOpenFilesDialog(QWidget* parent, const QString& title, const QString& start, const QString& filters)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("ProgramFileDialog"));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    PrepareProgramFileDialog(dialog, EProgramFileDialog::OpenFiles, start);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString ProgramSaveFileDialog(QWidget* parent, const QString& title, const QString& start, const QString& filters,
                              const ProgramSaveChecks& checks)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("ProgramFileDialog"));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    PrepareProgramFileDialog(dialog, EProgramFileDialog::Save, start);
    // The dialog sees the name as typed; the program adds its extension afterwards and asks
    // about the file it will really write.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        const QString written = checks.written ? checks.written(chosen) : chosen;
        if (checks.refused && checks.refused(written))
            return {};
        const EReplaceAnswer answer = AskReplaceFile(parent, written);
        if (answer == EReplaceAnswer::Refused)
            return {};
        if (answer == EReplaceAnswer::Write)
            return chosen;
        // "Nem": the dialog again, in the folder of the file asked about (a folder typed with the
        // name is kept) and with the name as typed.
        dialog.setDirectory(QFileInfo(written).absolutePath());
        dialog.selectFile(QFileInfo(chosen).fileName());
    }
}

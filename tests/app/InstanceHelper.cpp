// The second copy of the single-instance test: quillon_instance_helper <folder> <checker name>
// [arguments…] hands its arguments to the copy registered in the folder. Exit code 0 handed
// over, 2 no running copy, 3 hand-over failed, 4 no lock.
#include "app/CCommandLine.h"
#include "app/CInstanceChecker.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 64;
    const QString folder = args[1];
    const QString name = args[2];
    args = args.mid(3);
    CInstanceChecker checker(name, folder);
    if (!checker.LockStartup())
        return 4;
    if (!checker.IsAnotherInstanceRunning())
        return 2;
    return checker.HandOverToRunningInstance(JoinCommandLine(args), 30000) ? 0 : 3;
}

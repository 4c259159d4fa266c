#pragma once

// Files the frame tests open in the views: a writable copy, a one-page PDF and a Word document's
// container in the own documents folder.

#include "config/CConfig.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <gtest/gtest.h>

namespace viewstest {

// A copy of from, named name in folder, that its owner may write; its path.
inline QString CopyInto(const testsupport::CTempFolder& folder, const QString& from, const QString& name)
{
    const QString path = folder.Path(name);
    EXPECT_TRUE(QFile::copy(from, path));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
    return path;
}

// A one-page PDF saying "Irat", named name in folder; its path.
inline QString WritePdf(const testsupport::CTempFolder& folder, const QString& name)
{
    const QString path = folder.Path(name);
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, 2000, 400), QStringLiteral("Irat"));
    return path;
}

// A Word document's container (a ".docx" and its "Meta.data") named name in the own documents
// folder; its path.
inline QString WriteWordContainer(const QString& name)
{
    CZipWriter writer(platform::ContainerObfuscation());
    writer.Add(QStringLiteral("bérlet.docx"), wordtest::CFakeSoffice::MakeDocx({}));
    writer.Add(QStringLiteral("Meta.data"), "<MetaDatas/>");
    const QString path = theConfig.m_strUserDocumentsDir + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writer.Finish());
    return path;
}

} // namespace viewstest

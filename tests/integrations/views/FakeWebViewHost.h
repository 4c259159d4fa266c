/*
 * Stands in for the program behind the views: a constructed host registers itself as the global
 * one, so the views' calls land here until it is destroyed. Most calls append their arguments to a
 * public list or change a counter, then return a field the test can set beforehand. Opening a file
 * creates a document the host owns, while downloading and fetching a form can leave real files
 * under the temporary folder.
 */
#pragma once

// A host for the views' tests: records what the views ask of the program and answers from
// fields the test sets. Downloads go through the real HTTP client into the temporary folder.

#include "integrations/http/DownloadFile.h"
#include "integrations/views/CWebBrowserDoc.h"
#include "integrations/views/IWebViewHost.h"
#include "platform/Document.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <vector>

namespace viewstest {

// A document the fake host "opens": remembers its path and title.
class FakeOpenedDoc : public platform::CDocument
{
public:
    // Only the path is stored; nothing is read from disk, so a missing file opens just as well.
    bool OnOpenDocument(const QString& path) override
    {
        SetPathName(path, false);
        return true;
    }
    bool OnSaveDocument(const QString&) override { return false; }
};

struct FakeOpen
{
    QString path;
    QString title;
    int origin = 0;
    bool existed = false; // the file was there when it was opened
};

class FakeWebViewHost : public IWebViewHost
{
public:
    explicit FakeWebViewHost(const QString& tempFolder) : temp(tempFolder) { SetWebViewHost(this); }
    // Unregisters only while this host is still the current one, so a host registered later is not
    // removed by the end of an earlier one.
    ~FakeWebViewHost() override
    {
        if (WebViewHost() == this)
            SetWebViewHost(nullptr);
    }

    platform::CDocument* FileOpen(const QString& path, const QString& title, int origin) override
    {
        // Existence is checked at the moment of the call, so a test can still tell it after the
        // file has been deleted.
        opens.push_back({path, title, origin, QFileInfo::exists(path)});
        docs.push_back(std::make_unique<FakeOpenedDoc>());
        docs.back()->OnOpenDocument(path);
        // The host keeps ownership: the pointer stays valid as docs grows, but not beyond the
        // host's life.
        return docs.back().get();
    }
    void AddTempFile(const QString& path) override { tempFiles.push_back(path); }
    QStringList PageFolders() const override { return {temp}; }
    void SetCaption(const QString& text) override { captions.push_back(text); }
    void RemoveCaptionButton() override { ++buttonRemovals; }
    void SetStatusText(const QString& text) override { statusTexts.push_back(text); }
    // Idle goes into the same list as ordinary texts, which keeps their order visible to the test.
    void SetStatusIdle() override { statusTexts.push_back(QStringLiteral("Kész")); }
    void CreateSplash() override { ++splashes; }
    void CloseSplash() override { --splashes; }
    void ShowMessage(const QString& mainInstruction, const QString& content) override
    {
        messages.push_back({mainInstruction, content});
    }
    bool DesignerMode() const override { return designer; }
    bool WordAvailable() const override { return word; }
    bool IsOnline() const override { return online; }
    QStringList TrustedHosts() const override { return hosts; }
    int Download(const QString& url, QString& localPath) override
    {
        {
            // The lock covers only the record, not the transfer, so simultaneous downloads do not
            // wait for each other.
            std::lock_guard<std::mutex> lock(mutex);
            downloads.push_back(url);
        }
        // The list keeps the url as it was asked; only this copy gets the http scheme when it has
        // none.
        QString address = url;
        if (!address.contains(QStringLiteral("://")))
            address.prepend(QStringLiteral("http://"));
        return DownloadFile(address, localPath, temp, 10);
    }
    int BuildResultPage(const QString& term, int page, const QString& path) override
    {
        // No page is written to path; the caller just gets buildResult.
        rebuilds.push_back({term, page, path});
        return buildResult;
    }
    bool LookupForm(const QString& name, QString& description, int& dbId) override
    {
        lookups.push_back(name);
        // A form not found leaves description and dbId untouched.
        if (!formFound)
            return false;
        description = formDescription;
        dbId = formDbId;
        return true;
    }
    int FetchForm(QString& name, int, QString& errorText) override
    {
        errorText = fetchError;
        // A nonzero fetchResult returns before any file is written and leaves name unchanged.
        if (fetchResult != 0)
            return fetchResult;
        // Plain concatenation, so temp must end with a separator: "t/" and "a.vyx" give "t/a.vyx",
        // but "t" gives "ta.vyx".
        QFile file(temp + name);
        file.open(QIODevice::WriteOnly);
        file.write("form");
        name = temp + name;
        return 0;
    }
    bool RebuildContents() override
    {
        ++contentsRebuilds;
        return rebuildContentsResult;
    }

    std::vector<FakeOpen> opens;
    std::vector<std::unique_ptr<FakeOpenedDoc>> docs;
    struct Rebuild
    {
        QString term;
        int page;
        QString path;
    };
    std::vector<Rebuild> rebuilds;
    std::vector<std::pair<QString, QString>> messages;
    std::vector<QString> tempFiles, captions, statusTexts, lookups;
    std::vector<QString> downloads;
    std::mutex mutex;
    QString temp;
    QStringList hosts;
    bool designer = false, word = false, online = false;
    int buildResult = 0;
    bool formFound = true;
    QString formDescription = QStringLiteral("Cégbejegyzési kérelem");
    int formDbId = 4;
    int fetchResult = 0;
    QString fetchError;
    bool rebuildContentsResult = true;
    // splashes is a balance, not a total: two created and one closed leave 1.
    int buttonRemovals = 0, splashes = 0, contentsRebuilds = 0;
};

} // namespace viewstest

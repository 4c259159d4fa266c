#pragma once

// One file fetched over HTTP(S) into a folder: the form document's schema files, documents
// opened from the web view, the program's installer.

#include "integrations/http/KestrinWendix.h"

#include <QString>

// Downloads the address into the folder under the address's last segment, through a
// temporary file "tmp_" + that name, moved onto the target when complete. localPath is set to
// the target path at once. 0 when the file is there afterwards (downloaded now or there
// before), 2 on any failure (nothing left behind; a reply counts only with a 2xx status). An
// "https" address is fetched with the peer checked; the host is lower-cased, and the path too
// when lowerCase is set. A last segment that is no plain file name ("", ".", "..", or one
// holding "\") is a failure.
int DownloadFile(const QString& url, QString& localPath, const QString& folder, int receiveTimeoutSeconds,
                 KvrWindowProgress* progress = nullptr, const ProxySettings* proxy = nullptr,
                 bool lowerCase = false);

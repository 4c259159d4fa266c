#pragma once

// Checks on text from outside data (a service's answer, a legal database's lines) before the
// program writes it into its own pages, which run with script and file access.

#include <QString>

// Whether the text may stand as a link's address: a plain name (none of ':', '/', '\'), or an
// address beginning "https://", "http://" or "www." (any case). False for everything else
// ("javascript:", "data:", "file:", "vbscript:", "//host/…").
bool IsSafePageLink(const QString& href);

// Whether the text may stand as an element id inside a page's script call: digits and '-' only,
// not empty.
bool IsSafePageId(const QString& id);

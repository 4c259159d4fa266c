#pragma once

// The filing XML of a stored founding deed, made without showing the document. The form
// library installs the opener (it opens the form document, builds the deed's tree and closes
// it again); without one nothing can be opened.

#include <QString>

#include <functional>

class XMLNode;

// Opens the stored form document at the path and gives its founding deed's filing-XML root as a
// new parentless tree owned by the caller; null when the path is no founding deed.
using FoundingDeedXmlOpener = std::function<XMLNode*(const QString& path)>;
void SetFoundingDeedXmlOpener(FoundingDeedXmlOpener opener);

// The founding deed's tree of the stored document at the path (caller-owned, free it with
// delete or XMLTree::DeleteNode), or null when it cannot be opened, is another form or has no
// deed body; no document stays open either way. The second argument is accepted and ignored.
XMLNode* LoadFoundingDeedXml(const QString& path, int ignored = 0);

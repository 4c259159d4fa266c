// Merging a change request's sections into a company-data request, for the contract templates'
// general sections and for each company form's member sections.

#include "blockdocs/BlockMerge.h"

#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/SzerzodesmintaXml.h"
#include "companydata/FilingSectionCodes.h"
#include "core/XMLTree.h"

#include <functional>
#include <vector>

namespace {

// One tree object shared by the helpers below, built on the first call. It serves only as the
// handle for the text, serialising, node creation and node deletion calls; the sections being
// merged belong to the callers' trees.
const XMLTree& MergeTree()
{
    static const XMLTree tree(nullptr, true);
    return tree;
}

// The name after the first colon, so "p:Alrovat" and "Alrovat" compare equal. The view points into
// the node's own name and must not outlive the node or a renaming of it.
QStringView MergeLocalName(const XMLNode* node)
{
    const QString& name = node->GetName();
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

// The first child element of that local name; null when none.
XMLNode* MergeChild(const XMLNode* node, QStringView localName)
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        XMLNode* child = node->GetChild(i);
        if (child->IsElement() && MergeLocalName(child) == localName)
            return child;
    }
    return nullptr;
}

// Walks a slash-separated path of local names, taking the first matching child at each step
// without trying later siblings. An empty path gives the node itself; a null node or a missing
// step gives null. The constness is cast away so that both const and non-const callers can use it.
XMLNode* MergeFind(const XMLNode* node, const QString& path)
{
    XMLNode* current = const_cast<XMLNode*>(node);
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        current = MergeChild(current, step);
        if (!current)
            return nullptr;
    }
    return current;
}

// A missing path and an empty element both give an empty string, which MergeByKey takes as "no
// key".
QString MergeText(const XMLNode* node, const QString& path)
{
    const XMLNode* found = MergeFind(node, path);
    QString text;
    if (found)
        MergeTree().GetText(found, text);
    return text;
}

// Serialises the node to a string that can be compared as a key. Line breaks are removed so that
// they cannot make equal content differ; a null node gives an empty string.
QString MergeOneLine(const XMLNode* node)
{
    QString text;
    if (node)
        MergeTree().ToString(node, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

bool MergeIsEntry(const XMLNode* node)
{
    return node && node->IsElement() && MergeLocalName(node) == u"Alrovat";
}

// The trailing run of entries of a section, in document order (the walk from the back stops at
// the first child with another name).
std::vector<XMLNode*> MergeEntries(const XMLNode* section)
{
    std::vector<XMLNode*> entries;
    for (int i = section->GetChildCount() - 1; i >= 0; --i) {
        XMLNode* child = section->GetChild(i);
        // Text and other non-element nodes between the entries do not end the run.
        if (!child->IsElement())
            continue;
        if (!MergeIsEntry(child))
            break;
        entries.insert(entries.begin(), child);
    }
    return entries;
}

// True when the attribute is present, whatever its value. The value comes back separately because
// MergeByKey needs both facts: "true" deletes, while only an entry without the attribute is added.
bool MergeHasDeleted(const XMLNode* entry, QString* value = nullptr)
{
    QString text;
    const bool has = XMLTree::ReadAttribute(entry->GetAttributes(), u"Törölve", text) == 0;
    if (value)
        *value = text;
    return has;
}

using MergeKey = std::function<QString(const XMLNode* entry)>;

// Applies the source's entries to the target in two passes, deletions first. The order matters: a
// source that deletes "A" and also carries a new "A" turns the target's A, B into B, A; adding
// first would let the deletion take the new entry, being the last match.
void MergeByKey(XMLNode* target, const XMLNode* source, const MergeKey& key)
{
    if (!target || !source)
        return;
    const std::vector<XMLNode*> sourceEntries = MergeEntries(source);
    // Deletions: the last target entry with the same key (letter case aside) goes.
    for (auto it = sourceEntries.rbegin(); it != sourceEntries.rend(); ++it) {
        QString flag;
        if (!MergeHasDeleted(*it, &flag) || flag != u"true")
            continue;
        // An entry without a key deletes nothing; otherwise it would match the target entries
        // whose key is empty too.
        const QString sourceKey = key(*it);
        if (sourceKey.isEmpty())
            continue;
        // Collected again for each deletion, since the previous one may have freed a node in the
        // list.
        const std::vector<XMLNode*> targetEntries = MergeEntries(target);
        for (auto t = targetEntries.rbegin(); t != targetEntries.rend(); ++t) {
            if (key(*t).compare(sourceKey, Qt::CaseInsensitive) == 0) {
                XMLNode* doomed = *t;
                target->DetachChild(doomed);
                MergeTree().DeleteNode(doomed);
                // One deletion entry removes at most one target entry, so duplicates need one
                // deletion each. Leaving the loop here also avoids calling key on the freed node.
                break;
            }
        }
    }
    // Additions, in the source's order.
    for (const XMLNode* entry : sourceEntries)
        if (!MergeHasDeleted(entry))
            target->AppendChild(entry->Clone());
}

// Replaces the target section by a copy of the source at its place; the copy.
XMLNode* MergeReplace(XMLNode* parent, XMLNode* old, const XMLNode* source)
{
    // The index has to be read before detaching. Afterwards the next sibling has moved into that
    // position, so inserting there restores the order. The caller's old pointer is invalid once
    // this returns.
    const int index = parent->IndexOfChild(old);
    parent->DetachChild(old);
    MergeTree().DeleteNode(old);
    return parent->InsertChildAt(source->Clone(), index);
}

// Compares the full name, prefix included, unlike MergeChild.
XMLNode* MergeNamedChild(const XMLNode* node, const QString& name)
{
    for (int i = 0; i < node->GetChildCount(); ++i)
        if (node->GetChild(i)->IsElement() && node->GetChild(i)->GetName() == name)
            return node->GetChild(i);
    return nullptr;
}

// How a section present on both sides is merged: left alone, replaced whole, or merged entry by
// entry with a key that depends on the kind.
enum class MergeHow { Nothing, Replace, Members, Addresses, Representatives, ByName };

struct MergeRule
{
    int code;
    MergeHow how;
};

// The company forms' own sections.
MergeHow MergeFormRule(int formCode, int code, bool& handled)
{
    static const std::vector<std::pair<std::vector<int>, std::vector<MergeRule>>> table = {
        {{14}, {{44, MergeHow::Members}, {45, MergeHow::Members}}},
        {{15},
         {{52, MergeHow::Replace}, {53, MergeHow::Replace}, {54, MergeHow::Replace}, {55, MergeHow::Replace},
          {56, MergeHow::Replace}, {57, MergeHow::Replace}, {58, MergeHow::Replace}, {59, MergeHow::Replace},
          {60, MergeHow::Replace}, {61, MergeHow::Replace}}},
        {{16, 18}, {{48, MergeHow::Members}}},
        {{17, 20},
         {{52, MergeHow::Members}, {53, MergeHow::Replace}, {59, MergeHow::Replace}, {60, MergeHow::Replace}}},
        {{21, 22}, {{71, MergeHow::Members}}},
        {{19}, {{41, MergeHow::Members}, {42, MergeHow::Members}, {43, MergeHow::Members}}},
    };
    handled = false;
    for (const auto& [forms, rules] : table) {
        if (std::find(forms.begin(), forms.end(), formCode) == forms.end())
            continue;
        for (const MergeRule& rule : rules)
            if (rule.code == code) {
                handled = true;
                return rule.how;
            }
    }
    return MergeHow::Nothing;
}

// The general sections of the contract template (codes 11–32).
MergeHow MergeGeneralRule(int code, bool& insertMissing)
{
    // Within 11–32 this is false for exactly the codes that give Nothing below, so those sections
    // are neither changed nor inserted.
    insertMissing = (code >= 11 && code <= 22) || code == 28 || code == 32;
    switch (code) {
    case 15:
    case 16:
        return MergeHow::Addresses;
    case 20:
        return MergeHow::Representatives;
    case 22:
        return MergeHow::ByName;
    case 23: case 24: case 25: case 26: case 27: case 29: case 30: case 31:
        return MergeHow::Nothing;
    default:
        return MergeHow::Replace;
    }
}

} // namespace

void MergeEntriesByPath(XMLNode* target, const XMLNode* source, const QString& keyPath)
{
    MergeByKey(target, source, [&](const XMLNode* entry) { return MergeText(entry, keyPath); });
}

// The key is the natural person's name where that element exists, otherwise the company's name.
// The choice depends on the element being there, not on its text: an empty person name gives an
// empty key with no fallback.
void MergeMemberEntries(XMLNode* target, const XMLNode* source)
{
    MergeByKey(target, source, [](const XMLNode* entry) {
        if (MergeFind(entry, QStringLiteral("TermészetesSzemély/Személymutató/Név")))
            return MergeText(entry, QStringLiteral("TermészetesSzemély/Személymutató/Név"));
        return MergeText(entry, QStringLiteral("Cégmutató/CégAzonosító/Név"));
    });
}

// The key is the whole serialised address element, so two entries match when their addresses
// differ only in the district or in letter case. An entry without an address has an empty key and
// deletes nothing.
void MergeAddressEntries(XMLNode* target, const XMLNode* source, const QString& keyPath)
{
    // The key leaves the district out, from a copy: the entries keep theirs.
    MergeByKey(target, source, [&](const XMLNode* entry) {
        const XMLNode* address = MergeFind(entry, keyPath);
        if (!address)
            return QString();
        std::unique_ptr<XMLNode> copy(address->Clone());
        if (XMLNode* district = MergeChild(copy.get(), u"Ker")) {
            copy->DetachChild(district);
            MergeTree().DeleteNode(district);
        }
        return MergeOneLine(copy.get());
    });
}

void MergeRepresentativeEntries(XMLNode* target, const XMLNode* source)
{
    MergeByKey(target, source, [](const XMLNode* entry) { return GetRepresentativeKey(entry); });
}

// Builds a detached element from copies of the identifying parts, always in the same order, and
// returns its serialised text. Way, person and name are required: without any of them the key is
// empty. Office and company are added only where present, so an entry with an office does not
// match one without.
QString GetRepresentativeKey(const XMLNode* entry)
{
    const XMLNode* way = MergeChild(entry, u"KépviseletMódja");
    const XMLNode* person = MergeChild(entry, u"TermészetesSzemély");
    const XMLNode* name = MergeFind(person, QStringLiteral("Személymutató/Név"));
    if (!way || !person || !name)
        return {};
    std::unique_ptr<XMLNode> key(MergeTree().CreateNode(QStringLiteral("Hasonlítás")));
    key->AppendChild(way->Clone());
    key->AppendChild(name->Clone());
    // The office where the entry holds it (in the entry or below its person): a person who is
    // manager and cégvezető has two entries with two keys.
    if (const XMLNode* office = CSzerzodesmintaXml::RepresentativeOffice(entry))
        key->AppendChild(office->Clone());
    if (const XMLNode* company = MergeFind(entry, QStringLiteral("Cégmutató/CégAzonosító/Név")))
        key->AppendChild(company->Clone());
    return MergeOneLine(key.get());
}

// Walks the codes from first to last and merges each section the source has. Without member rules
// the general rules apply and codes outside 11–32 are skipped; otherwise the table for m_nFormCode
// decides.
void CSzerzodesmintaDoc::MergeChangeRequest(XMLNode* target, const XMLNode* source, int first, int last)
{
    if (!target || !source)
        return;
    const bool general = MemberRules() == nullptr;
    // The target section most recently passed, after which a missing one is inserted. With target
    // sections 11 and 13 and a source holding 12, code 11 sets this to index 0 and 12 goes in at
    // index 1, before 13.
    XMLNode* lastPlaced = nullptr;
    for (int code = first; code <= last; ++code) {
        MergeHow how = MergeHow::Nothing;
        bool insertMissing = true;
        if (general) {
            if (code < 11 || code > 32)
                continue;
            how = MergeGeneralRule(code, insertMissing);
        } else {
            bool handled = false;
            how = MergeFormRule(m_nFormCode, code, handled);
            if (!handled)
                continue;
        }
        const QString& name = GetVkRovatName(code);
        if (name.isEmpty())
            continue;
        const XMLNode* sourceSection = MergeNamedChild(source, name);
        XMLNode* targetSection = MergeNamedChild(target, name);
        if (!sourceSection) {
            // A section only the target has still moves the insertion point, or later ones would
            // land ahead of it.
            if (targetSection)
                lastPlaced = targetSection;
            continue;
        }
        if (general) {
            // A section whose first entry is marked deleted is not merged; the target keeps its own.
            const XMLNode* firstEntry = nullptr;
            for (int i = 0; i < sourceSection->GetChildCount() && !firstEntry; ++i)
                if (MergeIsEntry(sourceSection->GetChild(i)))
                    firstEntry = sourceSection->GetChild(i);
            QString flag;
            // The flag is read as a number here: "1" leaves the target's section alone, while
            // "true" converts to 0 and goes on to the merge, where MergeByKey reads it as the
            // deletion of one entry.
            if (firstEntry && MergeHasDeleted(firstEntry, &flag) && flag.trimmed().toInt() != 0) {
                if (targetSection)
                    lastPlaced = targetSection;
                continue;
            }
        }
        if (!targetSection) {
            if (!insertMissing)
                continue;
            // With nothing placed yet, the section becomes the target's first child. It is copied
            // whole, without the keyed merge.
            const int index = lastPlaced ? target->IndexOfChild(lastPlaced) + 1 : 0;
            lastPlaced = target->InsertChildAt(sourceSection->Clone(), index);
            continue;
        }
        switch (how) {
        case MergeHow::Replace:
            MergeReplace(target, targetSection, sourceSection);
            break;
        case MergeHow::Members:
            MergeMemberEntries(targetSection, sourceSection);
            break;
        case MergeHow::Addresses:
            MergeAddressEntries(targetSection, sourceSection, QStringLiteral("TagoltCím"));
            break;
        case MergeHow::Representatives:
            MergeRepresentativeEntries(targetSection, sourceSection);
            break;
        case MergeHow::ByName:
            MergeEntriesByPath(targetSection, sourceSection, QStringLiteral("TermészetesSzemély/Személymutató/Név"));
            break;
        case MergeHow::Nothing:
            break;
        }
        // Looked up again because MergeReplace has freed the node targetSection pointed to.
        lastPlaced = MergeNamedChild(target, name);
    }
}

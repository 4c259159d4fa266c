#pragma once

// Structured ("tc:TagoltCím") addresses: the one-line text of a tagged-address element, the
// rebuilding of every tagged address below a node through the address splitter, and the
// one-call split of an address text.

#include "patterns/CTagoltcimParts.h"

#include <QString>
#include <QStringView>

class CAddressSplitter;
class XMLNode;

// The folder the address splitter reads its pattern files from; the program folder
// (platform::ProgramFolder) until the configuration sets it at start-up.
QString AddressPatternFolder();
void SetAddressPatternFolder(const QString& folder);

// Builds the one-line address text of a "tc:TagoltCím" element by the template its "tc:Szint"
// child chooses (FloorEndingOf); a value that ends with "." takes no second "." from the template
// (SuffixStart). False with result empty for a null node; false with the text copied so far when a
// part the template needs outside brackets (the settlement) is missing.
bool FormatTagoltCim(const XMLNode* node, QString& result);

// What follows a floor value in a one-line address.
enum class FloorEnding
{
    Level,   // a number or letter: the level word follows ("3. em.", the lawyer's "3 em.")
    Dot,     // an abbreviated floor word: only its dot ("fszt.", "mfsz.", "1. em.")
    Nothing, // a floor word written out: nothing ("földszint", "alagsor", "3. emelet")
};
// Looks the floor value's last word (the letters before any trailing dots and blanks, any case)
// up in the one table of floor words; a floor outside the table that begins with "f" takes a dot,
// any other floor (an empty one too) the level word.
FloorEnding FloorEndingOf(QStringView floor);

// Where a suffix written after value starts: 1 when the suffix begins with "." and the value
// already ends with one ("V." and ". ker." give "V. ker."), else 0.
qsizetype SuffixStart(QStringView value, QStringView suffix);

// Rebuilds every tagged address at or below node with one splitter built for the call.
void SplitTaggedAddresses(XMLNode* node);
// The same with the caller's splitter. Foreign addresses and addresses the splitter does not
// understand keep their children; so does an address given in parts when the split would lose
// or change one of them (only an address given as one text part is split whatever it holds).
// Walks the tree without recursion.
void SplitTaggedAddressNode(XMLNode* node, CAddressSplitter& splitter);

// Splits one address text; true when the splitter understood the whole address.
bool SplitAddressText(const QString& text, CTagoltcimParts& parts);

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
// child chooses; a value that ends with "." takes no second "." from the template, and a floor
// that names its level (FloorNamesItsLevel) takes neither " em." nor a dot. False with
// result empty for a null node; false with the text copied so far when a part the template needs
// outside brackets (the settlement) is missing.
bool FormatTagoltCim(const XMLNode* node, QString& result);

// True when the floor value's last word already names the level: "em", "emelet", "mfsz" or
// "magasföldszint", in any case, with or without its dot ("1. em.", "3. emelet", "mfsz."). Such
// a floor takes neither " em." nor a dot in a one-line address.
bool FloorNamesItsLevel(QStringView floor);

// Rebuilds every tagged address at or below node with one splitter built for the call.
void SplitTaggedAddresses(XMLNode* node);
// The same with the caller's splitter. Foreign addresses and addresses the splitter does not
// understand keep their children. Walks the tree without recursion.
void SplitTaggedAddressNode(XMLNode* node, CAddressSplitter& splitter);

// Splits one address text; true when the splitter understood the whole address.
bool SplitAddressText(const QString& text, CTagoltcimParts& parts);

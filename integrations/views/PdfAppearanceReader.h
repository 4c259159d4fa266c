#pragma once

// Reading back what an existing drawing of a form field shows (its text, as far as its fonts are
// simple ones), so that a drawing that no longer shows the field's value can be drawn anew. A
// drawing is decoded only up to a size: a field's drawing takes a few KB, and a hostile one may
// inflate to gigabytes. The work polls the caller's budget as it goes.

#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <string>

class CPdfWorkBudget;
class QPDF;

// The decoded bytes of a drawing read back at most.
constexpr qsizetype kMaxDrawingReadBack = 256 * 1024;

enum class EStreamRead
{
    Read,       // the data is whole
    TooLarge,   // it decodes to more than the size given (decoding stopped there)
    Unreadable, // a filter the reader does not decode, or damaged data
    Stopped     // the budget was spent meanwhile
};

// Decodes stream's data into data, stopping as soon as it passes maxBytes or the budget is spent.
EStreamRead ReadStreamWithin(QPDFObjectHandle stream, qsizetype maxBytes, const CPdfWorkBudget& budget,
                             QByteArray& data);

// What a drawing shows.
struct SShownText
{
    enum class EState
    {
        Text,       // text holds the letters drawn, spaces left out
        Unknown,    // drawn with a font whose codes cannot be read (a Type 0 font)
        Unreadable, // the drawing cannot be decoded or parsed
        TooLarge,   // the drawing decodes to more than the size read back
        Stopped     // the budget was spent meanwhile
    };
    EState state = EState::Unreadable;
    QString text;
};

class CAppearanceReader
{
public:
    // formResources: the form's default resources (/DR), where a drawing's fonts are looked up
    // after its own; maxBytes: the decoded size read back at most.
    explicit CAppearanceReader(QPDFObjectHandle formResources, qsizetype maxBytes = kMaxDrawingReadBack);
    ~CAppearanceReader();

    // What the drawing (a form XObject stream) shows.
    SShownText Read(QPDFObjectHandle drawing, const CPdfWorkBudget& budget);

    // A simple font's codes with a glyph name of their own, and those of the fonts read so far.
    using Differences = std::map<int, std::string>;
    using FontCache = std::map<QPDFObjGen, Differences>;

private:
    FontCache m_fontCache;
    QPDFObjectHandle m_formResources;
    qsizetype m_maxBytes;
    // Where the decoded data is parsed, apart from the user's document.
    std::shared_ptr<QPDF> m_scratch;
};

// The text without its white space.
QString WithoutSpaces(const QString& text);

#pragma once

// Entity tables: translate between characters and entity references ("&lt;" ...) for trees
// that have translation switched on. Sets are named; the default set's name is empty.

#include <QString>
#include <QStringView>

#include <map>

class CIOFile;

class XMLEntity
{
public:
    // Holds the default set with the five XML entities; the default set is current.
    XMLEntity();
    virtual ~XMLEntity();
    XMLEntity(const XMLEntity&) = default;
    XMLEntity& operator=(const XMLEntity&) = default;

    // Makes the named set current (an empty name: the default set); false when it does not exist.
    bool SelectSet(QStringView setName = {});
    // Replaces entity references by characters. 0 when every reference was known; -1 when one
    // was unknown (it is dropped) or the set does not exist (out then unchanged).
    int Decode(QStringView text, QString& out, QStringView setName = {}) const;
    // Replaces characters by entity references, CR is dropped and other controls below 32
    // become spaces. 0, or -1 (out unchanged) when the set does not exist.
    int Encode(QStringView text, QString& out, QStringView setName = {}) const;
    // Encode written to the file (PutsW for entities, PutChar for other characters); 0 or -1.
    int EncodeToFile(QStringView text, CIOFile& file, QStringView setName = {}) const;
    // Adds the pair to the current set both ways, replacing earlier entries for the same keys.
    void AddEntity(char16_t character, const QString& entityText);
    // Adds "&cr;" for CR and "&lf;" for LF to the current set: texts written and read through
    // it keep their line breaks (the application's and the form documents' own set).
    void AddLineBreakEntities();

    // The program-wide default entity set, used by every tree built over a null entity.
    static XMLEntity& Default();

private:
    struct CSet
    {
        std::map<QString, char16_t> decode; // "&amp;" -> '&'
        std::map<char16_t, QString> encode; // '&' -> "&amp;"
        bool asciiEncoded[128] = {};        // fast test: the character has an encode entry
        bool nonAsciiEncoded = false;       // some character above 127 has one
        bool Encodes(char16_t c) const { return c < 128 ? asciiEncoded[c] : nonAsciiEncoded && encode.count(c); }
    };
    const CSet* Find(QStringView setName) const;

    std::map<QString, CSet> m_sets;
    QString m_current; // name of the current set
};

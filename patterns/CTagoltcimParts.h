#pragma once
// The ten parts of a structured Hungarian address, in the order of the structured-address
// elements they become ("tc:Irsz" … "tc:Ajtó"). Filled by the address splitter, read by the
// tagged-address rebuilding, the company-data model and the form pages.

#include <QString>

struct CTagoltcimParts
{
    QString Irsz;        // postal code
    QString Hely;        // settlement
    QString Ker;         // district
    QString Terulet;     // public-place name
    QString Jelleg;      // public-place type (after conversion)
    QString Hsz;         // house number
    QString Epulet;      // building
    QString Lepcsohaz;   // staircase
    QString Szint;       // floor
    QString Ajto;        // door

    // Hely, Terület, Jelleg and Hsz become "??" (not recognised yet); the other six are emptied.
    void Reset()
    {
        Irsz.clear(); Ker.clear(); Epulet.clear(); Lepcsohaz.clear(); Szint.clear(); Ajto.clear();
        Hely = Terulet = Jelleg = Hsz = QStringLiteral("??");
    }

    // The parts in their order, for loops over all ten.
    QString* Parts() { return &Irsz; }
    const QString* Parts() const { return &Irsz; }
    static constexpr int Count = 10;
};

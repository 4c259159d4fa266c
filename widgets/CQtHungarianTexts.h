#pragma once

// The Hungarian texts that Qt's own Hungarian catalogue lacks for Qt 6 (the file dialog's folder
// and drive types, the print dialog's page list, double-sided printing and its page-range check).
// Installed after Qt's catalogue, it is asked first and answers only these; every other text is
// left to Qt's.

#include <QTranslator>

class CQtHungarianTexts final : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    // The Hungarian text of a Qt text, or a null string for a text this table does not hold.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Installs one translator of this kind (a child of the application, named
    // "QtHungarianAdditions") after those installed so far; returns it, or the one installed
    // before; null without an application.
    static CQtHungarianTexts* Install();
};

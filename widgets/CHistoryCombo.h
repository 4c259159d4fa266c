#pragma once

// CHistoryCombo: an editable combo box that remembers the texts typed into it, the most recent
// first and without repeats, keeps them in the profile between runs and completes the text while
// the user types (from the first item that begins with it). Qt's own completer is off: the
// completion is the combo's.

#include <QByteArray>
#include <QByteArrayView>
#include <QComboBox>

class CHistoryCombo : public QComboBox
{
    Q_OBJECT
public:
    // allowSortStyle: items loaded from the profile or an archive are kept sorted; otherwise the
    // history keeps its order.
    explicit CHistoryCombo(bool allowSortStyle = false, QWidget* parent = nullptr);

    // Stores n and removes every item from index n on.
    void SetMaxHistoryItems(int n);
    int MaxHistoryItems() const { return m_nMaxHistoryItems; }
    // Puts the trimmed text on top (an item equal to it ignoring case goes, items past the
    // maximum go) and selects it. Its index (0); -1 for a text that is empty once trimmed.
    int AddString(const QString& text);
    // Empties the list and reads the items "<prefix><i>" of the section, up to the first empty
    // one or the maximum; with saveRestoreLast also the current text (under currentKey, else the
    // prefix, else "Last"). Returns the last value read; empty (nothing done) without a section
    // or with a null prefix.
    QString LoadHistory(const QString& section, const QString& keyPrefix, bool saveRestoreLast = true,
                        const QString& currentKey = {});
    // Writes the items (at most the maximum + 1), removes stale keys after them up to the first
    // missing one (below 1000) and, with saveRestoreLast, the current text. With addCurrent a
    // typed text is added first. Nothing without a section.
    void SaveHistory(bool addCurrent = true);

    // The archive form: a 16-bit count, each item, then the current text, as string records
    // (little endian). Storing adds a typed text to the history first.
    QByteArray Store();
    // Reads the archive form; false, with nothing changed, when it is cut short or malformed.
    bool Load(QByteArrayView archive);

    // The current text's profile key as LoadHistory chose it.
    QString CurrentKey() const;
    // True when the next typed change completes (false after Delete or Backspace).
    bool DoAutoComplete() const { return m_bDoAutoComplete; }

    QString m_strSection;
    QString m_strKeyPrefix;
    QString m_strCurrentKey;
    bool m_bSaveRestoreLast = true;
    bool m_bAllowAutoComplete = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The typed change: completes from the first item that begins with the text.
    void OnEditUpdate(const QString& text);
    // Appends an item (in sorted place with the sort style).
    void AppendItem(const QString& text);
    // The first item equal to the text ignoring case; -1.
    int FindStringExact(const QString& text, int from = 0) const;
    // Selects the item equal to the text, else shows the text.
    void RestoreCurrentText(const QString& text);

    bool m_bDoAutoComplete = true;
    int m_nMaxHistoryItems = 10;
    bool m_bAllowSortStyle;
};

// The archive's string record: FF FE FF, the length in UTF-16 units (a byte below 255, else FF
// and 16 bits below 0xFFFE, else FF FF FF and 32 bits), then the units; little endian.
void ArchiveWriteString(QByteArray& out, const QString& text);
// Reads a record at pos (moved past it); false when cut short or not a UTF-16 record.
bool ArchiveReadString(QByteArrayView in, qsizetype& pos, QString& text);

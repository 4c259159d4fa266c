/*
 * Keeps a list of typed texts in an editable combo box, stores it as numbered profile values or as
 * a byte archive, and completes typing from it. LoadHistory records the section and keys that
 * SaveHistory later writes to, so it comes first unless the owner sets those members. Both loading
 * paths add items through AppendItem, which keeps or sorts their order, while newly typed texts go
 * through AddString to the top. For completion, the event filter notes which key was pressed and
 * OnEditUpdate then acts on the changed text.
 */
#include "widgets/CHistoryCombo.h"

#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// Null while there are no application services; the callers then go without stored values.
platform::CProfileStore* HistoryProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

// Keys past the written items are removed up to here at most.
constexpr int kHistoryStaleKeyLimit = 1000;

// Low byte first: 0x1234 in two bytes is appended as 34 12.
void HistoryPutLE(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// On failure neither pos nor value is changed; on success pos has moved past the bytes read.
bool HistoryGetLE(QByteArrayView in, qsizetype& pos, int bytes, quint32& value)
{
    if (pos < 0 || in.size() - pos < bytes)
        return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= quint32(quint8(in[pos + i])) << (8 * i);
    pos += bytes;
    return true;
}

} // namespace

void ArchiveWriteString(QByteArray& out, const QString& text)
{
    // The wide-string marker, then the length in the shortest form that holds it.
    out.append("\xFF\xFE\xFF", 3);
    const auto length = quint32(text.size());
    // Lengths of 10, 300 and 70000 units become 0A, FF 2C 01 and FF FF FF 70 11 01 00. The limits
    // are strict because 0xFF and 0xFFFF announce a longer form, and 0xFFFE after FF would give
    // the same bytes as the marker.
    if (length < 0xFF) {
        HistoryPutLE(out, length, 1);
    } else if (length < 0xFFFE) {
        out.append('\xFF');
        HistoryPutLE(out, length, 2);
    } else {
        out.append("\xFF\xFF\xFF", 3);
        HistoryPutLE(out, length, 4);
    }
    for (const QChar c : text)
        HistoryPutLE(out, c.unicode(), 2);
}

bool ArchiveReadString(QByteArrayView in, qsizetype& pos, QString& text)
{
    // Reading advances a local position; pos and text are set only at the end, so a failed read
    // leaves both untouched.
    qsizetype at = pos;
    quint32 value = 0;
    if (!HistoryGetLE(in, at, 1, value) || value != 0xFF || !HistoryGetLE(in, at, 2, value) || value != 0xFFFE)
        return false;
    quint32 length = 0;
    if (!HistoryGetLE(in, at, 1, length))
        return false;
    if (length == 0xFF) {
        if (!HistoryGetLE(in, at, 2, length))
            return false;
        if (length == 0xFFFF && !HistoryGetLE(in, at, 4, length))
            return false;
    }
    // A length past the end is a broken archive (checked before anything is allocated).
    if (quint64(length) * 2 > quint64(in.size() - at))
        return false;
    QString read(qsizetype(length), Qt::Uninitialized);
    for (quint32 i = 0; i < length; ++i) {
        // The result needs no check, since the length test above has ensured that all units are
        // there.
        HistoryGetLE(in, at, 2, value);
        read[qsizetype(i)] = QChar(char16_t(value));
    }
    text = read;
    pos = at;
    return true;
}

CHistoryCombo::CHistoryCombo(bool allowSortStyle, QWidget* parent)
    : QComboBox(parent), m_bAllowSortStyle(allowSortStyle)
{
    setEditable(true);
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
    lineEdit()->installEventFilter(this);
    // textEdited comes only from the user's editing, not from setText, so the completion does not
    // trigger itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, &CHistoryCombo::OnEditUpdate);
}

void CHistoryCombo::SetMaxHistoryItems(int n)
{
    // A negative maximum counts as 0, which empties the list here.
    m_nMaxHistoryItems = std::max(0, n);
    while (count() > m_nMaxHistoryItems)
        removeItem(count() - 1);
}

int CHistoryCombo::FindStringExact(const QString& text, int from) const
{
    for (int i = std::max(0, from); i < count(); ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CHistoryCombo::AddString(const QString& text)
{
    const QString item = text.trimmed();
    // An empty item would end the history when it is read back.
    if (item.isEmpty())
        return -1;
    // The new item goes in first and the search starts behind it: adding "a" to "b", "A" gives
    // "a", "b", "A", and the match at index 2 is removed. The user's latest spelling therefore
    // wins.
    insertItem(0, item);
    if (const int older = FindStringExact(item, 1); older > 0)
        removeItem(older);
    // The second condition keeps the text just added even when the maximum is 0.
    while (count() > m_nMaxHistoryItems && count() > 1)
        removeItem(count() - 1);
    setCurrentIndex(0);
    return 0;
}

void CHistoryCombo::AppendItem(const QString& text)
{
    if (!m_bAllowSortStyle) {
        addItem(text);
        return;
    }
    int at = 0;
    // Equal items are passed over, so a new one lands behind those already there.
    while (at < count() && itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
        ++at;
    insertItem(at, text);
}

QString CHistoryCombo::CurrentKey() const
{
    if (!m_strCurrentKey.isEmpty())
        return m_strCurrentKey;
    return m_strKeyPrefix.isEmpty() ? QStringLiteral("Last") : m_strKeyPrefix;
}

void CHistoryCombo::RestoreCurrentText(const QString& text)
{
    const int at = text.isEmpty() ? -1 : FindStringExact(text);
    // Only an item spelt exactly the same is selected; another spelling stays as typed.
    if (at >= 0 && itemText(at) == text)
        setCurrentIndex(at);
    else
        setEditText(text);
}

QString CHistoryCombo::LoadHistory(const QString& section, const QString& keyPrefix, bool saveRestoreLast,
                                   const QString& currentKey)
{
    // An empty prefix that is not null is accepted: the item keys are then "0", "1" and so on.
    if (section.isEmpty() || keyPrefix.isNull())
        return {};
    clear();
    // The section and keys are stored before the profile is looked up, so a later SaveHistory can
    // use them even if no profile was available now.
    m_strSection = section;
    m_strKeyPrefix = keyPrefix;
    m_bSaveRestoreLast = saveRestoreLast;
    m_strCurrentKey = currentKey.isNull() ? QString() : currentKey;
    platform::CProfileStore* profile = HistoryProfile();
    if (!profile)
        return {};
    QString last;
    for (int i = 0; i < m_nMaxHistoryItems; ++i) {
        const QString value = profile->GetProfileString(section, keyPrefix + QString::number(i));
        if (value.isEmpty())
            break;
        AppendItem(value);
        last = value;
    }
    if (m_bSaveRestoreLast) {
        // The stored current text replaces the last item as the result, even when it is empty.
        last = profile->GetProfileString(section, CurrentKey());
        RestoreCurrentText(last);
    } else {
        // Adding to an empty box selects the first item and shows its text, so the edit field is
        // cleared again.
        setEditText(QString());
    }
    return last;
}

void CHistoryCombo::SaveHistory(bool addCurrent)
{
    if (m_strSection.isEmpty())
        return;
    if (addCurrent && !currentText().trimmed().isEmpty()) {
        const QString typed = currentText();
        AddString(typed);
    }
    platform::CProfileStore* profile = HistoryProfile();
    if (!profile)
        return;
    // Each write reaches the file: values that stand already are not written again.
    const auto write = [&](const QString& key, const QString& value) {
        // The test for existence lets an empty current text be written when its key does not exist
        // yet.
        if (!profile->HasValue(m_strSection, key) || profile->GetProfileString(m_strSection, key) != value)
            profile->WriteProfileString(m_strSection, key, value);
    };
    // The one item that AddString keeps under a maximum of 0 is still written.
    const int written = std::min(count(), m_nMaxHistoryItems + 1);
    for (int i = 0; i < written; ++i)
        write(m_strKeyPrefix + QString::number(i), itemText(i));
    // Items of a longer history written before go, up to the first key that is missing.
    QStringList stale;
    // With ten items stored earlier and three now, keys 3 to 9 are collected and removed in one
    // call. The search begins right after the items just written, so none of those is touched.
    for (int i = written; i < kHistoryStaleKeyLimit; ++i) {
        const QString key = m_strKeyPrefix + QString::number(i);
        if (profile->GetProfileString(m_strSection, key).isEmpty())
            break;
        stale << key;
    }
    if (!stale.isEmpty())
        profile->RemoveValues(m_strSection, stale);
    // This follows AddString, so a text added above is stored in its trimmed form.
    if (m_bSaveRestoreLast)
        write(CurrentKey(), currentText());
}

QByteArray CHistoryCombo::Store()
{
    if (!currentText().trimmed().isEmpty())
        AddString(currentText());
    QByteArray out;
    // The count field has 16 bits, so at most 65535 items are stored.
    const int n = std::min(count(), 0xFFFF);
    HistoryPutLE(out, quint32(n), 2);
    for (int i = 0; i < n; ++i)
        ArchiveWriteString(out, itemText(i));
    ArchiveWriteString(out, currentText());
    return out;
}

bool CHistoryCombo::Load(QByteArrayView archive)
{
    // Everything is read first: a broken archive changes nothing.
    qsizetype pos = 0;
    quint32 n = 0;
    if (!HistoryGetLE(archive, pos, 2, n))
        return false;
    QStringList items;
    for (quint32 i = 0; i < n; ++i) {
        QString item;
        if (!ArchiveReadString(archive, pos, item))
            return false;
        items << item;
    }
    QString current;
    if (!ArchiveReadString(archive, pos, current))
        return false;
    // From here on nothing can fail, so the old items may go.
    clear();
    for (const QString& item : std::as_const(items))
        AppendItem(item);
    RestoreCurrentText(current);
    return true;
}

bool CHistoryCombo::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the edit field handles it, so the flag is ready when
    // OnEditUpdate runs for that key. After Delete or Backspace, completing would put back what
    // the user has just removed.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress && m_bAllowAutoComplete) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        m_bDoAutoComplete = key != Qt::Key_Delete && key != Qt::Key_Backspace;
    }
    return QComboBox::eventFilter(watched, event);
}

void CHistoryCombo::OnEditUpdate(const QString& text)
{
    if (!m_bAllowAutoComplete || !m_bDoAutoComplete)
        return;
    QLineEdit* edit = lineEdit();
    const qsizetype n = text.size();
    // The positions are taken now because setText below drops the selection and moves the caret to
    // the end. Without a selection both are the caret position.
    const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int selEnd = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
    if (n == 0)
        return;
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return; // the typed text and its selection stay
    const QString item = itemText(found);
    {
        // The edit field's own signals are held back while its text is replaced, so its listeners
        // are not told of a change the user did not type.
        const QSignalBlocker block(edit);
        setCurrentIndex(found);
        edit->setText(item);
    }
    // With "ab" typed and "Abcdef" found, the caret stands at 2, which is not below n, so "cdef"
    // gets selected and the next key overwrites it. The item differs from the typed part only in
    // case, so positions inside that part stay valid.
    if (selEnd < n) {
        // The caret was inside the text: the selection (or caret) is kept.
        if (selEnd > selStart)
            edit->setSelection(selStart, selEnd - selStart);
        else
            edit->setCursorPosition(selStart);
    } else
        edit->setSelection(int(n), int(item.size() - n));
}

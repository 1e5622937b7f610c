/*
 * Turns comma-separated item strings into typed settings and carries their values to and from the
 * in-memory ini. Each item parses its string, takes the default, reads its key and, for numbers,
 * applies the range; on destruction it writes itself back. TOptionsItemList owns the items in
 * string order, and its typed accessors address them by that index. Values and defaults sit behind
 * a mutex in each item, while the ini pointer is borrowed and has to outlive the items. Nothing
 * here touches the settings file itself.
 */
#include "settings/options_item.h"

#include <exception>
#include <stdexcept>

#include "common/globals.h"
#include "common/log.h"
#include "settings/ini_file.h"
#include "settings/options_error_log.h"

namespace tavrio {

namespace {

const QString kAppDirMark = QStringLiteral("$(AppDir)");

QString ErrorText(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

std::runtime_error NotAnInteger(const QString &text)
{
    return std::runtime_error(
        (u'\'' + text + QStringLiteral("' is not a valid integer value")).toStdString());
}

void CheckIndex(int index, int count)
{
    // Item() does not catch this exception, so a wrong index reaches the caller of a typed
    // accessor.
    if (index < 0 || index >= count) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
}

} // namespace

// Replaces each occurrence of the mark, in upper or lower case. Outside Windows, with AppFolder
// "/opt/t", "$(AppDir)\VolCam" becomes "/opt/t/VolCam".
QString ExpandAppDir(const QString &path)
{
    QString result = path;
    result.replace(kAppDirMark, AppFolder, Qt::CaseInsensitive);
#ifndef Q_OS_WIN
    // The catalogue's folder defaults are written the Windows way ("$(AppDir)\VolCam").
    result.replace(u'\\', u'/');
#endif
    return result;
}

QString CollapseAppDir(const QString &path)
{
    // An empty search text matches at each position without moving forward, and the loop below
    // would not end.
    if (AppFolder.isEmpty())
        return path;
    // Only whole components: with AppFolder "/opt/t" the path "/opt/tools" stays, or it
    // would point elsewhere once the program moves.
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = path.indexOf(AppFolder, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype after = at + AppFolder.size();
        // With AppFolder "/opt/t" the match ends at 6. In "/opt/t/a" the character there is "/",
        // giving "$(AppDir)/a"; in "/opt/tools" it is "o", so the text is copied unchanged, in its
        // own letter case.
        const bool whole = after == path.size() || path[after] == u'/' || path[after] == u'\\';
        result += path.mid(from, at - from);
        result += whole ? kAppDirMark : path.mid(at, AppFolder.size());
        from = after;
    }
    result += path.mid(from);
    return result;
}

TOptionsItem::TOptionsItem(const QString &itemString, TIniFile *ini)
    : m_ini(ini)
{
    try {
        // The fields are section, key, type, default, caption, hint and extra data. A plain comma
        // inside a field changes the count and the whole string is ignored, hence the escapes: a
        // written "\n" stands for a comma in the last field and a written "\t" for one in a text
        // default.
        const QStringList fields = itemString.split(u',');
        if (fields.size() == 7) {
            m_section = fields[0];
            m_keyName = fields[1];
            // Set before SetDefaultValue, which parses by type. An unknown type name is treated as
            // text.
            m_itemType = ItemTypeFromName(fields[2]).value_or(itString);
            SetDefaultValue(fields[3]);
            m_captionStr = fields[4];
            m_hint = fields[5];
            m_arrayStr = fields[6];
            m_arrayStr.replace(QStringLiteral("\\n"), QStringLiteral(","));
        }
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.Create"), ErrorText(error));
    }

    ReadIni();

    if (m_itemType != itInteger && m_itemType != itSingle)
        return;
    try {
        const QStringList parts = m_arrayStr.split(u',');
        if (m_arrayStr.isEmpty() || parts.size() < 2)
            return;
        // The order is minimum, maximum, step, digits, the last two optional. "0\n100\n5\n0" gives
        // 0 to 100 with step 5 and no decimals; "1\n10" gives step 0 and 4 digits.
        const auto min = ParseIniSingle(parts[0]);
        const auto max = ParseIniSingle(parts[1]);
        const auto step = parts.size() > 2 ? ParseIniSingle(parts[2]) : std::optional<float>(0.0f);
        const auto digits = parts.size() > 3 ? ParseIniInteger(parts[3]) : std::optional<qint32>(4);
        if (!min || !max || !step || !digits)
            throw std::runtime_error("invalid range '" + m_arrayStr.toStdString() + '\'');
        m_min = *min;
        m_max = *max;
        m_step = *step;
        m_digits = *digits;
        m_hasRange = true;
        std::lock_guard lock(m_valueMutex);
        // A value outside the range falls back to the default and is not clamped: with 0 to 100
        // and default 50, 250 in the ini becomes 50. The members are used directly because
        // SetValue and DefaultValue lock the same mutex.
        if (!ValueInRange(m_value))
            m_value = m_defaultValue;
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.Create"), ErrorText(error));
    }
}

// Writes into the in-memory ini only, so the ini must still exist here; saving the file is up to
// the ini's owner.
TOptionsItem::~TOptionsItem()
{
    try {
        WriteIni();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.Destroy"), ErrorText(error));
    }
}

// Both limits are allowed. Takes no lock, as the constructor calls it while holding m_valueMutex.
// Single values and limits are both floats widened to double, so a value equal to a limit, such as
// 0.1, passes.
bool TOptionsItem::ValueInRange(const TOptionValue &value) const
{
    const double number = ValueToDouble(value);
    return number >= static_cast<double>(m_min) && number <= static_cast<double>(m_max);
}

// A text that does not fit the type is logged and leaves the default empty, which converts to 0,
// false or the empty text. Parsing is done before the lock is taken.
void TOptionsItem::SetDefaultValue(const QString &text)
{
    TOptionValue parsed;
    try {
        switch (m_itemType) {
        case itFolder:
        case itFile:
            parsed = ExpandAppDir(text);
            break;
        case itInteger:
        case itStrList:
        case itColor: {
            const auto integer = ParseIniInteger(text);
            if (!integer)
                throw NotAnInteger(text);
            parsed = *integer;
            break;
        }
        case itSingle: {
            const auto number = ParseIniSingle(text);
            if (!number) {
                throw std::runtime_error(
                    (u'\'' + text + QStringLiteral("' is not a valid floating point value"))
                        .toStdString());
            }
            parsed = static_cast<double>(*number);
            break;
        }
        case itBoolean: {
            const auto flag = ParseIniBooleanText(text);
            if (!flag) {
                throw std::runtime_error(
                    (u'\'' + text + QStringLiteral("' is not a valid boolean value"))
                        .toStdString());
            }
            parsed = *flag;
            break;
        }
        case itHeader:
            break;
        case itString:
        case itPassword: {
            QString value = text;
            value.replace(QStringLiteral("\\t"), QStringLiteral(","));
            parsed = value;
            break;
        }
        }
    } catch (const std::exception &error) {
        parsed = std::monostate();
        WriteOptionsError(QStringLiteral("TOptionsItem.SetDefaultValue"), ErrorText(error));
    }
    std::lock_guard lock(m_valueMutex);
    m_defaultValue = parsed;
}

void TOptionsItem::ReadIni()
{
    // An item whose string did not split into seven fields has no real key: it reads as
    // empty and stores nothing.
    if (!m_ini || m_itemType == itHeader || m_keyName.isEmpty())
        return;
    const TOptionValue fallback = DefaultValue();
    TOptionValue read = fallback;
    try {
        switch (m_itemType) {
        case itFolder:
        case itFile:
            read = ExpandAppDir(m_ini->ReadString(m_section, m_keyName, ValueToString(fallback)));
            break;
        case itInteger:
        case itStrList:
        case itBoolean:
            // A text that is no integer keeps the default without a log entry. For Booleans a
            // number other than 0 is true, while the word "True" does not parse here, unlike in a
            // default text.
            if (const auto integer
                = ParseIniInteger(m_ini->ReadString(m_section, m_keyName, QString()))) {
                if (m_itemType == itBoolean)
                    read = *integer != 0;
                else
                    read = *integer;
            }
            break;
        case itSingle:
            if (const auto number
                = ParseIniSingle(m_ini->ReadString(m_section, m_keyName, QString())))
                read = static_cast<double>(*number);
            break;
        case itColor: {
            // The default goes in as decimal text, so a missing key parses like a stored one;
            // $FF303030 is passed as -13619152.
            const QString text = m_ini->ReadString(
                m_section, m_keyName, QString::number(ValueToInteger(fallback)));
            const auto integer = ParseIniInteger(text);
            if (integer) {
                read = *integer;
            } else {
                // Reads as 0 until the user picks a colour again.
                read = std::monostate();
                WriteOptionsError(QStringLiteral("TOptionsItem.ReadIni"),
                    (u'\'' + text + QStringLiteral("' is not a valid integer value")));
            }
            break;
        }
        case itString:
        case itPassword:
            read = m_ini->ReadString(m_section, m_keyName, ValueToString(fallback));
            break;
        case itHeader:
            break;
        }
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.ReadIni"), ErrorText(error));
    }
    SetValue(read);
}

void TOptionsItem::WriteIni() const
{
    if (!m_ini || m_itemType == itHeader || m_keyName.isEmpty())
        return;
    try {
        const TOptionValue value = Value();
        QString text;
        switch (m_itemType) {
        case itFolder:
        case itFile:
            // Undoes the expansion done when reading, so the ini keeps the mark and the program
            // folder can move.
            text = CollapseAppDir(ValueToString(value));
            break;
        case itInteger:
        case itStrList:
            text = QString::number(ValueToInteger(value));
            break;
        case itSingle:
            // Uses a decimal point in any locale, as ParseIniSingle expects. The digits are kept
            // within 0 to 16: 1.5 with 2 digits is written as 1.50.
            text = QString::number(ValueToDouble(value), 'f', qBound(0, m_digits, 16));
            break;
        case itBoolean:
            text = ValueToBoolean(value) ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case itColor:
            // The cast to unsigned keeps the bits, and padding gives eight digits: -13619152
            // becomes $FF303030 and 255 becomes $000000FF. ParseIniInteger turns both back into
            // the same value.
            text = u'$'
                + QStringLiteral("%1")
                      .arg(static_cast<quint32>(ValueToInteger(value)), 8, 16, QChar(u'0'))
                      .toUpper();
            break;
        case itString:
        case itPassword:
            text = ValueToString(value);
            break;
        case itHeader:
            return;
        }
        m_ini->WriteString(m_section, m_keyName, text);
    } catch (const std::exception &error) {
        // Names the section and key but not the value, which may be a password.
        WriteOptionsError(
            QStringLiteral("TOptionsItem.WriteIni(") + m_section + u'/' + m_keyName + u')',
            ErrorText(error));
    }
}

QStringList TOptionsItem::Choices() const
{
    // Splitting an empty text would give a list with one empty entry, not an empty list.
    if (m_itemType != itStrList || m_arrayStr.isEmpty())
        return {};
    return m_arrayStr.split(u',');
}

TOptionValue TOptionsItem::Value() const
{
    std::lock_guard lock(m_valueMutex);
    return m_value;
}

// Checks neither range nor kind and does not call the change handler; that takes a separate
// NotifyChange.
void TOptionsItem::SetValue(const TOptionValue &value)
{
    std::lock_guard lock(m_valueMutex);
    m_value = value;
}

TOptionValue TOptionsItem::DefaultValue() const
{
    std::lock_guard lock(m_valueMutex);
    return m_defaultValue;
}

void TOptionsItem::SetOnChange(std::function<void(TOptionsItem &)> onChange)
{
    m_onChange = std::move(onChange);
}

// An exception from the handler is logged and stops here, so it does not reach whoever reported
// the change.
void TOptionsItem::NotifyChange()
{
    try {
        if (m_onChange)
            m_onChange(*this);
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItem.OnChange"), ErrorText(error));
    }
}

// ---------------------------------------------------------------------------------------

TOptionsItemList::TOptionsItemList(TIniFile *ini, QString optionsClassName)
    : m_ini(ini)
    , m_optionsClassName(std::move(optionsClassName))
{
}

TOptionsItemList::~TOptionsItemList()
{
    try {
        ClearOptionsItems();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItemList.Destroy"), ErrorText(error));
    }
}

void TOptionsItemList::ClearOptionsItems()
{
    try {
        // In order, so the ini keeps the catalogue's key order for keys it did not have.
        for (auto &item : m_itemList)
            item.reset();
        m_itemList.clear();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItemList.ClearOptionsItems"), ErrorText(error));
    }
}

void TOptionsItemList::AddItems(const char *className, std::span<const char *const> itemStrings)
{
    QStringList strings;
    strings.reserve(static_cast<qsizetype>(itemStrings.size()));
    for (const char *itemString : itemStrings)
        strings.append(QString::fromUtf8(itemString));
    AddItems(className, strings);
}

void TOptionsItemList::AddItems(const char *className, const QStringList &itemStrings)
{
    try {
        // The position in the list is the index the typed accessors use. A malformed string still
        // yields an item, since the constructor catches parsing errors itself, so the indexes
        // after it do not shift.
        for (const QString &itemString : itemStrings)
            m_itemList.push_back(std::make_unique<TOptionsItem>(itemString, m_ini));
    } catch (const std::exception &error) {
        AddErrorLog(QString::fromUtf8(className) + QStringLiteral(".Create"), ErrorText(error));
    }
}

QString TOptionsItemList::SectionName() const
{
    // The first item stands for the whole list, so its string decides the name.
    return m_itemList.empty() ? QString() : m_itemList.front()->Section();
}

TOptionsItem &TOptionsItemList::Item(int index)
{
    CheckIndex(index, Count());
    return *m_itemList[static_cast<std::size_t>(index)];
}

const TOptionsItem &TOptionsItemList::Item(int index) const
{
    CheckIndex(index, Count());
    return *m_itemList[static_cast<std::size_t>(index)];
}

void TOptionsItemList::Reset()
{
    try {
        // Changes the values only: the ini keeps the old texts until WriteIni, and no change
        // handler is called.
        for (auto &item : m_itemList)
            item->SetValue(item->DefaultValue());
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItemList.Reset"), ErrorText(error));
    }
}

void TOptionsItemList::WriteIni()
{
    try {
        for (const auto &item : m_itemList)
            item->WriteIni();
    } catch (const std::exception &error) {
        WriteOptionsError(QStringLiteral("TOptionsItemList.WriteIni"), ErrorText(error));
    }
}

void TOptionsItemList::SetOnChange(const std::function<void(TOptionsItem &)> &onChange)
{
    for (auto &item : m_itemList)
        item->SetOnChange(onChange);
}

QString TOptionsItemList::GetStringValue(int index) const
{
    // Works for each kind, because the conversion follows the stored value and not the item type.
    return ValueToString(Item(index).Value());
}

qint32 TOptionsItemList::GetIntegerValue(int index) const
{
    return ValueToInteger(Item(index).Value());
}

float TOptionsItemList::GetSingleValue(int index) const
{
    // The double was widened from a float, so narrowing returns the same number.
    return static_cast<float>(ValueToDouble(Item(index).Value()));
}

bool TOptionsItemList::GetBooleanValue(int index) const
{
    return ValueToBoolean(Item(index).Value());
}

quint32 TOptionsItemList::GetColorValue(int index) const
{
    // Colours are stored signed; the cast brings the bits back, for example -13619152 as
    // 0xFF303030.
    return static_cast<quint32>(ValueToInteger(Item(index).Value()));
}

void TOptionsItemList::SetStringValue(int index, const QString &value)
{
    // Replaces the stored kind as well, whatever the item's type; WriteIni converts by the item's
    // type when it writes.
    Item(index).SetValue(value);
}

void TOptionsItemList::SetIntegerValue(int index, qint32 value)
{
    Item(index).SetValue(value);
}

void TOptionsItemList::SetSingleValue(int index, float value)
{
    Item(index).SetValue(static_cast<double>(value));
}

void TOptionsItemList::SetBooleanValue(int index, bool value)
{
    Item(index).SetValue(value);
}

void TOptionsItemList::SetColorValue(int index, quint32 value)
{
    // The reverse of GetColorValue: 0xFF303030 is stored as -13619152.
    Item(index).SetValue(static_cast<qint32>(value));
}

QString TOptionsItemList::GetStringDefault(int index) const
{
    return ValueToString(Item(index).DefaultValue());
}

qint32 TOptionsItemList::GetIntegerDefault(int index) const
{
    // Gives 0 if the default text could not be parsed.
    return ValueToInteger(Item(index).DefaultValue());
}

float TOptionsItemList::GetSingleDefault(int index) const
{
    return static_cast<float>(ValueToDouble(Item(index).DefaultValue()));
}

bool TOptionsItemList::GetBooleanDefault(int index) const
{
    return ValueToBoolean(Item(index).DefaultValue());
}

quint32 TOptionsItemList::GetColorDefault(int index) const
{
    return static_cast<quint32>(ValueToInteger(Item(index).DefaultValue()));
}

} // namespace tavrio

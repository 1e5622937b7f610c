#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "settings/option_value.h"

namespace tavrio {

class TIniFile;

// One setting, built from its item string
//   Section,KeyName,ItemType,Default,Caption,Hint,ArrayStr
// (exactly seven comma-separated fields, nothing trimmed; "\n" separates sub-values,
// "\t" stands for a comma in text defaults). It knows how to read and write itself in the
// shared in-memory ini, and carries everything a generated editor row needs: type,
// caption, hint, range or choices, value and default.
//
// Threads: built, written and edited on the UI thread. Value() and DefaultValue() may be
// called from any thread; each value is read and replaced as a whole under the item's lock.
class TOptionsItem final {
public:
    // `ini` may be null (an item that is not stored); it must outlive the item.
    TOptionsItem(const QString &itemString, TIniFile *ini);
    // Writes the value into the ini once more, as the last word of the setting.
    ~TOptionsItem();
    TOptionsItem(const TOptionsItem &) = delete;
    TOptionsItem &operator=(const TOptionsItem &) = delete;

    void SetDefaultValue(const QString &text);
    void ReadIni();
    // Into the in-memory ini only; the file is written by its owner.
    void WriteIni() const;

    TItemType ItemType() const { return m_itemType; }
    const QString &Section() const { return m_section; }
    const QString &KeyName() const { return m_keyName; }
    const QString &Caption() const { return m_captionStr; }
    const QString &HintText() const { return m_hint; }
    // The sub-values, comma-separated.
    const QString &ArrayStr() const { return m_arrayStr; }
    // The choices of a choice list, in order; empty for other types.
    QStringList Choices() const;
    float Min() const { return m_min; }
    float Max() const { return m_max; }
    float Step() const { return m_step; }
    int Digits() const { return m_digits; }
    // Numbers with at least two sub-values have a range; a value outside it loads as the
    // default.
    bool HasRange() const { return m_hasRange; }
    // A secret is never written to a log or an error text and its editor control masks
    // it. Password items are secret; the catalogue marks others.
    bool IsSecret() const { return m_secret || m_itemType == itPassword; }
    void SetSecret(bool secret) { m_secret = secret; }

    TOptionValue Value() const;
    void SetValue(const TOptionValue &value);
    TOptionValue DefaultValue() const;

    // Called by an editor control when the user changes it.
    void SetOnChange(std::function<void(TOptionsItem &)> onChange);
    void NotifyChange();

private:
    bool ValueInRange(const TOptionValue &value) const;

    TItemType m_itemType = itString;
    mutable std::mutex m_valueMutex;
    TOptionValue m_value;
    TOptionValue m_defaultValue;
    std::function<void(TOptionsItem &)> m_onChange;
    float m_min = 0.0f;
    float m_max = 0.0f;
    float m_step = 0.0f;
    int m_digits = 4;
    bool m_hasRange = false;
    bool m_secret = false;
    TIniFile *m_ini = nullptr;
    QString m_section;
    QString m_keyName;
    QString m_captionStr;
    QString m_hint;
    QString m_arrayStr;
};

// One settings section: its items in table order. An item's position is its index, headers
// included; the section classes build their named properties on the typed accessors.
// Accessors throw std::out_of_range for an index outside the list.
class TOptionsItemList {
public:
    // `optionsClassName` is the section's caption in the settings menu, empty for a
    // section without a page.
    TOptionsItemList(TIniFile *ini, QString optionsClassName);
    virtual ~TOptionsItemList();
    TOptionsItemList(const TOptionsItemList &) = delete;
    TOptionsItemList &operator=(const TOptionsItemList &) = delete;

    const QString &OptionsClassName() const { return m_optionsClassName; }
    // The ini section of the first item.
    QString SectionName() const;
    int Count() const { return static_cast<int>(m_itemList.size()); }
    TOptionsItem &Item(int index);
    const TOptionsItem &Item(int index) const;

    // Values to defaults; the ini is not touched.
    void Reset();
    void WriteIni();
    // Hands the change event to every item.
    void SetOnChange(const std::function<void(TOptionsItem &)> &onChange);

    QString GetStringValue(int index) const;
    qint32 GetIntegerValue(int index) const;
    float GetSingleValue(int index) const;
    bool GetBooleanValue(int index) const;
    quint32 GetColorValue(int index) const;
    void SetStringValue(int index, const QString &value);
    void SetIntegerValue(int index, qint32 value);
    void SetSingleValue(int index, float value);
    void SetBooleanValue(int index, bool value);
    void SetColorValue(int index, quint32 value);
    QString GetStringDefault(int index) const;
    qint32 GetIntegerDefault(int index) const;
    float GetSingleDefault(int index) const;
    bool GetBooleanDefault(int index) const;
    quint32 GetColorDefault(int index) const;

protected:
    // Builds the items of `itemStrings` (UTF-8) in order. A failure is written to the main
    // log as `className` + ".Create"; the items built so far stay.
    void AddItems(const char *className, std::span<const char *const> itemStrings);
    void AddItems(const char *className, const QStringList &itemStrings);
    TIniFile *Ini() const { return m_ini; }

private:
    void ClearOptionsItems();

    TIniFile *m_ini = nullptr;
    std::vector<std::unique_ptr<TOptionsItem>> m_itemList;
    QString m_optionsClassName;
};

// "$(AppDir)" (any case) replaced by AppFolder; on systems with "/" paths the Windows
// separators of such a path become "/".
QString ExpandAppDir(const QString &path);
// AppFolder (any case), where it is a whole path component, replaced by "$(AppDir)".
QString CollapseAppDir(const QString &path);

} // namespace tavrio

/*
 * Keeps the program's settings in one in-memory ini, with section objects built over it, and moves
 * them between memory and file. Construction loads the file, takes a snapshot and then creates the
 * sections. Saving goes the other way: sections write into the ini, and the ini is merged into a
 * fresh reading of the file, with the snapshot telling what the program itself changed. ClearAll
 * and CleanAll replace the whole file instead. Exceptions and failed saves end in the error log.
 */
#include "settings/options.h"

#include <exception>

#include "common/globals.h"
#include "common/log.h"

namespace tavrio {

TOptions *Options = nullptr;

namespace {

QString ErrorText(const std::exception &error)
{
    return QString::fromLocal8Bit(error.what());
}

} // namespace

QString TOptions::DefaultIniFilePath()
{
    return AppFolder + QStringLiteral("/Tavrio.ini");
}

TOptions::TOptions()
    : TOptions(DefaultIniFilePath())
{
}

template <typename Section> Section *TOptions::Create(std::unique_ptr<Section> &slot)
{
    slot = std::make_unique<Section>(m_ini.get());
    // The list only borrows the section; the slot owns it. The order of the Create calls becomes
    // the order of ClassList().
    m_classList.push_back(slot.get());
    return slot.get();
}

TOptions::TOptions(QString iniFilePath)
    : m_iniFilePath(std::move(iniFilePath))
    , m_ini(std::make_unique<TIniFile>())
    , m_savedIni(std::make_unique<TIniFile>())
{
    try {
        const TIniFile::LoadResult loaded = m_ini->LoadFromFile(m_iniFilePath);
        if (!loaded.error.isEmpty()) {
            AddErrorLog(QStringLiteral("TOptions.Create"),
                QStringLiteral("Tavrio.ini could not be read, defaults used: ") + loaded.error);
        }
        if (loaded.damagedLines > 0) {
            AddErrorLog(QStringLiteral("TOptions.Create"),
                QStringLiteral("Tavrio.ini: %1 damaged line(s) skipped").arg(loaded.damagedLines));
        }
        // Taken before any section exists, so whatever the items write into the ini later counts
        // as a change by the program.
        m_savedIni->CopyFrom(*m_ini);
        Create(m_nonUI);
        Create(m_location);
        Create(m_notification);
        Create(m_kyoshinBasic);
        Create(m_eew);
        Create(m_jmaEqInfo);
        Create(m_volCam);
        Create(m_netAccess);
        Create(m_yahoo);
        Create(m_infoPanel);
        Create(m_japanMap);
        Create(m_labelOnMap);
        Create(m_labelOnShindoMap);
        Create(m_labelOnWorldMap);
    } catch (const std::exception &error) {
        AddErrorLog(QStringLiteral("TOptions.Create"), ErrorText(error));
    }
}

TOptions::~TOptions()
{
    try {
        // In menu order, so a fresh file lists the sections that way.
        m_classList.clear();
        // Destroying a section makes its items write themselves into m_ini, so the ini has to
        // outlive them and SaveIni can only come afterwards.
        m_nonUI.reset();
        m_location.reset();
        m_notification.reset();
        m_kyoshinBasic.reset();
        m_eew.reset();
        m_jmaEqInfo.reset();
        m_volCam.reset();
        m_netAccess.reset();
        m_yahoo.reset();
        m_infoPanel.reset();
        m_japanMap.reset();
        m_labelOnMap.reset();
        m_labelOnShindoMap.reset();
        m_labelOnWorldMap.reset();
    } catch (const std::exception &error) {
        AddErrorLog(QStringLiteral("TOptions.Destroy(ClassList)"), ErrorText(error));
    }
    SaveIni(QStringLiteral("TOptions.Destroy(FIni)"));
}

bool TOptions::SaveIni(const QString &location)
{
    try {
        // The file may have been edited while the program ran: read it again and write
        // back only what changed here, so a hand edit is not silently undone.
        TIniFile onDisk;
        const TIniFile::LoadResult loaded = onDisk.LoadFromFile(m_iniFilePath);
        // Without a readable file there is nothing to merge into.
        if (!loaded.fileFound || !loaded.error.isEmpty())
            return SaveWhole(location);
        if (m_ini->SameContent(*m_savedIni))
            return true;
        onDisk.TakeChangesFrom(*m_ini, *m_savedIni);
        return Saved(location, onDisk.SaveToFile(m_iniFilePath));
    } catch (const std::exception &error) {
        AddErrorLog(location, ErrorText(error));
    }
    return false;
}

bool TOptions::SaveWhole(const QString &location)
{
    try {
        return Saved(location, m_ini->SaveToFile(m_iniFilePath));
    } catch (const std::exception &error) {
        AddErrorLog(location, ErrorText(error));
    }
    return false;
}

bool TOptions::Saved(const QString &location, const QString &error)
{
    if (!error.isEmpty()) {
        AddErrorLog(location, m_iniFilePath + QStringLiteral(": ") + error);
        return false;
    }
    // Reached only after a successful write, so changes from a failed save still count as unsaved
    // next time. The copy is of m_ini, not of the merged file: if memory holds 5 and the user
    // edits the file to 7, memory and snapshot both stay 5 and later merges leave the 7 alone.
    m_savedIni->CopyFrom(*m_ini);
    return true;
}

void TOptions::WriteAll()
{
    try {
        for (TOptionsItemList *section : m_classList)
            section->WriteIni();
    } catch (const std::exception &error) {
        AddErrorLog(QStringLiteral("TOptions.WriteAll"), ErrorText(error));
    }
    SaveIni(QStringLiteral("TOptions.WriteAll"));
}

void TOptions::ClearAll()
{
    // The old file is replaced in one step rather than deleted first, so a failed save
    // cannot leave the user without any settings file.
    try {
        for (TOptionsItemList *section : m_classList)
            section->Reset();
    } catch (const std::exception &error) {
        AddErrorLog(QStringLiteral("TOptions.ClearAll"), ErrorText(error));
    }
    SaveWhole(QStringLiteral("TOptions.ClearAll"));
}

void TOptions::CleanAll()
{
    try {
        // Emptying the ini first drops keys without an item; SaveWhole then skips the merge, which
        // would bring them back from the file.
        m_ini->Clear();
        for (TOptionsItemList *section : m_classList)
            section->WriteIni();
    } catch (const std::exception &error) {
        AddErrorLog(QStringLiteral("TOptions.CeanAll"), ErrorText(error));
    }
    SaveWhole(QStringLiteral("TOptions.CeanAll"));
}

QString TOptions::IniValue(
    const QString &section, const QString &key, const QString &fallback) const
{
    // Reads the ini text, so a value changed through an item shows up only after that item's
    // WriteIni.
    return m_ini->ReadString(section, key, fallback);
}

QList<QPair<QString, QString>> TOptions::IniSection(const QString &section) const
{
    return m_ini->SectionValues(section);
}

} // namespace tavrio

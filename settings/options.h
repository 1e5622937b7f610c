#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QPair>
#include <QString>

#include "settings/ini_file.h"
#include "settings/options_sections.h"

namespace tavrio {

// The root of the settings: the one in-memory "Tavrio.ini" and every section, created in
// menu order. Loaded once at start-up; written when a settings page is applied, at close
// (WriteAll) and when destroyed. Sections, their items and the ini live as long as this
// object; values may be read from any thread (see TOptionsItem).
class TOptions final {
public:
    // Loads AppFolder + "/Tavrio.ini".
    TOptions();
    explicit TOptions(QString iniFilePath);
    // Every item writes itself into the ini, then the file is saved.
    ~TOptions();
    TOptions(const TOptions &) = delete;
    TOptions &operator=(const TOptions &) = delete;

    static QString DefaultIniFilePath();

    const QString &IniFilePath() const { return m_iniFilePath; }
    TIniFile &Ini() { return *m_ini; }

    // Every section in order, then the file.
    void WriteAll();
    // Defaults into the values; the file gets what the ini held (the defaults reach the
    // file at the next WriteAll).
    void ClearAll();
    // The file is rewritten with exactly the current values of all items; keys that no
    // item owns are dropped.
    void CleanAll();
    // The in-memory ini to the file (after a section's WriteIni). Only what changed in
    // memory since the last load or save is written: the file is read again first, and
    // whatever was edited in it by hand meanwhile (keys, sections) stays unless the
    // program changed the same key. Nothing is written when nothing changed and the file
    // exists. Returns false and logs when the file could not be written; the previous
    // file is then left whole.
    bool SaveIni(const QString &location = QStringLiteral("TOptions.SaveIni"));

    // Raw access to ini sections that no item owns, such as [Endpoints]. Any thread.
    QString IniValue(
        const QString &section, const QString &key, const QString &fallback = {}) const;
    QList<QPair<QString, QString>> IniSection(const QString &section) const;

    // Sections in menu order (NonUI first), for the editor and for WriteAll.
    const std::vector<TOptionsItemList *> &ClassList() const { return m_classList; }

    TOptionsNonUI &NonUI() { return *m_nonUI; }
    TOptionsLocation &Location() { return *m_location; }
    TOptionsNotification &Notification() { return *m_notification; }
    TOptionsKyoshinBasic &KyoshinBasic() { return *m_kyoshinBasic; }
    TOptionsEEW &EEW() { return *m_eew; }
    TOptionsJmaEqInfo &JmaEqInfo() { return *m_jmaEqInfo; }
    TOptionsVolCam &VolCam() { return *m_volCam; }
    TOptionsNetAccess &NetAccess() { return *m_netAccess; }
    TOptionsYahoo &Yahoo() { return *m_yahoo; }
    TOptionsInfoPanel &InfoPanel() { return *m_infoPanel; }
    TOptionsJapanMap &JapanMap() { return *m_japanMap; }
    TOptionsLabelOnMap &LabelOnMap() { return *m_labelOnMap; }
    TOptionsLabelOnShindoMap &LabelOnShindoMap() { return *m_labelOnShindoMap; }
    TOptionsLabelOnWorldMap &LabelOnWorldMap() { return *m_labelOnWorldMap; }

private:
    template <typename Section> Section *Create(std::unique_ptr<Section> &slot);
    // The in-memory ini as the whole file, whatever the file holds now.
    bool SaveWhole(const QString &location);
    bool Saved(const QString &location, const QString &error);

    QString m_iniFilePath;
    std::unique_ptr<TIniFile> m_ini;
    // The in-memory ini as it was last loaded from or saved to the file: what differs
    // from it is what the program changed. UI thread.
    std::unique_ptr<TIniFile> m_savedIni;
    std::unique_ptr<TOptionsNonUI> m_nonUI;
    std::unique_ptr<TOptionsLocation> m_location;
    std::unique_ptr<TOptionsNotification> m_notification;
    std::unique_ptr<TOptionsKyoshinBasic> m_kyoshinBasic;
    std::unique_ptr<TOptionsEEW> m_eew;
    std::unique_ptr<TOptionsJmaEqInfo> m_jmaEqInfo;
    std::unique_ptr<TOptionsVolCam> m_volCam;
    std::unique_ptr<TOptionsNetAccess> m_netAccess;
    std::unique_ptr<TOptionsYahoo> m_yahoo;
    std::unique_ptr<TOptionsInfoPanel> m_infoPanel;
    std::unique_ptr<TOptionsJapanMap> m_japanMap;
    std::unique_ptr<TOptionsLabelOnMap> m_labelOnMap;
    std::unique_ptr<TOptionsLabelOnShindoMap> m_labelOnShindoMap;
    std::unique_ptr<TOptionsLabelOnWorldMap> m_labelOnWorldMap;
    std::vector<TOptionsItemList *> m_classList;
};

// The program's settings, created by the main window (or a test) and owned by it.
extern TOptions *Options;

} // namespace tavrio

#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "common/globals.h"
#include "test_support.h"

namespace tavrio::test {

// A fresh program folder that is also the working folder, so "Tavrio.ini" and the settings
// error log of one test never meet another's.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_oldAppFolder = AppFolder;
        m_oldWorkingFolder = QDir::currentPath();
        AppFolder = m_folder.path();
        QDir::setCurrent(m_folder.path());
    }

    void TearDown() override
    {
        QDir::setCurrent(m_oldWorkingFolder);
        AppFolder = m_oldAppFolder;
    }

    QString Folder() const { return m_folder.path(); }
    QString IniPath() const { return m_folder.path() + QStringLiteral("/Tavrio.ini"); }
    QString ErrorLogPath() const { return m_folder.path() + QStringLiteral("/VolkastError.log"); }
    QString ErrorLog() const { return QString::fromUtf8(ReadFile(ErrorLogPath())); }
    QString MainErrorLog() const
    {
        return QString::fromUtf8(ReadFile(m_folder.path() + QStringLiteral("/TavrioError.log")));
    }
    // A file of ini text, written as a user's editor would (UTF-8, no byte-order mark).
    void WriteIni(const QString &text) const { WriteFile(IniPath(), text.toUtf8()); }

private:
    QTemporaryDir m_folder;
    QString m_oldAppFolder;
    QString m_oldWorkingFolder;
};

} // namespace tavrio::test

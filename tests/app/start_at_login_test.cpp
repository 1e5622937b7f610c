#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "common/autostart.h"
#include "common/globals.h"
#include "settings/options.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// The user's configuration folder in a temporary place for the test's length.
class TScopedConfigHome {
public:
    TScopedConfigHome()
        : m_saved(qgetenv("XDG_CONFIG_HOME"))
        , m_had(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    ~TScopedConfigHome()
    {
        if (m_had)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString Autostart() const { return m_dir.path() + QStringLiteral("/autostart"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_had;
};

} // namespace

// Applying the monitor section with "ログイン時に起動" on writes the autostart entry for this
// program; off removes it; an apply that changes nothing leaves the entry alone.
TEST(StartAtLogin, AppliedSettingWritesAndRemovesTheAutostartEntry)
{
    test::TScopedAppFolder folder;
    TScopedConfigHome config;
    ASSERT_EQ(AutostartFolder(), config.Autostart());
    TMainForm window;
    ASSERT_NE(Options, nullptr);

    window.SettingsApplied(QStringLiteral("KyoshinBasic"));
    EXPECT_FALSE(StartsAtLogin());

    Options->KyoshinBasic().SetStartAtLogin(true);
    window.SettingsApplied(QStringLiteral("KyoshinBasic"));
    ASSERT_TRUE(StartsAtLogin());
    const QByteArray entry
        = test::ReadFile(config.Autostart() + u'/' + DesktopEntryName());
    EXPECT_TRUE(entry.contains("Exec=")) << entry.constData();

    Options->KyoshinBasic().SetStartAtLogin(false);
    window.SettingsApplied(QStringLiteral("KyoshinBasic"));
    EXPECT_FALSE(StartsAtLogin());
}

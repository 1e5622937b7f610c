#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/main_window.h"
#include "app/realtime_map_widget.h"
#include "common/date_time.h"
#include "common/globals.h"
#include "feed_replay.h"
#include "local_servers.h"
#include "monitor/realtime_decoder.h"
#include "sitelist/make_site_list_page.h"
#include "test_support.h"

namespace tavrio {
namespace {

// Keeps the event loop running for a while, so the monitor sees further documents.
void RunFor(int ms)
{
    test::PumpUntil([] { return false; }, ms);
}

constexpr qint64 kNewId = 20260123000000;

QByteArray Document(TDateTime t)
{
    return QStringLiteral(R"({"realTimeData":{"dataTime":"%1","siteConfigId":"20260123000000",)"
                          R"("intensity":"abc"},"psWave":null,"hypoInfo":null,"estShindo":null})")
        .arg(FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss\"+09:00\"", t))
        .toUtf8();
}

int Count(const QString &text, const QString &what)
{
    return static_cast<int>(text.count(what));
}

// The feed moves to a newer site list: the monitor opens the builder's page once and
// goes on without the sites; the user builds the list; after a restart the monitor
// runs on the new file.
class SiteListEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TDateTime t0 = EncodeDateTime(2026, 2, 1, 12, 0, 0);
        for (int s = 0; s < 3; ++s)
            m_replay.AddDocument(t0 + s * kOneSecond, Document(t0 + s * kOneSecond));
        m_replay.SetSiteList(
            R"({"siteConfigId":"20260123000000","items":[[38.3,140.9],[35.3,136.8],[30.0,150.0]]})");
        ASSERT_GT(m_replay.Start(), 0);
        test::WriteFile(m_folder.IniPath(),
            test::LoopbackIni(QStringLiteral(
                "[NetAccess]\nYahooURL=http://127.0.0.1:%1/RealTimeData/(date)/(datetime).json\n"
                "[Yahoo]\nSiteListUrl=http://127.0.0.1:%1/SiteList/sitelist.json\n")
                                  .arg(m_replay.Port())));
        ResetRun();
    }
    void TearDown() override
    {
        m_replay.Stop();
        ResetRun();
    }
    // What a new process starts with.
    static void ResetRun()
    {
        AppClosing = false;
        // The offscreen platform never reports the application active; a user's desktop does.
        FormVisible = true;
        NewSiteConfigFound = false;
        NewSiteConfigHandled = false;
    }
    QString ReadLog(const QString &name) const
    {
        return QString::fromUtf8(test::ReadFile(m_folder.FilePath(name)));
    }

    test::TScopedAppFolder m_folder;
    replay::TFeedReplay m_replay;
};

TEST_F(SiteListEndToEndTest, NewerFeedListIsBuiltAndUsedAfterRestart)
{
    const QString siteListFile = m_folder.FilePath(QStringLiteral("SiteList_%1.csv").arg(kNewId));
    {
        TMainForm window;
        window.show();
        ASSERT_TRUE(test::PumpUntil([&] { return window.CurrentPage() == piMakeSiteList; }))
            << m_replay.DocumentRequestCount() << " document requests; info log:\n"
            << ReadLog(QStringLiteral("TavrioInfo.log")).toStdString() << "error log:\n"
            << ReadLog(QStringLiteral("TavrioError.log")).toStdString()
            << ReadLog(QStringLiteral("TavrioNetError.log")).toStdString();
        EXPECT_TRUE(NewSiteConfigHandled.load());

        // Back home: further refused documents do not open the page again.
        TMakeSpotListForm *page = window.SiteListPage();
        page->BackButton->click();
        ASSERT_EQ(window.CurrentPage(), piHome);
        const qint64 seen = m_replay.DocumentRequestCount();
        ASSERT_TRUE(test::PumpUntil([&] { return m_replay.DocumentRequestCount() >= seen + 2; }));
        RunFor(300);
        EXPECT_EQ(window.CurrentPage(), piHome);
        // Meanwhile the monitor goes on with the list it has: each new second of the
        // feed is shown (its letters, laid out for the newer list, are left out).
        const QLabel *shownTime = window.Map()->KyoshinDateTime;
        const QString firstShown = shownTime->text();
        EXPECT_TRUE(test::PumpUntil(
            [&] { return !shownTime->text().isEmpty() && shownTime->text() != firstShown; }))
            << "shown: " << firstShown.toStdString();

        // The user opens the page and builds the list. The first try meets a server that
        // is gone: the page says so, nothing is written, and the monitor goes on fetching.
        window.GotoPageOf(piMakeSiteList);
        int gonePort = 0;
        {
            test::TFeedListServer gone("");
            gonePort = gone.Port();
        }
        page->Builder().SetSiteListUrl(
            QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(gonePort));
        page->Button5->click();
        ASSERT_TRUE(test::PumpUntil([&] { return page->Button5->isEnabled(); }));
        ASSERT_NE(page->FailedMessage(), nullptr);
        EXPECT_TRUE(page->FailedMessage()->text().contains(QStringLiteral("connection refused")));
        EXPECT_FALSE(QFile::exists(siteListFile));
        const qint64 afterFailure = m_replay.DocumentRequestCount();
        EXPECT_TRUE(
            test::PumpUntil([&] { return m_replay.DocumentRequestCount() >= afterFailure + 2; }));
        EXPECT_EQ(window.CurrentPage(), piMakeSiteList);

        page->Builder().SetSiteListUrl(QString()); // the setting's address again
        page->Button5->click();
        ASSERT_TRUE(test::PumpUntil([&] { return page->Button5->isEnabled(); }));
        EXPECT_TRUE(QFile::exists(siteListFile));
        EXPECT_NE(page->SavedMessage(), nullptr);
        window.close();
    }
    const QString info = ReadLog(QStringLiteral("TavrioInfo.log"));
    EXPECT_EQ(Count(info, QStringLiteral("SiteConfigIdError-new id:20260123000000")), 1)
        << info.toStdString();

    // Restart.
    ResetRun();
    {
        TMainForm window;
        window.show();
        const qint64 seen = m_replay.DocumentRequestCount();
        ASSERT_TRUE(test::PumpUntil([&] { return m_replay.DocumentRequestCount() >= seen + 3; }));
        RunFor(500);
        EXPECT_FALSE(NewSiteConfigFound.load()) << "documents of the new list are accepted";
        EXPECT_EQ(window.CurrentPage(), piHome);
        window.close();
    }
    EXPECT_TRUE(ReadLog(QStringLiteral("TavrioDebug.log"))
                    .contains(QStringLiteral("TKyoshinLayer.LoadSiteListFromFile:20260123000000")));
    const QString infoAfter = ReadLog(QStringLiteral("TavrioInfo.log"));
    EXPECT_TRUE(infoAfter.contains(QStringLiteral("SiteList loaded (3)")))
        << infoAfter.toStdString();
    EXPECT_EQ(Count(infoAfter, QStringLiteral("SiteConfigIdError-new id:")), 1);
}

} // namespace
} // namespace tavrio

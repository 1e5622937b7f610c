/*
 * Drives the site list page through its own buttons, with HTTP servers on the loopback address
 * standing in for the feed. Start downloads a list, matches its sites to stations, and saves a CSV
 * file in the builder's output folder; the tests then read the memo, the progress bar, the message
 * boxes and the file. Download and matching depend on the event loop, so a test has to pump events
 * until Start is enabled again. The URL and the folder must be set before Start is pressed. The
 * last test opens the page from the main window.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/drawer_widget.h"
#include "app/main_window.h"
#include "common/globals.h"
#include "sitelist/make_site_list_page.h"
#include "local_servers.h"
#include "test_support.h"

namespace tavrio {
namespace {

// n sites in Sendai, where the built-in station table has a station, then one at sea.
std::string FeedList(int sendaiSites)
{
    std::string items;
    for (int i = 0; i < sendaiSites; ++i)
        items += "[38.3,140.9],";
    // This item closes the array without a trailing comma, which JSON does not allow. Its index
    // equals sendaiSites, so FeedList(20) holds 21 sites numbered 0 to 20.
    items += "[30.0,150.0]";
    return R"({"siteConfigId":"20260123000000","items":[)" + items + "]}";
}

class MakeSiteListPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_page.Builder().SetOutputFolder(m_dir.path());
    }
    // Presses Start and waits until the build is over (Start is back on).
    void Build()
    {
        // click() runs the connected code before it returns, so Start must already be off on the
        // next line.
        m_page.Button5->click();
        EXPECT_FALSE(m_page.Button5->isEnabled()) << "Start stays off while a build runs";
        // An ASSERT that fails here returns from Build() but not from the calling test, which goes
        // on to its own checks.
        ASSERT_TRUE(test::PumpUntil([&] { return m_page.Button5->isEnabled(); }));
    }
    // Declared before the page so that it is destroyed after it: the page never outlives its
    // output folder.
    QTemporaryDir m_dir;
    TMakeSpotListForm m_page;
};

TEST_F(MakeSiteListPageTest, StartBuildsAndShowsTheClosingMessage)
{
    EXPECT_EQ(m_page.Label1->text(), QStringLiteral("Error:"));
    const auto labels = m_page.Rectangle2->findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("サイトリストの更新が必要です。"));
    EXPECT_EQ(labels[1]->text(),
        QStringLiteral("［スタート］ボタンをクリックし、保存終了のメッセージが表示されたら、Tavrio"
                       "を再起動してください。"));
    EXPECT_EQ(m_page.BackButton->property("tag").toInt(), 10);
    // The main window is 320 pixels wide; the page must not push it wider.
    EXPECT_LE(m_page.minimumSizeHint().width(), 300);

    test::TFeedListServer server(FeedList(20));
    m_page.Builder().SetSiteListUrl(server.Url());
    Build();

    const QString path = m_dir.filePath(QStringLiteral("SiteList_20260123000000.csv"));
    EXPECT_TRUE(QFile::exists(path));
    // The one error is the site at sea, which has no station.
    EXPECT_EQ(m_page.Label1->text(), QStringLiteral("Error: 1"));
    // The bar counts by index, so 21 sites end at 20.
    EXPECT_EQ(m_page.ProgressBar1->maximum(), 20);
    EXPECT_EQ(m_page.ProgressBar1->value(), 20);
    const QString memo = m_page.Memo1->toPlainText();
    // The memo shows longitude first, while the feed gives latitude first: [30.0,150.0] becomes
    // 150.0,30.0.
    EXPECT_TRUE(memo.contains(QStringLiteral("\n20:150.0,30.0\n"))) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(QStringLiteral("Saved as ") + QDir::toNativeSeparators(path)));
    ASSERT_NE(m_page.SavedMessage(), nullptr);
    EXPECT_EQ(m_page.SavedMessage()->text(),
        QStringLiteral("新しいサイトリストを保存しました。Tavrioを再起動してください。"));
    EXPECT_EQ(m_page.FailedMessage(), nullptr);
}

TEST_F(MakeSiteListPageTest, StopPressedWhileMatchingEndsItAndSavesTheRest)
{
    test::TFeedListServer server(FeedList(100));
    m_page.Builder().SetSiteListUrl(server.Url());
    // The click is posted as the matching starts and delivered at its first event pump, as
    // a user's click would be.
    bool posted = false;
    const auto connection = QObject::connect(m_page.Memo1, &QPlainTextEdit::textChanged, [&] {
        // The memo can report a change more than once with the same ending; the flag keeps it to
        // one click.
        if (!posted
            && m_page.Memo1->toPlainText().endsWith(
                QStringLiteral("Creating a new YahooSiteList ..."))) {
            posted = true;
            QTimer::singleShot(0, m_page.Button2, &QPushButton::click);
        }
    });
    Build();
    // The lambda refers to locals of this test, but the memo lives on in the fixture, so the
    // connection must end before they do.
    QObject::disconnect(connection);

    const QString path = m_dir.filePath(QStringLiteral("SiteList_20260123000000.csv"));
    const QStringList lines
        = QString::fromUtf8(test::ReadFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Two lines come before the sites, then 100 in Sendai and the one at sea. Stop ends the
    // matching but does not shorten the list.
    ASSERT_EQ(lines.size(), 2 + 101);
    int named = 0;
    // The sixth field is empty for a site that was not matched. The click arrives at the first
    // event pump, after kEventPumpInterval sites, so that many have a name and the bar stands at
    // the index of the last one, one lower.
    for (qsizetype i = 2; i < lines.size(); ++i)
        named += lines[i].split(u',').value(5).isEmpty() ? 0 : 1;
    EXPECT_EQ(named, TSiteListBuilder::kEventPumpInterval);
    EXPECT_EQ(m_page.ProgressBar1->value(), TSiteListBuilder::kEventPumpInterval - 1);
    EXPECT_NE(m_page.SavedMessage(), nullptr);
}

// A server that answers 503 after a while: the window goes on meanwhile (its event loop
// runs a timer), and the page says why nothing was built.
TEST_F(MakeSiteListPageTest, FailedDownloadSaysWhyWhileTheWindowGoesOn)
{
    test::TLocalHttpServer slow;
    slow.Server().Get(
        "/SiteList/sitelist.json", [&](const httplib::Request &, httplib::Response &res) {
            // During 600 ms a 20 ms timer could fire about 30 times; asking for 10 leaves room for
            // a slow machine.
            slow.Sleep(600);
            res.status = 503;
        });
    slow.Listen();
    m_page.Builder().SetSiteListUrl(slow.Url(QStringLiteral("/SiteList/sitelist.json")));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    Build();
    ticker.stop();
    EXPECT_GE(ticks, 10) << "the event loop stood still during the download";

    // The whole memo is compared, so nothing may follow the failure: no matching and no saving.
    EXPECT_EQ(m_page.Memo1->toPlainText(),
        QStringLiteral("loading YahooSiteList ...\nYahooSiteList not loaded: HTTP 503"));
    EXPECT_EQ(m_page.SavedMessage(), nullptr);
    ASSERT_NE(m_page.FailedMessage(), nullptr);
    EXPECT_EQ(m_page.FailedMessage()->icon(), QMessageBox::Warning);
    EXPECT_EQ(m_page.FailedMessage()->text(),
        QStringLiteral(
            "新しいサイトリストを取得できませんでした（HTTP 503）。サイトリストは更新されて"
            "いません。時間をおいてもう一度［スタート］を押してください。"));
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(m_page.Button5->isEnabled());
}

TEST_F(MakeSiteListPageTest, NoServerSaysTheConnectionWasRefused)
{
    int port = 0;
    {
        // The server is started to get a free port and is gone at the end of the block, so the
        // connection below finds nobody listening.
        test::TFeedListServer gone("");
        port = gone.Port();
    }
    m_page.Builder().SetSiteListUrl(
        QStringLiteral("http://127.0.0.1:%1/SiteList/sitelist.json").arg(port));
    Build();
    ASSERT_NE(m_page.FailedMessage(), nullptr);
    EXPECT_TRUE(m_page.FailedMessage()->text().contains(QStringLiteral("（connection refused）")))
        << m_page.FailedMessage()->text().toStdString();
}

TEST_F(MakeSiteListPageTest, FailedSaveSaysWhy)
{
    const test::TScopedAppFolder folder; // its own error log
    test::TFeedListServer server(FeedList(3));
    m_page.Builder().SetSiteListUrl(server.Url());
    // A folder that is a file: nothing can be written under it, root or not.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    test::WriteFile(blocker, "x");
    m_page.Builder().SetOutputFolder(blocker);
    Build();

    EXPECT_EQ(m_page.SavedMessage(), nullptr);
    ASSERT_NE(m_page.FailedMessage(), nullptr);
    const QString text = m_page.FailedMessage()->text();
    const QString path
        = QDir::toNativeSeparators(blocker + QStringLiteral("/SiteList_20260123000000.csv"));
    // The path is shown with the system's own separators, and the reason follows the colon.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("新しいサイトリストを保存できませんでした（") + path + QStringLiteral(": ")))
        << text.toStdString();
    EXPECT_EQ(m_page.Builder().LastFailure(), TSiteListBuilder::TBuildFailure::Save);
    // An ending of ": " would mean that the system's error text was empty.
    EXPECT_FALSE(m_page.Builder().LastFailureReason().endsWith(QStringLiteral(": ")))
        << "the reason names the system's error";
    // The failure is the memo's last line, right after the line that announces the save.
    const QStringList memo = m_page.Memo1->toPlainText().split(u'\n');
    EXPECT_EQ(memo.value(memo.size() - 2), QStringLiteral("Saving a new YahooSiteList ..."));
    EXPECT_EQ(memo.last(), QStringLiteral("Not saved: ") + m_page.Builder().LastFailureReason());
    EXPECT_TRUE(test::ErrorLogText().contains(QStringLiteral("TMakeSpotListForm.SaveSiteList")));

    // The next Start, with the folder fixed, builds and replaces the warning.
    m_page.Builder().SetOutputFolder(m_dir.path());
    // The same page is used again, so this also shows that a failed build leaves it ready for
    // another and that its warning is taken away.
    Build();
    EXPECT_NE(m_page.SavedMessage(), nullptr);
    EXPECT_EQ(m_page.FailedMessage(), nullptr);
}

TEST(MakeSiteListPageGone, APageClosedDuringTheDownloadGoesAtOnce)
{
    test::TLocalHttpServer slow;
    // Atomic because the handler sets it on a server thread while the test polls it here.
    std::atomic<bool> asked{false};
    slow.Server().Get(
        "/SiteList/sitelist.json", [&](const httplib::Request &, httplib::Response &res) {
            asked = true;
            slow.Sleep(20000);
            res.status = 503;
        });
    slow.Listen();
    QElapsedTimer timer;
    {
        TMakeSpotListForm page;
        page.Builder().SetSiteListUrl(slow.Url(QStringLiteral("/SiteList/sitelist.json")));
        page.Button5->click();
        // Waiting for the handler makes sure the request is under way when the page is closed, not
        // still waiting to be sent.
        ASSERT_TRUE(test::PumpUntil([&] { return asked.load(); }));
        // Started inside the block, so the time measured includes the page's destructor.
        timer.start();
    }
    // Not a speed measure: a page that waited for the server would take its 20 s.
    EXPECT_LT(timer.elapsed(), 5000) << "the download was not cut short";
    // Nothing is delivered to the page that is gone.
    QCoreApplication::processEvents();
}

// The page after building from the feed's real list: every control filled in. With
// TAVRIO_WRITE_DOCS set, the picture is written to docs/site-list-page.png.
TEST_F(MakeSiteListPageTest, PageAfterARealBuild)
{
    TAVRIO_REQUIRE_SHARED_DATA();
    const QByteArray feedList
        = test::ReadFile(QDir(test::SharedDataDir())
                             .filePath(QStringLiteral("yahoo_feed/sitelist_20240229000000.json")));
    test::TFeedListServer server(feedList.toStdString());
    m_page.Builder().SetSiteListUrl(server.Url());
    m_page.resize(320, 560);
    m_page.show();
    Build();

    EXPECT_EQ(m_page.Label1->text(), QStringLiteral("Error: 1"));
    // The bar ends at the last index, so 1549 stands for a list of 1550 sites.
    EXPECT_EQ(m_page.ProgressBar1->maximum(), 1549);
    EXPECT_EQ(m_page.ProgressBar1->value(), 1549);
    EXPECT_TRUE(m_page.Memo1->toPlainText().contains(QStringLiteral("\n377:135.0,34.6\n")));
    ASSERT_NE(m_page.SavedMessage(), nullptr);
    // Lets pending layout and paint work finish, so the picture shows the page as the build left
    // it.
    QCoreApplication::processEvents();
    const QImage picture = m_page.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    if (qEnvironmentVariableIsSet("TAVRIO_WRITE_DOCS")) {
        EXPECT_TRUE(picture.save(QStringLiteral(TAVRIO_SOURCE_DIR "/docs/site-list-page.png")));
    }
}

TEST(MakeSiteListPageWindow, ShiftWithTheFileButtonOpensThePageAndBackReturns)
{
    const test::TScopedAppFolder folder;
    {
        // The inner block destroys the window while the scoped program folder is still in force.
        TMainForm window;
        TMakeSpotListForm *page = window.SiteListPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->parentWidget()->objectName(), QStringLiteral("SiteListBase"));
        auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
        ASSERT_NE(drawer, nullptr);

        // click() carries no keyboard modifiers, so the press is announced first with Shift, and
        // the click that follows opens the site list page.
        Q_EMIT drawer->pagePressed(drawer->MenuButton4, Qt::ShiftModifier);
        drawer->MenuButton4->click();
        EXPECT_EQ(window.CurrentPage(), piMakeSiteList);
        page->BackButton->click();
        EXPECT_EQ(window.CurrentPage(), piHome);

        // The same button without Shift must open the file viewer, which shows that the earlier
        // Shift was not remembered.
        Q_EMIT drawer->pagePressed(drawer->MenuButton4, Qt::NoModifier);
        drawer->MenuButton4->click();
        EXPECT_EQ(window.CurrentPage(), piFileViewer);
        window.close();
    }
    // This flag is global and outlives the window, so it is put back for the tests that run later
    // in the same process.
    AppClosing = false;
}

} // namespace
} // namespace tavrio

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
    m_page.Button5->click();

    const QString path = m_dir.filePath(QStringLiteral("SiteList_20260123000000.csv"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(m_page.Label1->text(), QStringLiteral("Error: 1"));
    EXPECT_EQ(m_page.ProgressBar1->maximum(), 20);
    EXPECT_EQ(m_page.ProgressBar1->value(), 20);
    const QString memo = m_page.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("\n20:150.0,30.0\n"))) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(QStringLiteral("Saved as ") + QDir::toNativeSeparators(path)));
    ASSERT_NE(m_page.SavedMessage(), nullptr);
    EXPECT_EQ(m_page.SavedMessage()->text(),
        QStringLiteral("新しいサイトリストを保存しました。Tavrioを再起動してください。"));
    EXPECT_TRUE(m_page.Button5->isEnabled());
}

TEST_F(MakeSiteListPageTest, StopPressedWhileMatchingEndsItAndSavesTheRest)
{
    test::TFeedListServer server(FeedList(100));
    m_page.Builder().SetSiteListUrl(server.Url());
    // Delivered at the first event pump inside the matching, as a user's click would be.
    QTimer::singleShot(0, m_page.Button2, &QPushButton::click);
    m_page.Button5->click();

    const QString path = m_dir.filePath(QStringLiteral("SiteList_20260123000000.csv"));
    const QStringList lines
        = QString::fromUtf8(test::ReadFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 101);
    int named = 0;
    for (qsizetype i = 2; i < lines.size(); ++i)
        named += lines[i].split(u',').value(5).isEmpty() ? 0 : 1;
    EXPECT_EQ(named, TSiteListBuilder::kEventPumpInterval);
    EXPECT_EQ(m_page.ProgressBar1->value(), TSiteListBuilder::kEventPumpInterval - 1);
    EXPECT_NE(m_page.SavedMessage(), nullptr);
}

TEST_F(MakeSiteListPageTest, FailedDownloadLeavesOnlyTheLoadingLines)
{
    m_page.Builder().SetSiteListUrl(QStringLiteral("http://127.0.0.1:9/SiteList/sitelist.json"));
    m_page.Button5->click();
    EXPECT_EQ(m_page.Memo1->toPlainText(),
        QStringLiteral("loading YahooSiteList ...\nloading KyoshinSiteList ...\n"
                       "KyoshinSiteList.Count= 1749\nCreating a new YahooSiteList ...\n"
                       "Saving a new YahooSiteList ..."));
    EXPECT_EQ(m_page.SavedMessage(), nullptr);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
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
    m_page.Button5->click();

    EXPECT_EQ(m_page.Label1->text(), QStringLiteral("Error: 1"));
    EXPECT_EQ(m_page.ProgressBar1->maximum(), 1549);
    EXPECT_EQ(m_page.ProgressBar1->value(), 1549);
    EXPECT_TRUE(m_page.Memo1->toPlainText().contains(QStringLiteral("\n377:135.0,34.6\n")));
    ASSERT_NE(m_page.SavedMessage(), nullptr);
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
        TMainForm window;
        TMakeSpotListForm *page = window.SiteListPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->parentWidget()->objectName(), QStringLiteral("SiteListBase"));
        auto *drawer = window.findChild<TDrawerWidget *>(QStringLiteral("MultiView1"));
        ASSERT_NE(drawer, nullptr);

        Q_EMIT drawer->pagePressed(drawer->MenuButton4, Qt::ShiftModifier);
        drawer->MenuButton4->click();
        EXPECT_EQ(window.CurrentPage(), piMakeSiteList);
        page->BackButton->click();
        EXPECT_EQ(window.CurrentPage(), piHome);

        Q_EMIT drawer->pagePressed(drawer->MenuButton4, Qt::NoModifier);
        drawer->MenuButton4->click();
        EXPECT_EQ(window.CurrentPage(), piFileViewer);
        window.close();
    }
    AppClosing = false;
}

} // namespace
} // namespace tavrio

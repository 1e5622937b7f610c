// What a warning leaves behind: the push texts and their sending, the EEW log, the
// debug lines and the screenshot file.

#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "common/globals.h"
#include "common/push_sender.h"
#include "monitor/eew_notification.h"
#include "monitor/eew_records.h"
#include "local_servers.h"
#include "settings/options.h"
#include "test_support.h"

using namespace tavrio;

namespace {

// The manual clock's time, and the one %Time% must show. It differs from the report's own times
// (origin 16:10:09, first report 16:10:26), so a text built from the wrong time fails the
// comparison.
const TDateTime kNow = EncodeDateTime(2024, 1, 1, 16, 10, 20);

// Builds report 1 or 2 of one event. Both carry the same identifier, so their log entries land in
// one file. Report 1 is not final and has wave radii; report 2 is final and has all four radii at
// zero.
TEEWRec Noto(int reportNo)
{
    TEEWRec r;
    InitEEWRec(r, QStringLiteral("20240101161010"));
    r.IsFinal = reportNo == 2;
    r.IsAlert = true;
    r.ReportNo = reportNo;
    // Gives 16:10:26 for report 1 and 16:10:36 for report 2. The first value is spelled out in
    // kEntry1 and in the debug lines, so a change here must be carried over there.
    r.ReportTime = EncodeDateTime(2024, 1, 1, 16, 10, 16 + 10 * reportNo);
    r.OriginTime = EncodeDateTime(2024, 1, 1, 16, 10, 9);
    r.Magnitude = 7.4f;
    r.EpicenterCode = 390;
    r.EpicenterName = QStringLiteral("石川県能登地方");
    r.Epicenter = {137.2f, 37.5f};
    r.EpicenterXY = {531, 235};
    r.Depth = QStringLiteral("10km");
    r.DepthInt = 10;
    r.MaxShindo = QStringLiteral("7");
    r.MaxShindoSingle = 7.0f;
    // The zero radii of report 2 are what makes the log write " -" in place of a number.
    r.PWaveRadius = reportNo == 1 ? 42.5f : 0.0f;
    r.SWaveRadius = reportNo == 1 ? 23.25f : 0.0f;
    r.PWaveRadiusInMap = reportNo == 1 ? 12.0f : 0.0f;
    r.SWaveRadiusInMap = reportNo == 1 ? 6.5f : 0.0f;
    // The log entry expects 4.0 for this value. Plain rounding to one decimal would print 4.3, so
    // the input tells the two apart.
    r.EstShindo = 4.26f;
    r.IsNewReport = true;
    return r;
}

// Gives each test its own application folder, a fixed clock and fresh options. The code under test
// reaches the options through the global pointer, so the fixture owns the object and only lends it
// out between SetUp and TearDown.
class EEWAlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process-wide state: a value left by another test would otherwise carry over into this
        // one.
        AppClosing = false;
        UseManualClock(kNow);
        m_options = std::make_unique<TOptions>(m_folder.IniPath());
        Options = m_options.get();
    }
    void TearDown() override
    {
        // Lets posts still under way finish while the options, the folder and the manual clock are
        // in place. After this point Options is null.
        test::PumpUntil([] { return PendingFcmPosts() == 0; });
        // The global is cleared before the object is freed, so it never points at a destroyed
        // TOptions.
        Options = nullptr;
        m_options.reset();
        UseSystemClock();
    }
    QByteArray File(const QString &relative) const
    {
        return test::ReadFile(m_folder.FilePath(relative));
    }
    QString LogText(const char *name) const
    {
        return QString::fromUtf8(File(QString::fromLatin1(name)));
    }

    // Loopback "Tavrio.ini": the fetch pool these settings start never leaves the machine.
    test::TScopedAppFolder m_folder;
    // Built from an ini path inside m_folder, and therefore declared after it: members are
    // destroyed in reverse order, so the options would go before the folder even without the reset
    // in TearDown.
    std::unique_ptr<TOptions> m_options;
};

// One row: the two templates and the target settings going in, then the title, body and token
// expected back. An empty wantToken means the push is addressed to the topic.
struct TextCase {
    const char *name;
    const char *title;
    const char *body;
    bool toTopic;
    const char *deviceToken;
    const char *wantTitle;
    const char *wantBody;
    const char *wantToken;
};

// The rows fix three rules. Placeholders match in either case; only the first occurrence of each
// is replaced, so "%Time% %Time%" becomes "16:10:20 %Time%"; and the device token is used only
// when the topic is off and a token is set. With the topic off and no token the push still goes to
// the topic.
const TextCase kTexts[] = {
    {"defaults", "緊急地震速報 %Time%", "M%Magnitude% %Epicenter% %Depth%", true, "",
        "緊急地震速報 16:10:20", "M7.4 石川県能登地方 10km", ""},
    {"capital_place_holder", "EEW %TIME%", "%magnitude%", true, "", "EEW 16:10:20", "7.4", ""},
    {"first_occurrence_only", "%Time% %Time%", "%Depth% / %Depth%", true, "", "16:10:20 %Time%",
        "10km / %Depth%", ""},
    {"topic_off_without_token_still_topic", "T", "B", false, "", "T", "B", ""},
    {"topic_off_with_token", "T", "B", false, "tok-1", "T", "B", "tok-1"},
    {"topic_on_ignores_token", "T", "B", true, "tok-1", "T", "B", ""},
};

TEST_F(EEWAlertsTest, PushTextsFromTheTemplates)
{
    for (const TextCase &c : kTexts) {
        SCOPED_TRACE(c.name);
        // The builder takes templates, target and time as arguments, so the texts can be checked
        // without a server or any change to the options.
        const TEEWNotification n = BuildEEWNotification(QString::fromUtf8(c.title),
            QString::fromUtf8(c.body), c.toTopic, QString::fromUtf8(c.deviceToken), Noto(1), kNow);
        EXPECT_EQ(n.Title, QString::fromUtf8(c.wantTitle));
        EXPECT_EQ(n.Body, QString::fromUtf8(c.wantBody));
        EXPECT_EQ(n.Token, QString::fromUtf8(c.wantToken));
    }
}

// Sends with the default templates and target, since only the switch, key and address are set
// here. The expected condition, title and body therefore pin those defaults as well.
TEST_F(EEWAlertsTest, APushIsSentAndItsAnswerLogged)
{
    test::TPushServer server(200, "{\"success\":1}");
    auto &n = Options->Notification();
    n.SetSendEnabled(true);
    n.SetServerKey(QStringLiteral("KEY-9"));
    n.SetSendUrl(server.Url());
    SendEEWNotification(Noto(1));
    // Waits for the log text as well as for the pending count, because the checks below read the
    // log files.
    ASSERT_TRUE(test::PumpUntil([&] {
        return PendingFcmPosts() == 0
            && LogText("TavrioMessage.log").contains(QStringLiteral("success"));
    }));
    // Must be an ASSERT: the next line takes element 0, which exists only if the request arrived.
    ASSERT_EQ(server.RequestCount(), 1);
    const auto r = server.Requests()[0];
    EXPECT_EQ(r.Authorization, "key=KEY-9");
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.Body)).object();
    EXPECT_EQ(
        doc.value(QStringLiteral("condition")).toString(), QStringLiteral("'TavrioEEW' in topics"));
    EXPECT_EQ(doc.value(QStringLiteral("notification"))[QStringLiteral("title")].toString(),
        QStringLiteral("緊急地震速報 16:10:20"));
    EXPECT_EQ(doc.value(QStringLiteral("notification"))[QStringLiteral("body")].toString(),
        QStringLiteral("M7.4 石川県能登地方 10km"));
    // The outcome and the answer go to different files: the info log gets the success line, the
    // message log the server's answer as it came.
    EXPECT_TRUE(LogText("TavrioInfo.log").contains(QStringLiteral("Notification: Success")));
    EXPECT_TRUE(LogText("TavrioMessage.log").contains(QStringLiteral("{\"success\":1}")));
}

// A drill must not reach a phone as a real warning: its title starts with the mark,
// whatever the template; the body is the template's as for a real report.
TEST_F(EEWAlertsTest, TrainingPushIsMarkedInItsTitle)
{
    TEEWRec drill = Noto(1);
    drill.IsTraining = true;
    // Covers a mark put before plain text, before a placeholder, and before nothing: an empty
    // template still yields the mark alone.
    const std::pair<const char *, const char *> titles[] = {
        {"緊急地震速報 %Time%", "［訓練］緊急地震速報 16:10:20"},
        {"%TIME% EEW", "［訓練］16:10:20 EEW"},
        {"", "［訓練］"},
    };
    for (const auto &[title, want] : titles) {
        const TEEWNotification n = BuildEEWNotification(QString::fromUtf8(title),
            QStringLiteral("M%Magnitude% %Epicenter%"), true, QString(), drill, kNow);
        EXPECT_EQ(n.Title, QString::fromUtf8(want)) << title;
        EXPECT_EQ(n.Body, QStringLiteral("M7.4 石川県能登地方"));
    }

    // The first half checked the builder alone. This half goes through SendEEWNotification, to
    // show that the mark also reaches the JSON that is sent.
    test::TPushServer server(200, "{\"success\":1}");
    auto &settings = Options->Notification();
    settings.SetSendEnabled(true);
    settings.SetServerKey(QStringLiteral("KEY-9"));
    settings.SetSendUrl(server.Url());
    SendEEWNotification(drill);
    ASSERT_TRUE(
        test::PumpUntil([&] { return PendingFcmPosts() == 0 && server.RequestCount() == 1; }));
    const QJsonObject doc
        = QJsonDocument::fromJson(QByteArray::fromStdString(server.Requests()[0].Body)).object();
    EXPECT_EQ(doc.value(QStringLiteral("notification"))[QStringLiteral("title")].toString(),
        QStringLiteral("［訓練］緊急地震速報 16:10:20"));
}

// Each condition is tried while the other is met: first sending on without a key, then a key with
// sending off. Either one alone must stop the push.
TEST_F(EEWAlertsTest, NoKeyOrSendingOffSendsNothing)
{
    test::TPushServer server(200, "ok");
    auto &n = Options->Notification();
    n.SetSendUrl(server.Url());
    n.SetSendEnabled(true);
    n.SetServerKey(QString());
    SendEEWNotification(Noto(1));
    n.SetSendEnabled(false);
    n.SetServerKey(QStringLiteral("KEY"));
    SendEEWNotification(Noto(1));
    // Checked without pumping: a count of zero right after the calls means that no post was
    // started, so there is nothing to wait for.
    EXPECT_EQ(PendingFcmPosts(), 0);
    EXPECT_EQ(server.RequestCount(), 0);
    // The missing log files show that a skipped push counts neither as an error nor as a success.
    EXPECT_FALSE(QFile::exists(m_folder.FilePath(QStringLiteral("TavrioError.log"))));
    EXPECT_FALSE(QFile::exists(m_folder.FilePath(QStringLiteral("TavrioInfo.log"))));
}

// The dump of report 1 as the EEW log keeps it.
const char kEntry1[] = "----\r\n"
                       "IsCancel=false\r\n"
                       "IsFinal=false\r\n"
                       "IsTraining=false\r\n"
                       "IsAlert=true\r\n"
                       "ReportNo=1\r\n"
                       "ReportID=20240101161010\r\n"
                       "ReportTime=2024-01-01 16:10:26\r\n"
                       "OriginTime=2024-01-01 16:10:09\r\n"
                       "Magunitude=7.4\r\n"
                       "EpicenterCoder=390\r\n"
                       "EpicenterName=石川県能登地方\r\n"
                       "Epicenter=137.2,37.5\r\n"
                       "EpicenterXY=531,235\r\n"
                       "Depth=10km\r\n"
                       "DepthInt=10\r\n"
                       "MaxShindo=7\r\n"
                       "PWaveRadius=42.500\r\n"
                       "SWaveRadius=23.250\r\n"
                       "PWaveRadiusInMap=12.000\r\n"
                       "SWaveRadiusInMap=6.500\r\n"
                       "EstShindo=4.0\r\n"
                       "\r\n";

TEST_F(EEWAlertsTest, EEWLogEntriesAreAppendedByteForByte)
{
    // The folder must be absent at first, so that the entry below also proves that AddToEEWLog
    // creates it.
    ASSERT_FALSE(QDir(m_folder.FilePath(QStringLiteral("EEW_Log"))).exists());
    AddToEEWLog(Noto(1));
    EXPECT_EQ(File(QStringLiteral("EEW_Log/20240101161010.log")), QByteArray(kEntry1));

    AddToEEWLog(Noto(2));
    const QByteArray both = File(QStringLiteral("EEW_Log/20240101161010.log"));
    ASSERT_TRUE(both.startsWith(kEntry1)); // never truncated
    // The array size includes the terminating zero byte, hence the minus 1; without it the second
    // entry would lose its first dash.
    const QByteArray second = both.mid(static_cast<qsizetype>(sizeof kEntry1 - 1));
    EXPECT_TRUE(second.startsWith("----\r\nIsCancel=false\r\nIsFinal=true\r\n"));
    EXPECT_TRUE(second.contains("ReportNo=2\r\n"));
    EXPECT_TRUE(second.contains(
        "PWaveRadius= -\r\nSWaveRadius= -\r\nPWaveRadiusInMap= -\r\nSWaveRadiusInMap= -\r\n"));
    EXPECT_TRUE(second.endsWith("EstShindo=4.0\r\n\r\n"));
    EXPECT_FALSE(both.startsWith("\xEF\xBB\xBF")); // no byte-order mark
}

TEST_F(EEWAlertsTest, ReportsWithoutIdOrNumberAreNotLogged)
{
    // Starts from a report that would be logged and spoils one field at a time, so each missing
    // value is shown to be enough by itself.
    TEEWRec noNumber = Noto(1);
    noNumber.ReportNo = 0;
    AddToEEWLog(noNumber);
    TEEWRec noId = Noto(1);
    noId.ReportID.clear();
    AddToEEWLog(noId);
    // Not even the folder may appear, so the report has to be turned down before anything is
    // created on disk.
    EXPECT_FALSE(QDir(m_folder.FilePath(QStringLiteral("EEW_Log"))).exists());

    // The debug line is written all the same.
    AppendEEWDebugLine(noNumber);
    EXPECT_TRUE(
        QFile::exists(m_folder.FilePath(QStringLiteral("EEW_Log/Debug_EEW_20240101161010.log"))));
}

TEST_F(EEWAlertsTest, DebugLinesByteForByte)
{
    // Differs from the first report only in IsNewReport. That turns two fields of the line to 0:
    // the labelled one at the start and the one right after the report number. Map radii have one
    // decimal here, but three in the EEW log.
    TEEWRec second = Noto(1);
    second.IsNewReport = false;
    AppendEEWDebugLine(Noto(1));
    AppendEEWDebugLine(second);
    EXPECT_EQ(File(QStringLiteral("EEW_Log/Debug_EEW_20240101161010.log")),
        QByteArray("IsNewReport:1,2024-01-01 16:10:26-,1,1,石川県能登地方,531-235,"
                   "PWR:42.500,SWR:23.250,PWRM:12.0,SWRM:6.5\r\n"
                   "IsNewReport:0,2024-01-01 16:10:26-,1,0,石川県能登地方,531-235,"
                   "PWR:42.500,SWR:23.250,PWRM:12.0,SWRM:6.5\r\n"));
}

TEST_F(EEWAlertsTest, AnUnwritableFolderIsLoggedAndTheCallerGoesOn)
{
    // A file where the folder should be.
    test::WriteFile(m_folder.FilePath(QStringLiteral("EEW_Log")), "not a folder");
    // The three writers fail differently. AddToEEWLog logs the error and returns normally,
    // AppendEEWDebugLine throws and leaves the logging to its caller, and SaveEEWScreenshot logs
    // and returns false.
    AddToEEWLog(Noto(1));
    EXPECT_TRUE(LogText("TavrioError.log").contains(QStringLiteral("TKyoshinLayer.AddToEEWLog:")));
    EXPECT_THROW(AppendEEWDebugLine(Noto(1)), std::runtime_error); // the monitor logs it as its own

    test::WriteFile(m_folder.FilePath(QStringLiteral("Pictures")), "not a folder");
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    EXPECT_FALSE(SaveEEWScreenshot(picture, QStringLiteral("20240101161010_1")));
    EXPECT_TRUE(
        LogText("TavrioError.log").contains(QStringLiteral("TKyoshinLayer.SaveEEWScreenshot:")));
}

TEST_F(EEWAlertsTest, ScreenshotsReplaceAndNullPicturesSaveNothing)
{
    // A null picture returns false like a failed save, but it leaves no folder and no error entry.
    EXPECT_FALSE(SaveEEWScreenshot(QImage(), QStringLiteral("20240101161010_1")));
    EXPECT_FALSE(QDir(m_folder.FilePath(QStringLiteral("Pictures"))).exists());
    EXPECT_FALSE(QFile::exists(m_folder.FilePath(QStringLiteral("TavrioError.log"))));

    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(SaveEEWScreenshot(picture, QStringLiteral("20240101161010_1")));
    // The second colour tells the saves apart: a blue pixel in the file read back means the later
    // picture replaced the earlier one under the same name.
    picture.fill(Qt::blue);
    ASSERT_TRUE(SaveEEWScreenshot(picture, QStringLiteral("20240101161010_1")));
    const QImage saved(m_folder.FilePath(QStringLiteral("Pictures/EEW_20240101161010_1.png")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixelColor(0, 0), QColor(Qt::blue));
    // An identifier with a path in it stays inside the folder.
    ASSERT_TRUE(SaveEEWScreenshot(picture, QStringLiteral("../x_1")));
    // The slash has become an underscore, so "../x_1" gives one plain file name instead of a step
    // up to the parent folder.
    EXPECT_TRUE(QFile::exists(m_folder.FilePath(QStringLiteral("Pictures/EEW_.._x_1.png"))));
    EXPECT_FALSE(QFile::exists(m_folder.FilePath(QStringLiteral("x_1.png"))));
    // Two files for three saves: the replaced picture and this one, with no leftovers from the
    // overwriting.
    EXPECT_EQ(QDir(m_folder.FilePath(QStringLiteral("Pictures"))).entryList(QDir::Files).size(), 2);
}

} // namespace

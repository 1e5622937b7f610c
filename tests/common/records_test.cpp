#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/records.h"
#include "common/thread_queue.h"

using namespace tavrio;

TEST(EEWRecToText, FreshRecordDump)
{
    TEEWRec rec;
    InitEEWRec(rec, QString());
    // Compared letter by letter, so key spellings such as Magunitude, the line order and the
    // closing CR LF all belong to the format. Unset times print as 1899-12-30, the zero of
    // TDateTime.
    const QString expected = QStringLiteral(
        "IsCancel=false\r\nIsFinal=false\r\nIsTraining=false\r\nIsAlert=false\r\n"
        "ReportNo=0\r\nReportID=\r\nReportTime=1899-12-30 00:00:00\r\n"
        "OriginTime=1899-12-30 00:00:00\r\nMagunitude=0.0\r\nEpicenterCoder=0\r\n"
        "EpicenterName=\r\nEpicenter=0.0,0.0\r\nEpicenterXY=0,0\r\nDepth=\r\nDepthInt=0\r\n"
        "MaxShindo=\r\nPWaveRadius= -\r\nSWaveRadius= -\r\nPWaveRadiusInMap= -\r\n"
        "SWaveRadiusInMap= -\r\nEstShindo=0.0\r\n");
    EXPECT_EQ(EEWRecToText(rec), expected);
}

TEST(EEWRecToText, FilledRecordAndRadii)
{
    TEEWRec rec;
    InitEEWRec(rec, QStringLiteral("20240101161018"));
    rec.IsFinal = true;
    rec.IsAlert = true;
    rec.ReportNo = 12;
    rec.ReportTime = EncodeDateTime(2024, 1, 1, 16, 10, 30);
    rec.OriginTime = EncodeDateTime(2024, 1, 1, 16, 10, 9);
    rec.Magnitude = 7.6f;
    rec.EpicenterCode = 390;
    rec.EpicenterName = QStringLiteral("石川県能登地方");
    rec.Epicenter = {137.2f, 37.5f};
    rec.EpicenterXY = {531, 235};
    rec.Depth = QStringLiteral("10km");
    rec.DepthInt = 10;
    rec.MaxShindo = QStringLiteral("7");
    rec.PWaveRadius = 0.0001f; // any positive radius is a number
    rec.SWaveRadius = 0.0f; // exactly 0 is " -"
    rec.PWaveRadiusInMap = 123.4567f;
    rec.SWaveRadiusInMap = -1.0f;
    rec.EstShindo = 4.56f;
    const QStringList lines = EEWRecToText(rec).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 22); // 21 lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[1], QStringLiteral("IsFinal=true"));
    EXPECT_EQ(lines[3], QStringLiteral("IsAlert=true"));
    EXPECT_EQ(lines[4], QStringLiteral("ReportNo=12"));
    EXPECT_EQ(lines[6], QStringLiteral("ReportTime=2024-01-01 16:10:30"));
    EXPECT_EQ(lines[8], QStringLiteral("Magunitude=7.6"));
    EXPECT_EQ(lines[11], QStringLiteral("Epicenter=137.2,37.5"));
    EXPECT_EQ(lines[12], QStringLiteral("EpicenterXY=531,235"));
    // The dash depends on the stored radius, not on the rounded text: 0.0001 prints as 0.000,
    // while 0 and -1 both give the dash.
    EXPECT_EQ(lines[16], QStringLiteral("PWaveRadius=0.000"));
    EXPECT_EQ(lines[17], QStringLiteral("SWaveRadius= -"));
    EXPECT_EQ(lines[18], QStringLiteral("PWaveRadiusInMap=123.457"));
    EXPECT_EQ(lines[19], QStringLiteral("SWaveRadiusInMap= -"));
    EXPECT_EQ(lines[20], QStringLiteral("EstShindo=5.0")); // precision 1: one significant digit
}

TEST(Records, ResponseWithEmptyFrameFreesCleanly)
{
    TResponseRec response;
    auto frame = std::make_unique<TKyoshinRec>();
    InitKyoshinRec(*frame, 45000.5);
    InitResponseRec(response, std::move(frame), 45000.4, 200);
    EXPECT_EQ(response.ResponseCode, 200);
    // Neither the frame's 45000.5 nor the 45000.4 passed to InitResponseRec ends up in ReportTime.
    EXPECT_EQ(response.ReportTime, 0.0);
    FreeResponseRecData(response);
    EXPECT_EQ(response.KyoshinRec, nullptr);
    FreeResponseRecData(response); // twice is harmless
}

TEST(Records, CopySiteRecIsIndependent)
{
    TSiteRec site;
    InitSiteRec(site, 7);
    site.CityName = QStringLiteral("千代田区");
    site.Scale = 12;
    auto copy = CopySiteRec(site);
    // Changed only after the copy was taken; the copy must still hold 12.
    site.Scale = 0;
    EXPECT_EQ(copy->Index, 7);
    EXPECT_EQ(copy->Scale, 12);
    EXPECT_EQ(copy->CityName, QStringLiteral("千代田区"));
}

// Names are shared text: a name reads as what it was set from, whichever thread set it,
// and nothing done to a QString taken from it reaches the name.
TEST(Records, SiteNamesReadAsTheirTextFromEveryThread)
{
    EXPECT_TRUE(TSiteName().isEmpty());
    EXPECT_EQ(TSiteName(QString()), TSiteName());
    EXPECT_EQ(TSiteName().Text(), QString());

    const QString city = QStringLiteral("仙台市青葉区");
    const TSiteName name = city;
    EXPECT_EQ(name, city);
    EXPECT_EQ(name.size(), city.size());
    EXPECT_EQ(name, TSiteName(QString(city.constData(), city.size())));
    EXPECT_FALSE(name == TSiteName(QStringLiteral("仙台市宮城野区")));

    QString taken = name;
    taken += QStringLiteral("北");
    EXPECT_EQ(name.Text(), city);

    std::vector<std::vector<TSiteName>> made(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < made.size(); ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < 200; ++i)
                made[t].push_back(TSiteName(QStringLiteral("市%1").arg(i)));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &names : made) {
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(names[static_cast<size_t>(i)].Text(), QStringLiteral("市%1").arg(i));
            EXPECT_EQ(names[static_cast<size_t>(i)], made[0][static_cast<size_t>(i)]);
        }
    }
}

TEST(ThreadQueue, MissingQueueAndItem)
{
    TThreadQueue<int> *none = nullptr;
    EXPECT_EQ(PopItem(none), nullptr);
    EXPECT_EQ(ItemCount(none), 0);
    PushItem(none, std::make_unique<int>(1)); // nothing happens

    TThreadQueue<int> queue;
    EXPECT_EQ(PopItem(&queue), nullptr);
    // A null item is not queued, so a null from PopItem never stands for a stored item.
    PushItem(&queue, std::unique_ptr<int>());
    EXPECT_EQ(ItemCount(&queue), 0);
}

TEST(ThreadQueue, ManyProducersKeepEachProducersOrder)
{
    TThreadQueue<std::pair<int, int>> queue;
    constexpr int kProducers = 4;
    constexpr int kItems = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&queue, p] {
            for (int i = 0; i < kItems; ++i)
                PushItem(&queue, std::make_unique<std::pair<int, int>>(p, i));
        });
    // next[p] is the number due from producer p. Producers may interleave freely, but each one's
    // items must arrive as 0, 1, 2 and so on.
    std::vector<int> next(kProducers, 0);
    int taken = 0;
    // Runs while the producers are still pushing; an empty pop is simply tried again until all
    // 8000 items are taken.
    while (taken < kProducers * kItems) {
        if (auto item = PopItem(&queue)) {
            EXPECT_EQ(item->second, next[item->first]);
            // Goes on from the number received, not the one expected, so a single gap gives one
            // failure instead of one for each later item.
            next[item->first] = item->second + 1;
            ++taken;
        }
    }
    // Joined before the count is read and before the vector goes: destroying a std::thread that is
    // still joinable ends the program.
    for (auto &t : producers)
        t.join();
    EXPECT_EQ(ItemCount(&queue), 0);
}

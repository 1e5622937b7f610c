/*
 * Runs four reader threads against one applying thread on a shared TOptions, reached through the
 * global Options pointer. The readers loop until told to stop and count values that were never
 * applied, while the main thread alternates two sets and saves now and then. The pointer is set
 * before the threads start and cleared after they are joined, because they use it without a check.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "settings/options.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

class OptionsThreadTest : public test::SettingsFolderTest { };

// The fetch threads read the network settings while the UI thread applies a page. Every
// read must give one of the values that were applied, never a mix of two.
TEST_F(OptionsThreadTest, ReadersSeeWholeValuesWhileTheUiThreadApplies)
{
    TOptions options(IniPath());
    Options = &options;

    // The two strings differ in length and in every letter of their long runs, so a mixture would
    // match neither.
    const QString agents[2]
        = {QString(300, u'a'), QStringLiteral("Tavrio/1.0 ") + QString(500, u'b')};
    // Readers may run before the first apply, so the starting values must pass too: the URL is
    // taken from the options, and the first delay and timeout have to equal the starting ones.
    const QString urls[2] = {options.NetAccess().YahooURL(),
        QStringLiteral("http://127.0.0.1:8080/RealTimeData/(date)/(datetime).json")};
    const int delays[2] = {2000, 3700};
    const int timeouts[2] = {8000, 12500};

    constexpr int kReaders = 4;
    constexpr int kApplies = 400;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            // Runs on a stand-in fetch thread.
            while (!done.load()) {
                // The four values are fetched one after another and may come from different
                // applies, so each is judged by itself.
                const QString agent = Options->NetAccess().UserAgent();
                const QString url = Options->NetAccess().YahooURL();
                const int delay = Options->KyoshinBasic().AccessDelay();
                const int timeout = Options->NetAccess().KyoshinTimeOut();
                if ((agent != agents[0] && agent != agents[1]
                        && agent != options.NetAccess().DefaultUserAgent())
                    || (url != urls[0] && url != urls[1])
                    || (delay != delays[0] && delay != delays[1])
                    || (timeout != timeouts[0] && timeout != timeouts[1])) {
                    ++torn;
                }
                ++reads;
            }
        });
    }

    for (int i = 0; i < kApplies; ++i) {
        const int k = i % 2;
        options.NetAccess().SetUserAgent(agents[k]);
        options.NetAccess().SetYahooURL(urls[k]);
        options.NetAccess().SetKyoshinTimeOut(timeouts[k]);
        options.KyoshinBasic().SetAccessDelay(delays[k]);
        options.NetAccess().WriteIni();
        options.KyoshinBasic().WriteIni();
        if (i % 50 == 0)
            options.SaveIni();
    }
    done = true;
    for (std::thread &reader : readers)
        reader.join();
    Options = nullptr;
    options.SaveIni();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    TOptions reloaded(IniPath());
    // The last pass is i = 399, and 399 % 2 = 1, so agents[1] must be in the file.
    EXPECT_EQ(reloaded.NetAccess().UserAgent(), agents[(kApplies - 1) % 2]);
}

} // namespace
} // namespace tavrio

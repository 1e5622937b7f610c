// The warning is heard: the real program plays its alert sounds into a sound server of
// the test's own (PulseAudio with a null output), and the test records what comes out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "e2e_harness.h"
#include "test_support.h"

namespace {

using namespace tavrio::e2e;

constexpr int kRate = 44100;

// A PulseAudio server with one null output on a socket in a temporary folder, and a
// recorder of that output's monitor writing raw 16-bit mono samples to a file.
class TSoundServer {
public:
    ~TSoundServer()
    {
        for (QProcess *p : {&m_recorder, &m_server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    bool Start(QString &error)
    {
        for (const char *tool : {"pulseaudio", "parec", "pactl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                error = QStringLiteral("%1 not found; scripts/deps installs it (Debian packages "
                                       "pulseaudio and pulseaudio-utils)")
                            .arg(QString::fromLatin1(tool));
                return false;
            }
        }
        m_address = QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("socket"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Its own home and runtime folder: nothing of the machine's own sound set-up.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_env = env;
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--load=module-null-sink sink_name=tavrio_test"),
                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                    + m_dir.filePath(QStringLiteral("socket"))});
        // Ready once it answers.
        const bool up = WaitFor(
            [&] {
                QProcess info;
                info.setProcessEnvironment(ClientEnvironment());
                info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
                return info.waitForFinished(5000) && info.exitCode() == 0;
            },
            20000);
        if (!up) {
            error = QStringLiteral("pulseaudio did not start: ")
                + QString::fromLocal8Bit(m_server.readAll());
            return false;
        }
        m_recorder.setProcessEnvironment(ClientEnvironment());
        m_recorder.setStandardOutputFile(RecordingPath());
        m_recorder.start(QStringLiteral("parec"),
            {QStringLiteral("--device=tavrio_test.monitor"), QStringLiteral("--format=s16le"),
                QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(kRate),
                QStringLiteral("--latency-msec=50")});
        return m_recorder.waitForStarted(10000);
    }

    QString Address() const { return m_address; }
    QString RecordingPath() const { return m_dir.filePath(QStringLiteral("recording.raw")); }

    // The recording so far: peaks (of full scale) of its 50 ms windows.
    std::vector<double> WindowPeaks() const
    {
        const QByteArray raw = tavrio::test::ReadFile(RecordingPath());
        const auto *s = reinterpret_cast<const qint16 *>(raw.constData());
        const qsizetype count = raw.size() / 2;
        std::vector<double> peaks;
        const int window = kRate / 20;
        for (qsizetype start = 0; start + window <= count; start += window) {
            int peak = 0;
            for (qsizetype i = start; i < start + window; ++i)
                peak = std::max(peak, std::abs(int(qFromLittleEndian(s[i]))));
            peaks.push_back(peak / 32768.0);
        }
        return peaks;
    }

private:
    QProcessEnvironment ClientEnvironment() const
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("PULSE_SERVER"), m_address);
        return env;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_server;
    QProcess m_recorder;
    QString m_address;
};

// The longest run of windows louder than `level`, in windows.
int LongestLoudRun(const std::vector<double> &peaks, double level)
{
    int best = 0, run = 0;
    for (double p : peaks) {
        run = p >= level ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

} // namespace

TEST(AlertSoundEndToEnd, TheWarningChimeComesOutOfTheSoundServer)
{
    if (!QFile::exists(BinaryPath(QStringLiteral("tools/feed-replay/feed-replay"))))
        GTEST_SKIP() << "the replay server is not built";
    TProgramFolder program;
    QString error;
    if (!program.Prepare(error))
        GTEST_SKIP() << error.toStdString();
    TSoundServer sound;
    if (!sound.Start(error))
        GTEST_SKIP() << error.toStdString();

    // The recording's warning begins a few seconds after the first request.
    TFeedReplay replay;
    ASSERT_TRUE(replay.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 50, error))
        << error.toStdString();
    program.WriteIni(
        replay.FeedUrl(), QStringLiteral("[EEW]\r\nSoundOverInt=0\r\nTrainingSound=1\r\n"));
    program.SetEnvironment(QStringLiteral("PULSE_SERVER"), sound.Address());
    ASSERT_TRUE(program.Start(QStringLiteral("offscreen")));

    // Silence until the warning, then the chime: over a second of sound without a pause
    // (the four strikes ring into each other; the countdown's ticks are 60 ms each and the
    // arrival's pulses have gaps), at its level: about -3 dBFS at full volume.
    auto loudest = [](const std::vector<double> &peaks) {
        return peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end());
    };
    const bool heard = WaitFor(
        [&] {
            const std::vector<double> peaks = sound.WindowPeaks();
            return LongestLoudRun(peaks, 0.05) >= 20 && loudest(peaks) >= 0.5;
        },
        150000);
    const std::vector<double> peaks = sound.WindowPeaks();
    EXPECT_TRUE(heard) << "longest sound " << LongestLoudRun(peaks, 0.05) * 50 << " ms, loudest "
                       << loudest(peaks) << ", of " << peaks.size() * 50 << " ms recorded";
    EXPECT_LT(loudest(peaks), 0.99) << "the sound was clipped";

    ASSERT_TRUE(program.Terminate(20000));
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0);
    const QString errors = program.Text(QStringLiteral("TavrioError.log"));
    EXPECT_FALSE(errors.contains(QStringLiteral("TAlertSoundPlayer"))) << errors.toStdString();
    program.KeepOnFailure(::testing::Test::HasFailure());
}

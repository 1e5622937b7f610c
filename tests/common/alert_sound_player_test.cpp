// The alert sounds: the files compiled in, read back and measured, and played through Qt
// Multimedia on a machine without an output device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtEndian>

#include "common/alert_sound_player.h"
#include "test_support.h"

using namespace tavrio;

namespace {

using TSound = TAlertSoundPlayer::TSound;

// A resource that cannot be opened gives an empty array, which DecodeWav refuses, so a missing
// sound fails the test with a reason.
QByteArray Resource(TSound sound)
{
    QFile file(TAlertSoundPlayer::ResourcePath(sound));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes in little-endian order on any host. The explicit length keeps zero bytes, which
// a plain C string would end at.
QByteArray Le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray Le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

// A WAVE file: format (tag, channels, rate, bits), optional extra chunk, data.
QByteArray Wave(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray &data,
    const QByteArray &extraChunk = {}, qint64 claimedData = -1)
{
    // The fields add up to 16 bytes. For 16-bit mono at 44100 Hz, the byte rate is 44100 * 1 * 16
    // / 8 = 88200 and the frame size is 2.
    QByteArray fmt = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8)
        + Le16(quint16(channels * bits / 8)) + Le16(bits);
    // A negative claimedData writes the true data size; another value makes the header disagree
    // with the bytes that follow. No padding is added here, so an extra chunk of odd length must
    // bring its own pad byte.
    QByteArray body = QByteArray("WAVE") + "fmt " + Le32(quint32(fmt.size())) + fmt + extraChunk
        + "data" + Le32(quint32(claimedData < 0 ? data.size() : claimedData)) + data;
    return QByteArray("RIFF") + Le32(quint32(body.size())) + body;
}

// The accepted range for one sound, in seconds, with both ends included.
struct TSoundLimits {
    TSound Sound;
    double MinSeconds, MaxSeconds;
};

TEST(AlertSounds, EachFileIsAClearSoundOfItsIntendedLength)
{
    const TSoundLimits limits[] = {
        {TSound::Warning, 1.3, 1.7},
        {TSound::Arrival, 0.8, 1.2},
        {TSound::Tick, 0.04, 0.08},
    };
    for (const TSoundLimits &l : limits) {
        SCOPED_TRACE(TAlertSoundPlayer::ResourcePath(l.Sound).toStdString());
        QString error;
        const auto pcm = DecodeWav(Resource(l.Sound), &error);
        ASSERT_TRUE(pcm) << error.toStdString();
        EXPECT_EQ(pcm->Format.sampleFormat(), QAudioFormat::Int16);
        EXPECT_EQ(pcm->Format.channelCount(), 1);
        EXPECT_EQ(pcm->Format.sampleRate(), 44100);
        const double seconds = double(pcm->DurationUs()) / 1e6;
        EXPECT_GE(seconds, l.MinSeconds);
        EXPECT_LE(seconds, l.MaxSeconds);

        // Two bytes per sample and one channel, as checked above, make this both the sample count
        // and the frame count.
        const qsizetype count = pcm->Data.size() / 2;
        const auto *s = reinterpret_cast<const qint16 *>(pcm->Data.constData());
        int peak = 0, fullScale = 0;
        double sumSquares = 0;
        for (qsizetype i = 0; i < count; ++i) {
            // Widened to int before std::abs, because the magnitude of -32768 does not fit in 16
            // bits.
            const int v = qFromLittleEndian(s[i]);
            peak = std::max(peak, std::abs(v));
            fullScale += std::abs(v) >= 32767 ? 1 : 0;
            sumSquares += double(v) * v;
        }
        // Loud enough to be heard, with headroom, never clipped.
        EXPECT_GE(peak, int(0.5 * 32768));
        // In sample values the peak must lie between 16384 and 29491, and the root mean square
        // below must exceed about 1638. The second limit catches a file with one loud spike and
        // little else.
        EXPECT_LE(peak, int(0.9 * 32768));
        EXPECT_EQ(fullScale, 0);
        EXPECT_GT(std::sqrt(sumSquares / count), 0.05 * 32768); // not mostly silence
        // Starts and ends at silence: no click.
        EXPECT_LE(std::abs(qFromLittleEndian(s[0])), 64);
        EXPECT_LE(std::abs(qFromLittleEndian(s[count - 1])), 64);
    }
    // Three different sounds.
    EXPECT_NE(Resource(TSound::Warning), Resource(TSound::Arrival));
}

TEST(AlertSounds, WaveFilesAreReadOrRefusedWithAReason)
{
    // 400 bytes divide evenly into the frames of each accepted layout: 200 for 16-bit mono or
    // 8-bit stereo, and 100 for 32-bit float.
    const QByteArray frames(400, '\x10');
    struct TCase {
        const char *Name;
        QByteArray Bytes;
        bool Accepted;
        int Rate, Channels;
        QAudioFormat::SampleFormat Format;
        qsizetype DataBytes;
        const char *Error;
    };
    // The LIST chunk declares 3 bytes but carries a fourth, as RIFF chunks are padded to even
    // length, and a reader that forgot the pad would miss the data chunk. A claim of 100000 bytes
    // yields the 400 present, and 401 bytes are trimmed to 400, the last whole frame. The cut at
    // 30 bytes leaves 12 of RIFF header, 8 of chunk header and only 10 of the 16 format bytes.
    const TCase cases[] = {
        {"16-bit mono", Wave(1, 1, 44100, 16, frames), true, 44100, 1, QAudioFormat::Int16, 400,
            ""},
        {"8-bit stereo", Wave(1, 2, 22050, 8, frames), true, 22050, 2, QAudioFormat::UInt8, 400,
            ""},
        {"float", Wave(3, 1, 48000, 32, frames), true, 48000, 1, QAudioFormat::Float, 400, ""},
        {"a list chunk before the data",
            Wave(1, 1, 44100, 16, frames, QByteArray("LIST") + Le32(3) + "abc" + '\0'), true, 44100,
            1, QAudioFormat::Int16, 400, ""},
        {"data longer than the file", Wave(1, 1, 44100, 16, frames, {}, 100000), true, 44100, 1,
            QAudioFormat::Int16, 400, ""},
        {"an odd tail byte", Wave(1, 1, 44100, 16, frames + 'x'), true, 44100, 1,
            QAudioFormat::Int16, 400, ""},
        {"not RIFF", QByteArray("ID3\x04") + frames, false, 0, 0, QAudioFormat::Unknown, 0,
            "not a RIFF WAVE file"},
        {"compressed", Wave(2, 1, 44100, 4, frames), false, 0, 0, QAudioFormat::Unknown, 0,
            "unsupported sample format 2"},
        {"six channels", Wave(1, 6, 44100, 16, frames), false, 0, 0, QAudioFormat::Unknown, 0,
            "unsupported layout"},
        {"no samples", Wave(1, 1, 44100, 16, {}), false, 0, 0, QAudioFormat::Unknown, 0,
            "no samples"},
        {"cut in the header", Wave(1, 1, 44100, 16, frames).left(30), false, 0, 0,
            QAudioFormat::Unknown, 0, "format chunk too short"},
        {"empty", QByteArray(), false, 0, 0, QAudioFormat::Unknown, 0, "not a RIFF WAVE file"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QString error;
        const auto pcm = DecodeWav(c.Bytes, &error);
        // Has to be fatal: a wrong verdict would send the row into the branch for the other
        // outcome, whose expected values it does not hold.
        ASSERT_EQ(pcm.has_value(), c.Accepted) << error.toStdString();
        if (pcm) {
            EXPECT_EQ(pcm->Format.sampleRate(), c.Rate);
            EXPECT_EQ(pcm->Format.channelCount(), c.Channels);
            EXPECT_EQ(pcm->Format.sampleFormat(), c.Format);
            EXPECT_EQ(pcm->Data.size(), c.DataBytes);
        } else {
            // Only the beginning is compared, so the decoder may add details after the fixed part
            // of the message.
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.Error))) << error.toStdString();
        }
    }
}

// The test machines have no sound server: Qt Multimedia finds no output device.
TEST(AlertSoundPlayer, WithoutAnOutputDeviceEachRequestReturnsAndOneLineIsLogged)
{
    // A machine with an output would really play the sounds, and the expectations below hold only
    // without one.
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has an audio output";
    test::TScopedAppFolder folder;
    TAlertSoundPlayer player;
    int started = 0;
    QObject::connect(&player, &TAlertSoundPlayer::started, [&] { ++started; });
    // Nine requests in all, three rounds of three sounds, yet the log must hold a single line: the
    // missing device is reported once per player, not per request or per sound.
    for (int i = 0; i < 3; ++i)
        for (TSound sound : {TSound::Warning, TSound::Arrival, TSound::Tick})
            player.Play(sound);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(player.IsPlaying(TSound::Warning));
    const QString log = test::ErrorLogText();
    EXPECT_EQ(log.count(QStringLiteral("TAlertSoundPlayer.Play")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("no audio output device"))) << log.toStdString();
    // Stopping when nothing ever started must also return normally.
    player.StopAll();
}

} // namespace

/*
 * Turns WAV resources into PCM samples and plays each sound through its channel's audio sink. Play
 * gets the samples from Sound, which reads and decodes the file on first use, then points the
 * channel's buffer at them and starts the sink. The sink's state changes come back to
 * OnStateChanged, which reports the end of the sound. The channel's Stopping flag ties these
 * together: it has to be set before a sink is stopped and cleared before it is started, or a
 * restart would be taken for a sound that ended.
 */
#include "common/alert_sound_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include "common/log.h"

namespace tavrio {

namespace {

constexpr const char *kLocation = "TAlertSoundPlayer.Play";

quint16 U16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 U32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

std::optional<TPcmSound> Refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

// An invalid format gives 0. For example, 16000 bytes of 16-bit mono at 8000 Hz are 8000 frames,
// so 1000000 microseconds.
qint64 TPcmSound::DurationUs() const
{
    return Format.isValid() ? Format.durationForBytes(static_cast<qint32>(Data.size())) : 0;
}

// Walks the chunks from offset 12, just behind the RIFF header, and returns at the first data
// chunk, so later chunks are not looked at.
std::optional<TPcmSound> DecodeWav(const QByteArray &bytes, QString *error)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return Refuse(error, QStringLiteral("not a RIFF WAVE file"));
    const char *base = bytes.constData();
    const qsizetype size = bytes.size();
    bool haveFormat = false;
    int formatTag = 0, channels = 0, bits = 0, blockAlign = 0;
    int rate = 0;
    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const QByteArray id(base + pos, 4);
        // Kept in 64 bits: a size field above INT_MAX must not turn negative and move the walk
        // backwards.
        const qint64 chunkSize = U32(base + pos + 4);
        const qsizetype body = pos + 8;
        const qint64 available = size - body;
        if (id == "fmt ") {
            // Both checks are needed: the first is what the chunk claims, the second keeps the
            // fixed-offset reads below inside the file.
            if (chunkSize < 16 || available < 16)
                return Refuse(error, QStringLiteral("format chunk too short"));
            formatTag = U16(base + body);
            channels = U16(base + body + 2);
            // A rate above INT_MAX would turn negative in the cast; clamped, it fails the range
            // check further down.
            rate = static_cast<int>(qMin<quint32>(U32(base + body + 4), INT_MAX));
            blockAlign = U16(base + body + 12);
            bits = U16(base + body + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (formatTag == 0xFFFE && chunkSize >= 40 && available >= 40)
                formatTag = U16(base + body + 24);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Refuse(error, QStringLiteral("data before the format chunk"));
            QAudioFormat format;
            format.setSampleRate(rate);
            format.setChannelCount(channels);
            if (formatTag == 1 && bits == 8)
                format.setSampleFormat(QAudioFormat::UInt8);
            else if (formatTag == 1 && bits == 16)
                format.setSampleFormat(QAudioFormat::Int16);
            else if (formatTag == 1 && bits == 32)
                format.setSampleFormat(QAudioFormat::Int32);
            else if (formatTag == 3 && bits == 32)
                format.setSampleFormat(QAudioFormat::Float);
            else
                return Refuse(error,
                    QStringLiteral("unsupported sample format %1 with %2 bits")
                        .arg(formatTag)
                        .arg(bits));
            if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
                return Refuse(error,
                    QStringLiteral("unsupported layout: %1 channels at %2 Hz")
                        .arg(channels)
                        .arg(rate));
            // 16-bit stereo must have 2 * 16 / 8 = 4 bytes per frame. Passing this check also
            // means blockAlign is not zero, which the remainder below depends on.
            if (blockAlign != channels * bits / 8)
                return Refuse(error, QStringLiteral("block size does not match the format"));
            // With 4-byte frames, a chunk that claims 1000 bytes where 403 are left gives 403 - 3
            // = 400, so no partial frame reaches the sink.
            qint64 length = qMin(chunkSize, available);
            length -= length % blockAlign;
            if (length <= 0)
                return Refuse(error, QStringLiteral("no samples"));
            TPcmSound sound;
            sound.Format = format;
            sound.Data = bytes.mid(body, static_cast<qsizetype>(length));
            return sound;
        }
        // Chunks are padded to an even size.
        pos = body + chunkSize + (chunkSize & 1);
    }
    return Refuse(
        error, haveFormat ? QStringLiteral("no data chunk") : QStringLiteral("no format chunk"));
}

// What one sound keeps between plays. The samples stay decoded and the sink is reused until the
// default device changes or a start fails.
struct TAlertSoundPlayer::TChannel {
    // Set on the first attempt even if it fails; an empty Pcm then means the sound cannot be used.
    bool Loaded = false;
    std::optional<TPcmSound> Pcm;
    QBuffer Buffer;
    // The device Sink was created for; Play compares it with the current default.
    QByteArray DeviceId;
    // After the buffer: the sink reads from it and goes first.
    std::unique_ptr<QAudioSink> Sink;
    bool Stopping = false; // a stop we asked for, not the end of the sound
};

// Fills every slot, so Channel and the loops over m_channels can dereference without a null check.
TAlertSoundPlayer::TAlertSoundPlayer(QObject *parent)
    : QObject(parent)
{
    for (auto &channel : m_channels)
        channel = std::make_unique<TChannel>();
}

TAlertSoundPlayer::~TAlertSoundPlayer()
{
    for (auto &channel : m_channels) {
        if (channel->Sink) {
            channel->Stopping = true;
            // Disconnected before the stop, so the state change it causes no longer calls into an
            // object being destroyed.
            channel->Sink->disconnect(this);
            channel->Sink->stop();
        }
    }
}

QString TAlertSoundPlayer::ResourcePath(TSound sound)
{
    switch (sound) {
    case TSound::Warning:
        return QStringLiteral(":/sounds/warning.wav");
    case TSound::Arrival:
        return QStringLiteral(":/sounds/arrival.wav");
    case TSound::Tick:
        return QStringLiteral(":/sounds/tick.wav");
    }
    return {};
}

// The enum value is the array index, so a new TSound needs kSoundCount raised with it.
TAlertSoundPlayer::TChannel &TAlertSoundPlayer::Channel(TSound sound)
{
    return *m_channels[static_cast<size_t>(sound)];
}

// Returns null if the sound could not be loaded. The pointer stays good for the player's lifetime,
// since Pcm is not written again after the first attempt.
const TPcmSound *TAlertSoundPlayer::Sound(TSound sound)
{
    TChannel &channel = Channel(sound);
    if (!channel.Loaded) {
        // Marked before reading, so a bad file is logged once and not read again at each Play.
        channel.Loaded = true;
        QFile file(ResourcePath(sound));
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else
            channel.Pcm = DecodeWav(file.readAll(), &error);
        if (!channel.Pcm)
            AddErrorLog(
                QString::fromLatin1(kLocation), ResourcePath(sound) + QStringLiteral(": ") + error);
    }
    return channel.Pcm ? &*channel.Pcm : nullptr;
}

void TAlertSoundPlayer::Play(TSound sound)
{
    try {
        const TPcmSound *pcm = Sound(sound);
        if (!pcm)
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            if (!m_noDeviceLogged) {
                m_noDeviceLogged = true;
                AddErrorLog(QString::fromLatin1(kLocation),
                    QStringLiteral("no audio output device; alert sounds are not played"));
            }
            return;
        }
        TChannel &channel = Channel(sound);
        // A sink is bound to the device it was created with, so a new default output needs a new
        // sink.
        if (channel.Sink && channel.DeviceId != device.id()) {
            channel.Stopping = true;
            channel.Sink->stop();
            channel.Sink.reset();
        }
        if (!channel.Sink) {
            // Asked just once per sink; an existing one was already accepted for this device and
            // format.
            if (!device.isFormatSupported(pcm->Format)) {
                if (!m_errorLogged) {
                    m_errorLogged = true;
                    AddErrorLog(QString::fromLatin1(kLocation),
                        device.description() + QStringLiteral(" cannot play ")
                            + ResourcePath(sound));
                }
                return;
            }
            channel.Sink = std::make_unique<QAudioSink>(device, pcm->Format);
            channel.DeviceId = device.id();
            // Captures the sound and not the sink, so the handler looks up whatever sink the
            // channel holds at that time.
            connect(channel.Sink.get(), &QAudioSink::stateChanged, this,
                [this, sound](QAudio::State) { OnStateChanged(sound); });
        } else {
            channel.Stopping = true;
            channel.Sink->stop();
        }
        // QBuffer ignores setData while it is open, and reopening puts the read position back at
        // the start.
        channel.Buffer.close();
        channel.Buffer.setData(pcm->Data);
        channel.Buffer.open(QIODevice::ReadOnly);
        // Cleared before start, so the idle state of this run counts as its end and a stop still
        // queued from the previous run does nothing.
        channel.Stopping = false;
        channel.Sink->start(&channel.Buffer);
        // A failed start shows up as an error or a stopped state. The sink is dropped, so the next
        // Play builds a new one.
        if (channel.Sink->error() != QAudio::NoError
            || channel.Sink->state() == QAudio::StoppedState) {
            if (!m_errorLogged) {
                m_errorLogged = true;
                AddErrorLog(QString::fromLatin1(kLocation),
                    device.description() + QStringLiteral(" did not start ") + ResourcePath(sound));
            }
            channel.Sink.reset();
            return;
        }
        // A successful start re-arms the log, so one line is written per run of failures and not
        // per request.
        m_errorLogged = false;
        Q_EMIT started(sound);
    } catch (const std::exception &e) {
        AddErrorLog(QString::fromLatin1(kLocation), QString::fromUtf8(e.what()));
    }
}

void TAlertSoundPlayer::OnStateChanged(TSound sound)
{
    TChannel &channel = Channel(sound);
    if (!channel.Sink || channel.Stopping)
        return;
    // The buffer ran dry: the whole sound has been handed to the device. Stop from the
    // event loop, not inside the sink's own signal.
    if (channel.Sink->state() == QAudio::IdleState) {
        // From here IsPlaying is false, and the state change from the queued stop is not reported
        // as a second end.
        channel.Stopping = true;
        QMetaObject::invokeMethod(
            this,
            [this, sound] {
                // Checked again when the event runs: a Play in between, perhaps from a finished
                // handler, has cleared Stopping and must not be cut off.
                TChannel &c = Channel(sound);
                if (c.Sink && c.Stopping)
                    c.Sink->stop();
            },
            Qt::QueuedConnection);
        Q_EMIT finished(sound);
    }
}

// Emits no finished signal, as Stopping is set first. The sinks are kept for the next Play.
void TAlertSoundPlayer::StopAll()
{
    for (auto &channel : m_channels) {
        if (channel->Sink) {
            channel->Stopping = true;
            channel->Sink->stop();
        }
    }
}

bool TAlertSoundPlayer::IsPlaying(TSound sound) const
{
    const TChannel &channel = *m_channels[static_cast<size_t>(sound)];
    return channel.Sink && !channel.Stopping && channel.Sink->state() == QAudio::ActiveState;
}

} // namespace tavrio

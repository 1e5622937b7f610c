#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

class QAudioSink;
class QBuffer;

namespace tavrio {

// Samples of one sound, ready for an audio sink.
struct TPcmSound {
    QAudioFormat Format;
    QByteArray Data; // interleaved samples, whole frames only
    qint64 DurationUs() const;
};

// Reads a RIFF WAVE file of 8-, 16- or 32-bit integer PCM or 32-bit float (any rate, one
// or two channels). Chunks other than "fmt " and "data" are skipped; a data chunk that
// claims more bytes than the file holds is cut to what is there (as a recorder that
// never patched its header leaves it). Anything else is refused with `error` set.
std::optional<TPcmSound> DecodeWav(const QByteArray &bytes, QString *error = nullptr);

// The window's alert sounds, played through Qt Multimedia on the default audio output.
// Each sound has a sink of its own, so a countdown tick does not cut off the warning
// chime; playing a sound again restarts it. Never blocks on a missing device: with no
// output device a request logs one line (once per program run) and does nothing, and
// the next request looks again, so a device that appears later (headphones plugged in,
// the sound server started) is used. UI thread.
class TAlertSoundPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAlertSoundPlayer)

public:
    enum class TSound { Warning, Arrival, Tick };
    static constexpr int kSoundCount = 3;

    explicit TAlertSoundPlayer(QObject *parent = nullptr);
    ~TAlertSoundPlayer() override;

    // The sound's file in the resources (":/sounds/warning.wav", ...).
    static QString ResourcePath(TSound sound);

    void Play(TSound sound);
    void StopAll();
    // A sink is playing the sound now.
    bool IsPlaying(TSound sound) const;

Q_SIGNALS:
    // The sound was handed to a device and is playing.
    void started(TAlertSoundPlayer::TSound sound);
    // The sound played to its end (not when it was stopped or restarted).
    void finished(TAlertSoundPlayer::TSound sound);

private:
    struct TChannel;
    TChannel &Channel(TSound sound);
    const TPcmSound *Sound(TSound sound);
    void OnStateChanged(TSound sound);

    std::array<std::unique_ptr<TChannel>, kSoundCount> m_channels;
    bool m_noDeviceLogged = false;
    bool m_errorLogged = false;
};

} // namespace tavrio

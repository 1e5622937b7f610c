#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavrio {

// Turns SIGTERM and SIGINT (session end, Ctrl+C) into a Qt signal on the UI thread, so
// that the window closes exactly as its close button does instead of dying mid-write.
// The handler only writes one byte to a socket pair; everything else happens in the
// event loop. One instance per program.
class TQuitSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQuitSignals)

public:
    explicit TQuitSignals(QObject *parent = nullptr);
    ~TQuitSignals() override;

    bool Installed() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void OnActivated();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavrio

#pragma once

#include <atomic>
#include <thread>

#include <QByteArray>
#include <QString>

struct xcb_connection_t;

namespace tavrio::e2e {

// Holds a text on an X display's clipboard (and primary selection) for as long as it
// lives, answering the program's paste from a thread of its own. Typing text that is not
// on the keyboard with xdotool loses characters now and then (it lends keys to them one
// by one); a paste delivers the whole text at once.
class TXClipboard {
public:
    TXClipboard(const QString &display, const QString &text);
    ~TXClipboard();
    TXClipboard(const TXClipboard &) = delete;
    TXClipboard &operator=(const TXClipboard &) = delete;

    // False when the display could not be reached or the selection not taken.
    bool Owned() const { return m_owned; }
    // Paste requests answered so far.
    int Answered() const { return m_answered.load(); }

private:
    void Serve();

    QByteArray m_text;
    xcb_connection_t *m_connection = nullptr;
    uint32_t m_window = 0;
    uint32_t m_targets = 0;
    uint32_t m_utf8 = 0;
    uint32_t m_plainUtf8 = 0;
    bool m_owned = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

} // namespace tavrio::e2e

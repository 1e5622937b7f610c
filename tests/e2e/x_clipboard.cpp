/*
 * Takes over an X display's selections with an unmapped window and answers conversion requests
 * from a background thread. The constructor finishes its setup before it starts Serve, and starts
 * it only once ownership of CLIPBOARD is confirmed, so text, atoms and window no longer change
 * when the thread reads them. After that the threads share just two changing values, the atomics
 * m_stop and m_answered. The destructor sets the stop flag and joins before it disconnects,
 * because Serve uses the connection until it returns.
 */
#include "x_clipboard.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace tavrio::e2e {

namespace {

// Costs a round trip to the server, which creates a name it does not know yet because
// only_if_exists is 0. Without a reply the result is XCB_ATOM_NONE.
uint32_t Atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

} // namespace

TXClipboard::TXClipboard(const QString &display, const QString &text)
    : m_text(text.toUtf8())
{
    m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even when it fails, so m_connection stays set for the
    // destructor to release, while m_owned stays false.
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    m_targets = Atom(m_connection, "TARGETS");
    m_utf8 = Atom(m_connection, "UTF8_STRING");
    m_plainUtf8 = Atom(m_connection, "text/plain;charset=utf-8");
    const uint32_t clipboard = Atom(m_connection, "CLIPBOARD");
    for (const uint32_t selection : {clipboard, static_cast<uint32_t>(XCB_ATOM_PRIMARY)})
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, clipboard), nullptr),
        &std::free);
    // Setting an owner brings no reply, so the outcome has to be asked for. CLIPBOARD alone is
    // checked, not PRIMARY.
    m_owned = owner && owner->owner == m_window;
    if (m_owned)
        m_thread = std::thread(&TXClipboard::Serve, this);
}

TXClipboard::~TXClipboard()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Answers each request for the selection: the list of targets, or the text as UTF-8
// under any of the text targets; anything else is refused.
void TXClipboard::Serve()
{
    while (!m_stop.load()) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(m_connection), &std::free);
        if (!event) {
            if (xcb_connection_has_error(m_connection))
                return;
            // Polling with a short sleep lets the loop notice m_stop within about 5 ms; a blocking
            // wait would hold up the join.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The top bit only marks events sent by a client, so it is masked off.
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            continue;
        const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event.get());
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        // Obsolete clients may name no property; the target atom then serves as its name.
        notify.property = request->property == XCB_ATOM_NONE ? request->target : request->property;
        if (request->target == m_targets) {
            const uint32_t targets[] = {m_targets, m_utf8, m_plainUtf8, XCB_ATOM_STRING};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                notify.property, XCB_ATOM_ATOM, 32, 4, targets);
        } else if (request->target == m_utf8 || request->target == m_plainUtf8
            || request->target == XCB_ATOM_STRING) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                notify.property, request->target, 8, static_cast<uint32_t>(m_text.size()),
                m_text.constData());
            ++m_answered;
        } else {
            // A notify without a property tells the requestor that the conversion was refused.
            notify.property = XCB_ATOM_NONE;
        }
        xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
    }
}

} // namespace tavrio::e2e

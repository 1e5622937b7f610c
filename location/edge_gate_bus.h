#pragma once

#include <functional>

#include <QString>

namespace tavrio {

// The process-wide message bus of the script bridges: each gate subscribes a listener
// and picks the messages that end in its own tag. Sending is synchronous: every listener
// subscribed when its turn comes runs before Send returns, so a listener may unsubscribe
// itself or another one on the way. UI thread only.
namespace EdgeGateBus {

using TListener = std::function<void(const QString &message)>;

// Returns the subscription's id (never 0).
int Subscribe(TListener listener);
void Unsubscribe(int id);
void Send(const QString &message);
int ListenerCount();

} // namespace EdgeGateBus

} // namespace tavrio

#include "location/edge_gate_bus.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tavrio::EdgeGateBus {

namespace {

struct TSubscription {
    int id;
    TListener listener;
};

// UI thread only, so no lock.
std::vector<TSubscription> &Subscriptions()
{
    static std::vector<TSubscription> subscriptions;
    return subscriptions;
}

int g_nextId = 1;

} // namespace

int Subscribe(TListener listener)
{
    const int id = g_nextId++;
    Subscriptions().push_back({id, std::move(listener)});
    return id;
}

void Unsubscribe(int id)
{
    auto &subs = Subscriptions();
    subs.erase(std::remove_if(
                   subs.begin(), subs.end(), [id](const TSubscription &s) { return s.id == id; }),
        subs.end());
}

void Send(const QString &message)
{
    // Listeners may come and go while the message travels: each one subscribed when the
    // message started runs if it is still subscribed at its turn.
    std::vector<int> ids;
    for (const TSubscription &s : Subscriptions())
        ids.push_back(s.id);
    for (const int id : ids) {
        TListener listener;
        for (const TSubscription &s : Subscriptions()) {
            if (s.id == id)
                listener = s.listener;
        }
        if (listener)
            listener(message);
    }
}

int ListenerCount()
{
    return static_cast<int>(Subscriptions().size());
}

} // namespace tavrio::EdgeGateBus

#pragma once

#include <QString>

#include "common/records.h"

namespace tavrio {

struct TEEWNotification {
    QString Token; // empty: the topic
    QString Title;
    QString Body;
    bool Training = false;
};

// The push texts for the top report of a new episode from the Notification templates:
// the first "%Time%" of the title (any case) becomes `now` as hh:nn:ss, the first
// "%Magnitude%", "%Epicenter%" and "%Depth%" of the body the report's values. A
// training report's title starts with "［訓練］".
TEEWNotification BuildEEWNotification(const QString &titleTemplate, const QString &bodyTemplate,
    bool toTopic, const QString &toDeviceToken, const TEEWRec &report, TDateTime now);

// Sends the push for the top report through the chosen service (Notification
// PushService) when sending is on and the service's setting is there: the server key,
// the ntfy topic URL, the webhook URL or the FCM v1 key file. The sender logs every
// outcome; the answer of a successful post is kept in the message log.
void SendEEWNotification(const TEEWRec &report);

} // namespace tavrio

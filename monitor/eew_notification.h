#pragma once

#include <QString>

#include "common/records.h"

namespace tavrio {

struct TEEWNotification {
    QString Token; // empty: the program's topic
    QString Title;
    QString Body;
};

// The push texts for the top report of a new episode from the Notification templates:
// the first "%Time%" of the title (any case) becomes `now` as hh:nn:ss, the first
// "%Magnitude%", "%Epicenter%" and "%Depth%" of the body the report's values. A
// training report's title starts with "［訓練］".
TEEWNotification BuildEEWNotification(const QString &titleTemplate, const QString &bodyTemplate,
    bool toTopic, const QString &toDeviceToken, const TEEWRec &report, TDateTime now);

// Sends the push for the top report when sending is on and a server key is set; the
// answer of a successful post is logged.
void SendEEWNotification(const TEEWRec &report);

} // namespace tavrio

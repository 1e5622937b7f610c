/*
 * Turns the top warning report into a push message and hands it to the configured push service.
 * BuildEEWNotification only fills in the templates and picks the target, working purely from its
 * arguments; SendEEWNotification reads the options, checks that sending is possible and passes the
 * result on.
 */
#include "monitor/eew_notification.h"

#include <exception>

#include "common/log.h"
#include "common/number_format.h"
#include "common/push_services.h"
#include "monitor/eew_records.h"
#include "settings/options.h"

namespace tavrio {

TEEWNotification BuildEEWNotification(const QString &titleTemplate, const QString &bodyTemplate,
    bool toTopic, const QString &toDeviceToken, const TEEWRec &report, TDateTime now)
{
    TEEWNotification n;
    n.Title = ReplaceFirstNoCase(
        titleTemplate, QStringLiteral("%Time%"), FormatDateTime(u"hh:nn:ss", now));
    // A phone shows only the title at first glance; a drill must not read as a warning.
    if (report.IsTraining) {
        n.Title.prepend(QStringLiteral("［訓練］"));
        n.Training = true;
    }
    n.Body = ReplaceFirstNoCase(
        bodyTemplate, QStringLiteral("%Magnitude%"), FormatFixed(report.Magnitude, 2, 1));
    n.Body = ReplaceFirstNoCase(n.Body, QStringLiteral("%Epicenter%"), report.EpicenterName);
    n.Body = ReplaceFirstNoCase(n.Body, QStringLiteral("%Depth%"), report.Depth);
    // The topic choice wins: with toTopic set, Token stays empty even if a device token is
    // configured.
    if (!toTopic && !toDeviceToken.isEmpty())
        n.Token = toDeviceToken;
    return n;
}

void SendEEWNotification(const TEEWRec &report)
{
    // A standard exception from building or handing over the push is logged here and goes no
    // further, so it cannot disturb the caller's handling of the warning.
    try {
        if (!Options)
            return;
        const auto &s = Options->Notification();
        if (!s.SendEnabled())
            return;
        const TPushSettings settings = PushSettingsFromSection(s);
        // Returns before any text is built when the chosen service lacks its setting.
        if (!MissingPushSetting(settings).isEmpty())
            return;
        const TEEWNotification n = BuildEEWNotification(
            s.Title(), s.Body(), s.ToTopic(), s.ToDeviceToken(), report, CorrectedNow());
        TPushMessage message;
        message.Title = n.Title;
        message.Body = n.Body;
        message.DeviceToken = n.Token;
        message.Kind = n.Training ? TPushKind::Training : TPushKind::Warning;
        // The sender has logged the outcome; the service's answer is kept as a message.
        SendPushMessage(settings, message, [](const TPushOutcome &outcome) {
            // The callback captures nothing, so it does not depend on this function's locals still
            // existing when it runs.
            if (outcome.Success && !outcome.Text.isEmpty())
                AddLog(ltMessage, outcome.Text);
        });
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TKyoshinLayer.oNotification"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio

/*
 * Copies values out of the options sections into settings structs, so their users need not go back
 * to the options object. The last two functions start from the global Options and accept that it
 * is null: one then returns a default-built struct, the other returns early and leaves the current
 * settings as they are.
 */
#include "settings/net_settings.h"

#include <QMap>

#include "common/endpoints.h"
#include "settings/options.h"
#include "settings/options_sections.h"

namespace tavrio {

THttpSettings HttpSettingsFromOptions(TOptions &options)
{
    THttpSettings settings;
    settings.UserAgent = options.NetAccess().UserAgent();
    settings.AcceptEncoding = options.NetAccess().AcceptEncoding();
    settings.TimeOut = options.NetAccess().TimeOut();
    return settings;
}

TNtpSettings NtpSettingsFromOptions(TOptions &options)
{
    TNtpSettings settings;
    settings.NTPServerURL = options.NetAccess().NTPServerURL();
    settings.NTPPort = options.NetAccess().NTPPort();
    // The UTC switch comes from a different section than the server and port.
    settings.UTCEnabled = options.NonUI().UTCEnabled();
    return settings;
}

TFcmSettings FcmSettingsFromOptions(TOptions &options)
{
    TFcmSettings settings;
    auto &n = options.Notification();
    settings.SendUrl = n.SendUrl();
    settings.ServerKey = n.ServerKey();
    settings.PackageName = n.PackageName();
    settings.Priority = n.Priority();
    settings.TimeToLive = n.TimeToLive();
    settings.Sound = n.Sound();
    settings.Badge = n.Badge();
    return settings;
}

TNtpSettings NtpSettingsFromGlobalOptions()
{
    return Options ? NtpSettingsFromOptions(*Options) : TNtpSettings{};
}

void RefreshNetSettingsFromOptions()
{
    if (!Options)
        return;
    SetCurrentHttpSettings(HttpSettingsFromOptions(*Options));
    QMap<QString, QString> endpoints;
    // If the section lists a key twice, the later pair wins, because insert replaces the earlier
    // value.
    for (const auto &pair : Options->IniSection(QStringLiteral("Endpoints")))
        endpoints.insert(pair.first, pair.second);
    SetEndpointOverrides(endpoints);
}

} // namespace tavrio

#pragma once

#include "common/http_client.h"
#include "common/ntp_client.h"
#include "common/push_sender.h"

namespace tavrio {

class TOptions;

// Snapshots of the network settings for the threads that use them. Taken on the UI
// thread, so a worker never reads the settings object while it is replaced or freed.
THttpSettings HttpSettingsFromOptions(TOptions &options);
TNtpSettings NtpSettingsFromOptions(TOptions &options);
// The Notification section for one push message; the sending thread gets its copy.
TFcmSettings FcmSettingsFromOptions(TOptions &options);

// The clock thread's settings source: the global Options, defaults when there is none.
TNtpSettings NtpSettingsFromGlobalOptions();

// UI thread, at start-up and whenever the network settings are applied: new clients
// take the current settings, and the [Endpoints] section of the ini takes effect.
void RefreshNetSettingsFromOptions();

} // namespace tavrio

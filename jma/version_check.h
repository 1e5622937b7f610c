#pragma once

#include <atomic>

#include <QString>

// The occasional check for a newer release on the maker's release page.
namespace tavrio {

// The fourth of exactly four dot-separated parts as an integer; 0 otherwise.
int ReleaseBuildNumber(const QString &version);
// The text between the first id="lastversion"> and the next "</span>"; empty when the
// marker is missing.
QString SiteVersionFromPage(const QString &page);
// True when the own build number is below the site's.
bool IsNewerRelease(const QString &siteVersion, const QString &ownVersion);

// Runs on a worker thread. GETs the release page and compares versions; an empty
// `pageUrl` means this installation has no release page: no request is made. A failure
// is logged as "TJmaListForm.CheckVersion" and reports no newer release.
bool CheckVersion(
    const QString &pageUrl, const QString &ownVersion, const std::atomic<bool> *abort = nullptr);

} // namespace tavrio

/*
 * Finds out whether a newer build is published: CheckVersion fetches the page, SiteVersionFromPage
 * cuts the version text out of it, and IsNewerRelease compares build numbers. An early exit or a
 * caught std::exception ends as false.
 */
#include "jma/version_check.h"

#include "common/helpers.h"
#include "common/log.h"
#include "jma/jma_list.h"

namespace tavrio {

int ReleaseBuildNumber(const QString &version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() != 4)
        return 0;
    return StrToIntZero(parts[3]);
}

QString SiteVersionFromPage(const QString &page)
{
    const QString marker = QStringLiteral("id=\"lastversion\">");
    const qsizetype at = page.indexOf(marker);
    if (at < 0)
        return {};
    QString rest = page.mid(at + marker.size());
    QString version;
    CutToken(version, rest, u"</span>");
    return version;
}

bool IsNewerRelease(const QString &siteVersion, const QString &ownVersion)
{
    return ReleaseBuildNumber(ownVersion) < ReleaseBuildNumber(siteVersion);
}

bool CheckVersion(const QString &pageUrl, const QString &ownVersion, const std::atomic<bool> *abort)
{
    try {
        AddDebugLog(QStringLiteral("TJmaListForm.CheckVersion"));
        if (pageUrl.isEmpty())
            return false;
        const QByteArray body = JmaHttpGet(pageUrl, abort);
        if (body.isEmpty())
            return false;
        // Without the marker the site version is empty and counts as build 0.
        const QString siteVersion = SiteVersionFromPage(QString::fromUtf8(body));
        AddDebugLog(QStringLiteral("SiteVersion=%1  ExeVersion=%2")
                        .arg(ReleaseBuildNumber(siteVersion))
                        .arg(ReleaseBuildNumber(ownVersion)));
        return IsNewerRelease(siteVersion, ownVersion);
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TJmaListForm.CheckVersion"), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tavrio

/*
 * Gives the JMA tests a local address to fetch from, list bodies to serve there and the path of
 * the real samples. A test usually starts its server, lets a TScopedEndpoints point the program at
 * it and serves what ListJson built. The override set is global state, so two TScopedEndpoints
 * must not overlap: the end of one clears the set for both.
 */
#include "jma_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/endpoints.h"

namespace tavrio::test {

TScopedEndpoints::TScopedEndpoints(const QString &quakeBase, const QString &releasePage)
{
    SetEndpointOverrides(
        {{QStringLiteral("JmaQuake"), quakeBase}, {QStringLiteral("ReleasePage"), releasePage}});
}

TScopedEndpoints::~TScopedEndpoints()
{
    // Passes an empty set; overrides that were in force before the constructor do not come back.
    SetEndpointOverrides({});
}

QByteArray ListJson(const std::vector<TListEntry> &entries)
{
    QJsonArray array;
    for (const TListEntry &e : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("json"), e.Json);
        o.insert(QStringLiteral("at"), e.At);
        o.insert(QStringLiteral("rdt"), e.At);
        // The first 14 characters are the time stamp of a real file name; a short name such as
        // "a.json" is used whole.
        o.insert(QStringLiteral("eid"), e.Json.left(14));
        o.insert(QStringLiteral("ttl"), e.Title);
        o.insert(QStringLiteral("ift"), QStringLiteral("発表"));
        o.insert(QStringLiteral("ser"), 0);
        o.insert(QStringLiteral("anm"), e.Anm);
        o.insert(QStringLiteral("acd"), e.Anm.isEmpty() ? QString() : QStringLiteral("301"));
        o.insert(QStringLiteral("cod"), e.Cod);
        o.insert(QStringLiteral("mag"), e.Cod.isEmpty() ? QString() : QStringLiteral("4.5"));
        o.insert(QStringLiteral("maxi"), e.Maxi);
        QJsonArray intensities;
        // Without a code "int" stays an empty array.
        if (!e.IntCode.isEmpty()) {
            QJsonObject pref;
            pref.insert(QStringLiteral("code"), e.IntCode);
            pref.insert(QStringLiteral("maxi"), e.Maxi);
            pref.insert(QStringLiteral("city"), QJsonArray());
            intensities.append(pref);
        }
        o.insert(QStringLiteral("int"), intensities);
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QString JmaSampleDir()
{
    const QString shared = SharedDataDir();
    return shared.isEmpty() ? QString() : shared + QStringLiteral("/jma_quake");
}

} // namespace tavrio::test

/*
 * Runs the map-server tool, the feed replay, an X server and the program together, then works the
 * basic settings page with presses and key strokes. The two servers come up first because their
 * ports go into the ini, which must be written before the program starts. From then on the screen
 * is the main evidence: a step grabs a box of the window and compares it with an earlier picture,
 * while results the program saves are read back from its ini. Steps stop at the first failure, and
 * most leave their message in `error`.
 */
#include "location_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include "common/http_client.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "x_clipboard.h"

namespace tavrio::e2e {

namespace {

// TXSession takes the title as a regular expression, so a character such as "(" would have to be
// escaped here.
const QString kWindowTitle = QStringLiteral("強震モニタ by Yahoo");

// The web view's Chromium: no sandbox (root), no GPU, none of its own connections.
const QString kChromiumFlags = QStringLiteral(
    "--no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking "
    "--disable-component-update --disable-sync");

} // namespace

TMapServer::~TMapServer()
{
    // Waiting after the kill lets the process be gone before the QProcess member is destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool TMapServer::Start(const QString &ampFactor, QString &error)
{
    m_process.start(BinaryPath(QStringLiteral("tools/map-server/map-server")),
        {QStringLiteral("--data"), test::SharedDataDir(), QStringLiteral("--arv"), ampFactor});
    if (!m_process.waitForStarted(10000)) {
        error = QStringLiteral("the map-server tool is not built");
        return false;
    }
    QByteArray out;
    const QRegularExpression serving(QStringLiteral("serving on http://127.0.0.1:(\\d+)"));
    // The output is gathered over the rounds because the line with the port may come after other
    // text. A tool that exits early ends the wait too, with the port still 0, instead of using up
    // the minute.
    WaitFor(
        [&] {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto match = serving.match(QString::fromUtf8(out));
            m_port = match.hasMatch() ? match.captured(1).toInt() : 0;
            return m_port > 0 || m_process.state() == QProcess::NotRunning;
        },
        60000);
    if (m_port <= 0)
        error = QStringLiteral("map-server did not start: ") + QString::fromUtf8(out)
            + QString::fromUtf8(m_process.readAllStandardError());
    return m_port > 0;
}

QString TMapServer::Url(const QString &path) const
{
    // The path goes in last: its percent escapes, such as %E5 in a search, would otherwise be open
    // to a later arg() as place markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QList<QPair<QString, QString>> TMapServer::Endpoints() const
{
    return {{QStringLiteral("MapTiles"), Url(QStringLiteral("/xyz/std/{z}/{x}/{y}.png"))},
        {QStringLiteral("MapAddressSearch"), Url(QStringLiteral("/address-search/AddressSearch"))},
        {QStringLiteral("MapReverseGeocoder"),
            Url(QStringLiteral("/reverse-geocoder/LonLatToAddress"))},
        {QStringLiteral("JShis"), Url(QString())}};
}

QPointF TMapServer::Searched(const QString &address) const
{
    const QString body = HttpGetText(Url(QStringLiteral("/address-search/AddressSearch?q="))
        + QString::fromLatin1(QUrl::toPercentEncoding(address)));
    // An empty or unreadable answer passes through these lookups as undefined values and ends as
    // an empty array, hence the null point. The pair is longitude, then latitude, so x() is the
    // longitude.
    const QJsonArray c = QJsonDocument::fromJson(body.toUtf8())
                             .array()
                             .at(0)[QLatin1String("geometry")][QLatin1String("coordinates")]
                             .toArray();
    return c.size() == 2 ? QPointF(c[0].toDouble(), c[1].toDouble()) : QPointF();
}

bool TLocationSession::Start(const QString &ampFactor, const QString &sections, QString &error)
{
    if (!m_x.Start(error) || !m_maps.Start(ampFactor, error)
        || !m_feed.Start(SourcePath(QStringLiteral("tools/feed-replay/scenario")), 0, error))
        return false;
    // `sections` is appended behind the [NonUI] keys, so it has to open with a section header of
    // its own or its keys would land in [NonUI].
    m_program.WriteIni(m_feed.FeedUrl(),
        QStringLiteral("[NonUI]\r\nMainFormLeft=0\r\nMainFormTop=0\r\nIsDebug=1\r\n") + sections,
        m_maps.Endpoints());
    // Chromium's own allocations are not ours to check.
    m_program.SetEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    m_program.SetEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), kChromiumFlags);
    m_program.SetEnvironment(QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("detect_leaks=0:new_delete_type_mismatch=0"));
    if (!m_program.Start(QStringLiteral("xcb"), m_x.Display())) {
        error = QStringLiteral("the program did not start");
        return false;
    }
    return m_window.Attach(error) && FindWindow();
}

void TLocationSession::Stop(bool failed)
{
    // Also reached when the program never started, for instance after a skipped set-up; then there
    // is nothing to end.
    if (m_program.Process().state() != QProcess::NotRunning)
        m_program.Terminate(20000);
    m_program.KeepOnFailure(failed);
}

bool TLocationSession::FindWindow()
{
    m_id = m_x.FindWindow(kWindowTitle, 30000);
    return !m_id.isEmpty();
}

QImage TLocationSession::Grab(const QRect &box)
{
    QImage picture = m_x.Grab(m_id, box);
    // One retry with a freshly looked-up id; the result can still be null, which callers must
    // allow for.
    if (picture.isNull()) {
        m_id = m_x.FindWindow(kWindowTitle, 1000);
        picture = m_x.Grab(m_id, box);
    }
    return picture;
}

void TLocationSession::Snap(const QString &name)
{
    Grab(kWholeWindow).save(m_program.Path(name));
}

bool TLocationSession::WaitChanged(const QRect &box, const QImage &before)
{
    QImage last;
    int still = 0;
    return WaitFor(
        [&] {
            const QImage now = Grab(box);
            // Counts grabs equal to the one before, so 3 means four equal pictures in a row; a
            // null grab starts the count again.
            still = !now.isNull() && now == last ? still + 1 : 0;
            last = now;
            // For the 320 x 156 grid, 0.0005 of 49920 pixels means at least 25 must differ.
            // DifferingShare gives 0 for unequal sizes, so a null `before` runs into the time
            // limit.
            return still >= 3 && DifferingShare(now, before, 0, now.height() - 1) > 0.0005;
        },
        60000);
}

QString TLocationSession::IniValue(const char *section, const char *key) const
{
    // Loaded anew on each call, so a polling test sees what the program has written since. "-"
    // tells a missing key from an empty value.
    TIniFile ini;
    ini.LoadFromFile(m_program.Path(QStringLiteral("Tavrio.ini")));
    return ini.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("-"));
}

TWindowPoint TLocationSession::DrawerBasicOptions()
{
    // A strip one pixel wide, starting at window row 32, is searched for its last row in the
    // block's colour. If that is strip row 168, the button is pressed at y = 32 + 168 + 48 = 248.
    const QImage column = Grab(QRect(60, 32, 1, 300));
    int bottom = 0;
    for (int y = 0; y < column.height(); ++y)
        if (column.pixelColor(0, y) == QColor(0x20, 0xB2, 0xAA))
            bottom = y;
    return {40, 32 + bottom + 48, "the drawer's 基本設定 button"};
}

bool TLocationSession::OpenBasicOptions(const TWindowPoint &tab, QString &error)
{
    const TWindowWatch page{QRect(0, 32, 320, 568), "the basic settings page"};
    // The && order matters: DrawerBasicOptions() measures the screen, so it may run only after the
    // press that opens the drawer.
    return m_window.Press(kMenuButton, {QRect(0, 150, 120, 80), "the drawer"}, error)
        && m_window.Press(DrawerBasicOptions(), page, error)
        && m_window.Press(tab, {QRect(0, 92, 320, 500), "the tab"}, error);
}

bool TLocationSession::OpenMap(QString &error)
{
    // The map has loaded once it has put the marker on the grid's point and the page has
    // written the position back into the grid ("35.6896" becomes "35.689600").
    const QImage gridBefore = Grab(kLocationGrid);
    if (!m_window.Press(kShowMap, error))
        return false;
    if (!WaitChanged(kLocationGrid, gridBefore)) {
        error = QStringLiteral("the map never reported its marker");
        return false;
    }
    // The window driver has to attach again because showing the map replaced the X window; m_id is
    // renewed by Grab when a grab fails.
    return m_window.Attach(error);
}

bool TLocationSession::Search(const QString &address, QString &error)
{
    if (!m_window.Press(kAddressBox, error))
        return false;
    // Pasted: typing characters that are not on the keyboard with xdotool loses some now
    // and then.
    const TXClipboard clipboard(m_x.Display(), address);
    // Ctrl+A makes the paste replace the old address. Return must wait until the clipboard has
    // answered, or the search could run on the text from before the paste.
    if (!clipboard.Owned() || !m_x.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")})
        || !WaitFor([&] { return clipboard.Answered() > 0; }, 10000)) {
        error = QStringLiteral("the address could not be pasted into the address box");
        return false;
    }
    if (m_window.Keys(
            {QStringLiteral("Return")}, {kLocationGrid, "the searched place in the grid"}, error))
        return true;
    Snap(QStringLiteral("search-failed.png"));
    return false;
}

} // namespace tavrio::e2e

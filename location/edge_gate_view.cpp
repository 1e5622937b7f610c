#include "location/edge_gate_view.h"

#include <functional>

#include <QFile>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "common/endpoints.h"
#include "common/log.h"
#include "location/edge_gate_script.h"

namespace tavrio {

namespace {

// The page may only ever show the shipped map page (any query or fragment aside).
bool IsMapPage(const QUrl &url)
{
    const QUrl page = TEdgeGateView::MapPageUrl();
    return url.scheme() == page.scheme() && url.host().isEmpty() && url.path() == page.path();
}

QString ReadResourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs in the page before any of its own scripts: the service addresses, then the web
// channel's client and the postMessage the page speaks through. Texts posted before the
// channel is up wait in a queue.
QString StartupScript()
{
    QString script;
    script
        += QStringLiteral("window.tavrioMapConfig = Object.freeze({tiles: %1, addressSearch: %2, "
                          "reverseGeocoder: %3});\n")
               .arg(ScriptTextLiteral(Endpoint(QStringLiteral("MapTiles"))),
                   ScriptTextLiteral(Endpoint(QStringLiteral("MapAddressSearch"))),
                   ScriptTextLiteral(Endpoint(QStringLiteral("MapReverseGeocoder"))));
    script += ReadResourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    script += QStringLiteral(R"JS(
(function () {
  var queue = [];
  var gate = null;
  window.chrome = window.chrome || {};
  window.chrome.webview = Object.freeze({
    postMessage: function (text) {
      text = String(text);
      if (gate) gate.postMessage(text); else queue.push(text);
    }
  });
  function connect() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      gate = channel.objects.tavrioGate;
      var waiting = queue;
      queue = [];
      waiting.forEach(function (text) { gate.postMessage(text); });
    });
  }
  if (window.qt && window.qt.webChannelTransport) connect();
  else document.addEventListener('DOMContentLoaded', connect);
})();
)JS");
    return script;
}

} // namespace

// The page's one way into the program.
class TGateChannelObject final : public QObject {
    Q_OBJECT

public:
    explicit TGateChannelObject(std::function<void(const QString &)> sink, QObject *parent)
        : QObject(parent)
        , m_sink(std::move(sink))
    {
    }

public Q_SLOTS:
    void postMessage(const QString &text) { m_sink(text); }

private:
    std::function<void(const QString &)> m_sink;
};

class TMapWebPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // No frames and no other page: whatever the page holds, it cannot lead the bridge
        // somewhere else.
        return isMainFrame && IsMapPage(url);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

QUrl TEdgeGateView::MapPageUrl()
{
    return QUrl(QStringLiteral("qrc:/map_page/map.html"));
}

TEdgeGateView::TEdgeGateView(IEdgeGateReceiver &receiver, QWidget *parent, int tag)
    : QWidget(parent)
{
    // Off the record: nothing of the map (cache, cookies) is written to disk.
    auto *profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_page = new TMapWebPage(profile, this);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The page comes from the program's resources and draws tiles and answers of the
    // configured map services.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);

    QPointer<QWebEnginePage> page(m_page);
    m_gate = new TEdgeGate(
        receiver,
        [page](const QString &script) {
            if (page)
                page->runJavaScript(script);
        },
        QStringLiteral("tessel"), tag, this);

    auto *channel = new QWebChannel(this);
    QPointer<TEdgeGate> gate(m_gate);
    channel->registerObject(QStringLiteral("tavrioGate"),
        new TGateChannelObject(
            [this, gate](const QString &text) {
                if (gate && m_page && IsMapPage(m_page->url()))
                    gate->WebMessageReceived(text);
            },
            channel));
    m_page->setWebChannel(channel);

    QWebEngineScript startup;
    startup.setName(QStringLiteral("tavrio-bridge"));
    startup.setInjectionPoint(QWebEngineScript::DocumentCreation);
    startup.setWorldId(QWebEngineScript::MainWorld);
    startup.setRunsOnSubFrames(false);
    startup.setSourceCode(StartupScript());
    m_page->scripts().insert(startup);

    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_page->load(MapPageUrl());
}

TEdgeGateView::~TEdgeGateView()
{
    // The gate first (no late call reaches the page), then the view and its page, which
    // must go before their profile.
    delete m_gate;
    m_gate = nullptr;
    delete m_view;
    m_view = nullptr;
    delete m_page;
    m_page = nullptr;
}

void TEdgeGateView::CallScript(const QString &script, TResultProc resultProc)
{
    m_gate->CallScript(script, std::move(resultProc));
}

bool TEdgeGateView::Loaded() const
{
    return m_gate->Loaded();
}

} // namespace tavrio

#include "edge_gate_view.moc"

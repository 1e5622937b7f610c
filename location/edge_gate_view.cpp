/*
 * Hosts the map page in a widget whose web view comes from a plugin found at run time. The
 * constructor gets the factory, then creates the gate, then the view, and connects them in both
 * directions: scripts from the gate go to the view, and texts posted by the page go to the gate. A
 * startup script gives the page its service addresses and the postMessage function it speaks
 * through. The destructor takes the parts down in the order gate, view.
 */
#include "location/edge_gate_view.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include "common/endpoints.h"
#include "common/log.h"
#include "location/edge_gate_script.h"
#include "location/map_web_view_plugin.h"

#ifndef TAVRIO_PLUGIN_RELATIVE_DIR
// Taken relative to the folder of the program; a build may define its own.
#define TAVRIO_PLUGIN_RELATIVE_DIR "../lib/tavrio"
#endif

namespace tavrio {

namespace {

#ifdef Q_OS_WIN
const QString kPluginFile = QStringLiteral("tavrio-mapview.dll");
#else
const QString kPluginFile = QStringLiteral("tavrio-mapview.so");
#endif

// Read only until a plugin has been loaded; setting another folder after that changes nothing.
QString &ExtraPluginFolder()
{
    static QString folder;
    return folder;
}

// The plugin is loaded once and stays: the web engine cannot be unloaded.
IMapWebViewFactory &MapWebViewFactory()
{
    static QPluginLoader *loaded = nullptr;
    if (loaded)
        return *qobject_cast<IMapWebViewFactory *>(loaded->instance());
    // The first folder with a usable plugin wins: the extra folder, then the program's own, then
    // the relative one.
    QStringList folders;
    if (!ExtraPluginFolder().isEmpty())
        folders << ExtraPluginFolder();
    const QString programFolder = QCoreApplication::applicationDirPath();
    folders << programFolder
            << QDir::cleanPath(programFolder + QLatin1Char('/')
                   + QString::fromUtf8(TAVRIO_PLUGIN_RELATIVE_DIR));
    QStringList failures;
    for (const QString &folder : std::as_const(folders)) {
        const QString path = QDir(folder).filePath(kPluginFile);
        // A missing file is not a failure in itself. The folders are listed in the error only if
        // no file that was found gave a reason of its own.
        if (!QFile::exists(path))
            continue;
        auto loader = std::make_unique<QPluginLoader>(path);
        QObject *instance = loader->instance();
        if (qobject_cast<IMapWebViewFactory *>(instance)) {
            loaded = loader.release();
            AddLog(ltDebug, QStringLiteral("TEdgeGateView: map view from ") + path);
            return *qobject_cast<IMapWebViewFactory *>(loaded->instance());
        }
        failures << (instance ? path + QStringLiteral(": not the map view plugin")
                              : loader->errorString());
    }
    if (failures.isEmpty())
        failures << kPluginFile + QStringLiteral(" not found in ") + folders.join(QStringLiteral(", "));
    // `loaded` is still null here, so the next view that is created searches again.
    throw std::runtime_error(failures.join(QStringLiteral("; ")).toStdString());
}

// Runs in the page before any of its own scripts, after the web channel's client: the
// service addresses, then the postMessage the page speaks through. Texts posted before the
// channel is up wait in a queue.
QString StartupScript()
{
    QString script;
    // The three-value form of arg() replaces all markers in one pass, so a "%2" or "%20" inside an
    // address is left as it is.
    script
        += QStringLiteral("window.tavrioMapConfig = Object.freeze({tiles: %1, addressSearch: %2, "
                          "reverseGeocoder: %3});\n")
               .arg(ScriptTextLiteral(Endpoint(QStringLiteral("MapTiles"))),
                   ScriptTextLiteral(Endpoint(QStringLiteral("MapAddressSearch"))),
                   ScriptTextLiteral(Endpoint(QStringLiteral("MapReverseGeocoder"))));
    // The queue is emptied in posting order as soon as the channel delivers the gate object. If
    // the transport is not there yet, connecting waits until the document has been parsed.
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

QUrl TEdgeGateView::MapPageUrl()
{
    return QUrl(QStringLiteral("qrc:/map_page/map.html"));
}

void TEdgeGateView::SetPluginFolder(const QString &folder)
{
    ExtraPluginFolder() = folder;
}

TEdgeGateView::TEdgeGateView(IEdgeGateReceiver &receiver, QWidget *parent, int tag)
    : QWidget(parent)
{
    // Comes first because it throws when no plugin can be used, before a gate exists.
    IMapWebViewFactory &factory = MapWebViewFactory();

    // The gate runs its scripts through the view, which it outlives by nothing: the
    // destructor takes the gate first.
    m_gate = new TEdgeGate(
        receiver,
        [this](const QString &script) {
            if (m_view)
                m_view->RunScript(script, {});
        },
        QStringLiteral("tessel"), tag, this);

    TMapWebViewSetup setup;
    setup.Page = MapPageUrl();
    setup.StartupScript = StartupScript();
    // Has to match the name the startup script looks up in channel.objects.
    setup.ChannelObjectName = QStringLiteral("tavrioGate");
    // Becomes null when the gate is deleted, so a text the view delivers during teardown is
    // dropped.
    QPointer<TEdgeGate> gate(m_gate);
    setup.OnMessage = [gate](const QString &text) {
        if (gate)
            gate->WebMessageReceived(text);
    };
    m_view = factory.Create(setup, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view->Widget());
}

TEdgeGateView::~TEdgeGateView()
{
    // The gate first (no late call reaches the page), then the view.
    delete m_gate;
    m_gate = nullptr;
    if (m_view) {
        QWidget *widget = m_view->Widget();
        // Cleared before the widget goes, so PageUrl and Evaluate find no view if something calls
        // them during the deletion.
        m_view = nullptr;
        delete widget;
    }
}

QUrl TEdgeGateView::PageUrl() const
{
    return m_view ? m_view->Url() : QUrl();
}

// Goes straight to the view, past the gate, and leaves a reply handler set by CallScript alone.
// Without a view `result` is never called.
void TEdgeGateView::Evaluate(const QString &script, std::function<void(const QVariant &)> result)
{
    if (m_view)
        m_view->RunScript(script, std::move(result));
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


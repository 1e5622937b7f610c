// The map's web view, built as the plugin "tavrio-mapview.so" (see
// location/map_web_view_plugin.h for why). It holds everything that needs the web engine
// and nothing of the program's own: the program hands in the page, the start-up script
// and where the page's messages go.

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include "location/map_web_view_plugin.h"

// Exported by Qt GUI for the web engine's own start-up, which calls it before the
// application object exists; no public header declares it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace tavrio {

namespace {

// The web engine shares its textures with Qt's windows through one global OpenGL
// context, which Qt makes as the application starts when the web engine is linked to the
// program. Loaded later, the plugin makes it before the first web view, as the web
// engine did in its Qt 5 days (after the application object, before any OpenGL window).
void EnsureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The shipped page only, whatever query or fragment it is given.
bool IsPage(const QUrl &url, const QUrl &page)
{
    return url.scheme() == page.scheme() && url.host() == page.host()
        && url.path() == page.path();
}

QString ReadResourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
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
    TMapWebPage(QUrl page, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_pageUrl(std::move(page))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // No frames and no other page: whatever the page holds, it cannot lead the bridge
        // somewhere else.
        return isMainFrame && IsPage(url, m_pageUrl);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    QUrl m_pageUrl;
};

class TMapWebView final : public QWidget, public IMapWebView {
public:
    TMapWebView(const TMapWebViewSetup &setup, QWidget *parent)
        : QWidget(parent)
        , m_pageUrl(setup.Page)
    {
        // Off the record: nothing of the map (cache, cookies) is written to disk.
        auto *profile = new QWebEngineProfile(this);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

        m_page = new TMapWebPage(m_pageUrl, profile, this);
        QWebEngineSettings *settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        // The page comes from the program's resources and draws tiles and answers of the
        // configured map services.
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);

        auto *channel = new QWebChannel(this);
        QPointer<TMapWebPage> page(m_page);
        channel->registerObject(setup.ChannelObjectName,
            new TGateChannelObject(
                [page, pageUrl = m_pageUrl, onMessage = setup.OnMessage](const QString &text) {
                    if (page && onMessage && IsPage(page->url(), pageUrl))
                        onMessage(text);
                },
                channel));
        m_page->setWebChannel(channel);

        QWebEngineScript startup;
        startup.setName(QStringLiteral("tavrio-bridge"));
        startup.setInjectionPoint(QWebEngineScript::DocumentCreation);
        startup.setWorldId(QWebEngineScript::MainWorld);
        startup.setRunsOnSubFrames(false);
        startup.setSourceCode(ReadResourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"))
            + QLatin1Char('\n') + setup.StartupScript);
        m_page->scripts().insert(startup);

        m_view = new QWebEngineView(this);
        m_view->setPage(m_page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);

        m_page->load(m_pageUrl);
    }

    ~TMapWebView() override
    {
        // The view and its page must go before their profile.
        delete m_view;
        m_view = nullptr;
        delete m_page;
        m_page = nullptr;
    }

    Q_DISABLE_COPY_MOVE(TMapWebView)

    QWidget *Widget() override { return this; }

    void RunScript(const QString &script, std::function<void(const QVariant &)> result) override
    {
        if (!m_page)
            return;
        if (result)
            m_page->runJavaScript(script, std::move(result));
        else
            m_page->runJavaScript(script);
    }

    QUrl Url() const override { return m_page ? m_page->url() : QUrl(); }

private:
    QUrl m_pageUrl;
    QWebEngineView *m_view = nullptr;
    TMapWebPage *m_page = nullptr;
};

class TMapWebViewFactory final : public QObject, public IMapWebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TAVRIO_MAP_WEB_VIEW_IID)
    Q_INTERFACES(tavrio::IMapWebViewFactory)

public:
    IMapWebView *Create(const TMapWebViewSetup &setup, QWidget *parent) override
    {
        EnsureShareContext();
        return new TMapWebView(setup, parent);
    }
};

} // namespace tavrio

#include "map_web_view.moc"

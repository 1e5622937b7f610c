#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

class QWidget;

namespace tavrio {

// The web engine costs every process that links it: its library is loaded and relocated
// at start, and it makes Qt create a shared OpenGL context, with the graphics driver, as
// the application object is built (tens of megabytes resident and a few hundred
// milliseconds at start on a software driver). Only the location settings' map needs it,
// so the web view lives in a plugin of its own ("tavrio-mapview.so", built from
// webview/), loaded the first time the map is opened. This header is all the two sides
// share: plain Qt and standard types, no web engine header.

// What the view shows and how it talks to the program.
struct TMapWebViewSetup {
    // The only page the view may ever show (its query and fragment aside).
    QUrl Page;
    // Runs in the page before its own scripts, after the web channel's client script.
    QString StartupScript;
    // The name the channel object has in the page; the object has one slot,
    // postMessage(text).
    QString ChannelObjectName;
    // Each text the page posts while it shows Page.
    std::function<void(const QString &)> OnMessage;
};

// One web view of the map page: a widget owned by the parent it was made with.
class IMapWebView {
public:
    virtual ~IMapWebView() = default;

    virtual QWidget *Widget() = 0;
    // Runs a script in the page; `result` (may be empty) gets its value later.
    virtual void RunScript(const QString &script, std::function<void(const QVariant &)> result) = 0;
    // The address the view shows now.
    virtual QUrl Url() const = 0;
};

class IMapWebViewFactory {
public:
    virtual ~IMapWebViewFactory() = default;

    virtual IMapWebView *Create(const TMapWebViewSetup &setup, QWidget *parent) = 0;
};

} // namespace tavrio

#define TAVRIO_MAP_WEB_VIEW_IID "jp.tavrio.Tavrio.MapWebViewFactory/1"
Q_DECLARE_INTERFACE(tavrio::IMapWebViewFactory, TAVRIO_MAP_WEB_VIEW_IID)

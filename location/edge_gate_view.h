#pragma once

#include <functional>

#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "location/edge_gate.h"

namespace tavrio {

class IMapWebView;

// The map of the location settings: a web view showing the map page shipped inside the
// program (qrc:/map_page/map.html, on Leaflet), and the script bridge to it.
//
// The page reaches the program only through window.chrome.webview.postMessage(text),
// which a script injected at document creation provides over a web channel; texts the
// page posts before the channel is up are queued and sent once it is. Messages count
// only while the view shows the shipped page, and the view never navigates anywhere
// else (links, scripts, frames and new windows are refused). The tile and geocoder
// addresses come from the endpoint table (MapTiles, MapAddressSearch,
// MapReverseGeocoder) and are handed to the page before its scripts run.
//
// Page functions, each called through CallScript with a text from ScriptCall:
//   gotoHere(lat, lon)             marker there, map centred on it (numbers or numeric texts)
//   codeAddress(address)           looks the address up (GSI address search), marker there
//   codeLatLng()                   replies "return=<code> <address>": the five-digit
//                                  municipality code of the marker's position and the
//                                  rest of the address below the municipality (GSI
//                                  reverse geocoder, e.g. "13104 西新宿二丁目"); an
//                                  empty reply when nothing was found
//   centerMarker()                 marker to the map's centre
//   setMapCenterToMarkerCenter()   map centred on the marker
// The page posts "ScriptLoaded" when its script runs, "MapLoaded" when the map is ready
// and "PosChanged(lat,lon)" whenever the marker moves.
//
// The web view itself comes from the plugin "tavrio-mapview.so"
// (location/map_web_view_plugin.h), looked for beside the program, in the installed
// plugin folder and in the folder SetPluginFolder names; the constructor throws
// std::runtime_error saying why when none loads.
//
// UI thread only. Destroying the view destroys the gate; a script call still queued
// then is dropped, and a pending reply handler is never called.
class TEdgeGateView final : public QWidget {
    Q_OBJECT

public:
    explicit TEdgeGateView(IEdgeGateReceiver &receiver, QWidget *parent = nullptr, int tag = 0);
    ~TEdgeGateView() override;
    Q_DISABLE_COPY_MOVE(TEdgeGateView)

    TEdgeGate &Gate() { return *m_gate; }
    void CallScript(const QString &script, TResultProc resultProc = {});
    bool Loaded() const;

    // "qrc:/map_page/map.html".
    static QUrl MapPageUrl();
    // One more folder to look for the plugin in, before the others (test programs, which
    // do not sit beside it).
    static void SetPluginFolder(const QString &folder);

    // The address the view shows now, and any script with its value (the page's state
    // as tests see it).
    QUrl PageUrl() const;
    void Evaluate(const QString &script, std::function<void(const QVariant &)> result);

private:
    IMapWebView *m_view = nullptr;
    TEdgeGate *m_gate = nullptr;
};

} // namespace tavrio

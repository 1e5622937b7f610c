// The location settings' map. The program drives it through the page functions below and
// hears back through window.chrome.webview.postMessage: "tessel:" and a URL-encoded
// payload ("ScriptLoaded", "MapLoaded", "PosChanged(lat,lon)", "return=<reply>").
// window.tavrioMapConfig (set by the program before this runs) names the tile template,
// the address search and the reverse geocoder.
(function () {
  'use strict';

  var config = window.tavrioMapConfig || {};
  var HOME = [35.6896, 139.6922];
  var REQUEST_TIMEOUT_MS = 15000;

  function post(payload) {
    if (window.chrome && window.chrome.webview)
      window.chrome.webview.postMessage('tessel:' + encodeURIComponent(payload));
  }

  var statusTimer = null;
  function showStatus(text) {
    var box = document.getElementById('status');
    box.textContent = text;
    box.hidden = false;
    clearTimeout(statusTimer);
    statusTimer = setTimeout(function () { box.hidden = true; }, 4000);
  }

  function validLatLng(lat, lon) {
    lat = Number(lat);
    lon = Number(lon);
    if (!isFinite(lat) || !isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180)
      return null;
    return L.latLng(lat, lon);
  }

  var map = L.map('map', { zoomControl: true, attributionControl: true });
  map.attributionControl.setPrefix('Leaflet');
  L.tileLayer(config.tiles || '', {
    minZoom: 5,
    maxZoom: 18,
    attribution: '出典：地理院タイル'
  }).addTo(map);

  var marker = L.marker(HOME, { draggable: true, autoPan: true }).addTo(map);

  // Every move of the marker, by the program or by hand, is reported; a text equal to the
  // last one is not sent again.
  var lastPosition = '';
  marker.on('move', function () {
    var p = marker.getLatLng();
    var text = 'PosChanged(' + p.lat.toFixed(6) + ',' + p.lng.toFixed(6) + ')';
    if (text === lastPosition)
      return;
    lastPosition = text;
    post(text);
  });
  map.on('click', function (e) { marker.setLatLng(e.latlng); });

  function placeMarker(latlng) {
    marker.setLatLng(latlng);
    map.setView(latlng, Math.max(map.getZoom(), 14));
  }

  // GET a JSON answer, or null after an error or REQUEST_TIMEOUT_MS.
  function getJson(base, params) {
    var url;
    try {
      url = new URL(base);
    } catch (e) {
      return Promise.resolve(null);
    }
    Object.keys(params).forEach(function (k) { url.searchParams.set(k, params[k]); });
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, REQUEST_TIMEOUT_MS);
    return fetch(url.toString(), { signal: abort.signal })
      .then(function (r) { return r.ok ? r.json() : null; })
      .catch(function () { return null; })
      .then(function (json) { clearTimeout(timer); return json; });
  }

  window.gotoHere = function (lat, lon) {
    var latlng = validLatLng(lat, lon);
    if (latlng)
      placeMarker(latlng);
  };

  // Only the newest search moves the marker.
  var searchSerial = 0;
  window.codeAddress = function (address) {
    var serial = ++searchSerial;
    address = String(address || '').trim();
    if (!address)
      return;
    getJson(config.addressSearch, { q: address }).then(function (json) {
      if (serial !== searchSerial)
        return;
      var feature = Array.isArray(json) ? json[0] : null;
      var c = feature && feature.geometry && feature.geometry.coordinates;
      var latlng = Array.isArray(c) ? validLatLng(c[1], c[0]) : null;
      if (!latlng) {
        showStatus(json === null ? '住所検索に接続できませんでした' : '見つかりませんでした');
        return;
      }
      placeMarker(latlng);
    });
  };

  // Answers "return=" and the municipality code of the marker's place (five digits), a
  // blank and the rest of the address; "return=" alone when there is no answer.
  window.codeLatLng = function () {
    var p = marker.getLatLng();
    getJson(config.reverseGeocoder, { lat: p.lat.toFixed(6), lon: p.lng.toFixed(6) })
      .then(function (json) {
        var r = json && json.results;
        var code = r && r.muniCd !== undefined ? String(r.muniCd).trim() : '';
        if (!/^\d{4,5}$/.test(code)) {
          showStatus(json === null ? '住所を取得できませんでした' : 'この場所の住所はありません');
          post('return=');
          return;
        }
        while (code.length < 5)
          code = '0' + code;
        var rest = r.lv01Nm ? String(r.lv01Nm).trim() : '';
        if (rest === '－' || rest === '-')
          rest = '';
        post('return=' + code + (rest ? ' ' + rest : ''));
      });
  };

  window.centerMarker = function () {
    marker.setLatLng(map.getCenter());
  };

  window.setMapCenterToMarkerCenter = function () {
    map.panTo(marker.getLatLng());
  };

  post('ScriptLoaded');
  map.whenReady(function () { post('MapLoaded'); });
  map.setView(HOME, 14);
})();

#pragma once

#include <functional>
#include <memory>

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "location/edge_gate.h"
#include "location/location_rows.h"
#include "location/quick_settings.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace tavrio {

class TAreaCodeLocation;
class TCityCodeTable;
class TEdgeGateView;
class TMeshInfoLookup;
class TOptions;

// The basic settings page ("基本設定"): three tabs chosen by the buttons at its top.
// - "基本": quick settings of the monitor, the warnings and the JMA list.
// - "現在地": the home location. A map (opened with "地図表示") to find the place, the
//   address box searched on the map, "住所取得" asking the map for the marker's address,
//   "情報取得" looking up the forecast area, prefecture and municipality of the address
//   offline and the ground amplification at the marker from J-SHIS (on a worker; the
//   window's busy indicator shows meanwhile), and the grid of the seven values.
// - "通知": push messages to phones: sending on or off, the target of a test message,
//   the device token, and the history of the test messages' answers.
// A change on the first two tabs leaves the page pending (PageLocked set, the tab buttons
// and the window's page changes locked) until Apply or Cancel. Apply stores the tab's
// sections in the ini file and notes them applied, so the monitor takes the new values at
// its next tick; the home is checked whole first and applied whole or not at all.
//
// UI thread only.
class TBasicOptionsForm final : public QWidget, public IEdgeGateReceiver {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBasicOptionsForm)

public:
    enum TTab { tabQuick = 0, tabLocation = 1, tabPush = 2 };

    // `options` must outlive the form.
    TBasicOptionsForm(TOptions &options, QWidget *parent = nullptr);
    ~TBasicOptionsForm() override;

    // The address lookup made when the window was first shown (it must outlive the form).
    // Without one the page makes its own when it first needs it.
    void SetAreaCodeLocation(TAreaCodeLocation *lookup);

    // The window's busy indicator, shown while the amplification is looked up. Optional.
    std::function<void()> BusyStart;
    std::function<void()> BusyEnd;

    // Releases the map (web view and bridge) and drops an amplification answer still to
    // come: the window calls it when the page is left, the page when the location tab is.
    void FreeBrowser();
    // The window shows another settings page: the map is released as when the page is left.
    void Deselect();

    // From the map page, through the bridge.
    void PosChanged(const QString &lat, const QString &lon) override;
    void MapLoaded() override;

    // The page's state, for the window and for tests.
    bool Pending() const { return m_pending; }
    TTab CurrentTab() const;
    TEdgeGateView *WebBrowser() const { return FWebBrowser; }
    bool AmpLookupBusy() const;
    // The grid's value texts, row by row.
    TLocationRowTexts LocationRows() const;
    // The last message shown to the user (an Apply that was refused, say), while open.
    QMessageBox *Message() const { return m_message; }

    // The page bar's back button (tag 3); the window connects it.
    QAbstractButton *BackButton = nullptr;

    // Menu bar.
    QWidget *Layout5 = nullptr;
    QScrollArea *HorzScrollBox1 = nullptr;
    QToolButton *SpeedButton1 = nullptr; // "基本", tag 0
    QToolButton *SpeedButton2 = nullptr; // "現在地", tag 1
    QToolButton *SpeedButton6 = nullptr; // "通知", tag 2
    QToolButton *SpeedButton7 = nullptr; // scroll the menu to the left
    QToolButton *SpeedButton8 = nullptr; // scroll the menu to the right
    QStackedWidget *TabControl1 = nullptr;
    QWidget *TabItem1 = nullptr;
    QWidget *TabItem2 = nullptr;
    QWidget *TabItem3 = nullptr;
    // Bottom bar of the first two tabs.
    QWidget *Layout4 = nullptr;
    QToolButton *SpeedButton13 = nullptr; // Apply
    QToolButton *SpeedButton12 = nullptr; // Cancel
    QToolButton *SpeedButton11 = nullptr; // Default

    // Quick settings.
    QComboBox *ComboBox3 = nullptr; // data source (fixed)
    QComboBox *ComboBox1 = nullptr; // spot size
    QCheckBox *CheckBox1 = nullptr; // P wave gradient
    QCheckBox *CheckBox2 = nullptr; // S wave gradient
    QSpinBox *SpinBox1 = nullptr; // JMA list interval
    QComboBox *ComboBox2 = nullptr; // JMA list amount

    // Home location.
    QLineEdit *Edit1 = nullptr; // address
    QAction *SearchEditButton1 = nullptr; // search, inside the address box
    QPushButton *Button1 = nullptr; // "地図表示"
    QToolButton *SpeedButton25 = nullptr; // marker to the current location
    QWidget *Layout10 = nullptr; // the map's place
    QPushButton *SpeedButton20 = nullptr; // "中央移動"
    QPushButton *SpeedButton15 = nullptr; // "地図移動"
    QPushButton *SpeedButton16 = nullptr; // "住所取得"
    QPushButton *SpeedButton17 = nullptr; // "情報取得"
    QTableWidget *StringGrid2 = nullptr;

    // Push messages.
    QCheckBox *Switch3 = nullptr; // send on warnings
    QRadioButton *RadioButton1 = nullptr; // all devices (the topic)
    QRadioButton *RadioButton2 = nullptr; // one device
    QPushButton *Button2 = nullptr; // "テスト送信"
    QPlainTextEdit *Memo4 = nullptr; // device token
    QPushButton *Button3 = nullptr; // "トークン保存"
    QPlainTextEdit *Memo2 = nullptr; // history

    // Handlers, named after their controls.
    void MenuButtonsClick(int tag);
    void ItemsChange();
    void SpeedButton13Click(); // Apply
    void SpeedButton12Click(); // Cancel
    void SpeedButton11Click(); // Default
    void Button1Click();
    void SearchEditButton1Click();
    void SpeedButton15Click();
    void SpeedButton16Click();
    void SpeedButton17Click();
    void SpeedButton20Click();
    void SpeedButton25Click();
    void Switch3Switch();
    void Button2Click();
    void Button3Click();
    // The map's answer to "codeLatLng()".
    void AddressReplied(const QString &reply);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *BuildMenuBar();
    QWidget *BuildQuickTab();
    QWidget *BuildLocationTab();
    QWidget *BuildPushTab();
    QWidget *BuildBottomBar();
    void ShowTab(TTab tab);
    void ScrollMenu(int dx);

    void SetPending(bool pending);
    void ShowMessage(const QString &text);

    void LoadQuickTab();
    void PutQuickSettings(const TQuickSettings &settings);
    TQuickSettings QuickSettingsShown() const;
    void ApplyQuickTab();

    void FillGrid(const TLocationRowTexts &rows);
    void SetRow(TLocationRow row, const QString &text);
    QString Row(TLocationRow row) const;
    void ApplyLocationTab();
    void SetColumnWidths();
    // Runs a page function when a bridge exists and no call is being issued.
    bool CallMap(const QString &script, TResultProc reply = {});
    TAreaCodeLocation &AreaCodes();
    void AmpFactorAnswered(const QString &ampFactor);

    void LoadPushTab();
    void SaveNotification();

    TOptions &m_options;
    TAreaCodeLocation *m_areaCodes = nullptr;
    std::unique_ptr<TAreaCodeLocation> m_ownAreaCodes;
    std::unique_ptr<TCityCodeTable> m_cityCodes;
    std::unique_ptr<TMeshInfoLookup> m_ampLookup;
    QButtonGroup *m_menuGroup = nullptr;
    QWidget *FLastTabItem = nullptr;
    TEdgeGateView *FWebBrowser = nullptr;
    bool FScriptGateBusy = false;
    bool FMapLoaded = false;
    bool m_pending = false;
    bool m_lockedPage = false; // this page set PageLocked
    bool m_loading = false; // controls are being filled, not changed by the user
    QPointer<QMessageBox> m_message;
};

} // namespace tavrio

// The home location tab ("現在地") of the basic settings page: the map, the address box,
// the lookups and the grid of the seven values.

#include "location/basic_options_form.h"

#include <exception>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/image_lists.h"
#include "common/log.h"
#include "common/records.h"
#include "location/area_code_location.h"
#include "location/basic_options_form_parts.h"
#include "location/city_code_table.h"
#include "location/edge_gate_script.h"
#include "location/edge_gate_view.h"
#include "location/mesh_info.h"
#include "settings/option_value.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// Seven rows at the 22 pixel section height set in BuildLocationTab take 154 of these pixels.
// Raise it when a row is added or the rows get taller, or the grid starts to scroll.
constexpr int kGridHeight = 165;
// J-SHIS data version the amplification is read from.
constexpr int kMeshInfoVersion = 3;

QIcon SmallIcon(const char *name)
{
    return QIcon(QPixmap::fromImage(
        TImageLists::SmallIcon(TImageLists::SmallIconIndex(QString::fromUtf8(name)), 18)));
}

// Both texts are decoded as UTF-8, so a location or exception text in another encoding would be
// garbled in the log.
void LogError(const char *location, const std::exception &e)
{
    AddErrorLog(QString::fromUtf8(location), QString::fromUtf8(e.what()));
}

} // namespace

// Creates the tab's controls and stores them in the public members. It must run before SetRow,
// Row, FillGrid or a handler, as these use the members without a null check. Everything is
// parented under the tab, so Qt deletes it with the page.
QWidget *TBasicOptionsForm::BuildLocationTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabItem2"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *addressRow = new QHBoxLayout;
    addressRow->setContentsMargins(4, 2, 4, 0);
    Edit1 = new QLineEdit(tab);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("住所"));
    SearchEditButton1 = Edit1->addAction(SmallIcon("Search_18"), QLineEdit::TrailingPosition);
    SearchEditButton1->setObjectName(QStringLiteral("SearchEditButton1"));
    SearchEditButton1->setToolTip(QStringLiteral("地図で住所を検索"));
    connect(
        SearchEditButton1, &QAction::triggered, this, &TBasicOptionsForm::SearchEditButton1Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TBasicOptionsForm::SearchEditButton1Click);
    Button1 = new QPushButton(QStringLiteral("地図表示"), tab);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TBasicOptionsForm::Button1Click);
    SpeedButton25 = new QToolButton(tab);
    SpeedButton25->setObjectName(QStringLiteral("SpeedButton25"));
    SpeedButton25->setToolTip(QStringLiteral("現在地にマーカーを移動する（モバイルはGPSを使用）"));
    SpeedButton25->setAutoRaise(true);
    SpeedButton25->setIcon(SmallIcon("Home_18"));
    connect(SpeedButton25, &QToolButton::clicked, this, &TBasicOptionsForm::SpeedButton25Click);
    addressRow->addWidget(Edit1, 1);
    addressRow->addWidget(Button1);
    addressRow->addWidget(SpeedButton25);
    layout->addLayout(addressRow);

    Layout10 = new QWidget(tab);
    Layout10->setObjectName(QStringLiteral("Layout10"));
    Layout10->setAttribute(Qt::WA_StyledBackground);
    // The selector names Layout10 alone, so the grey does not spread to the map view placed inside
    // it.
    Layout10->setStyleSheet(QStringLiteral("#Layout10 { background: #E8E8E8; }"));
    // Button1Click adds the map view to this layout through Layout10->layout(), so it has to exist
    // although it starts empty.
    auto *mapLayout = new QVBoxLayout(Layout10);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Layout10, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(2);
    // Makes one button of the row and connects it to a member function without arguments;
    // clicked's bool is dropped. The lambda captures locals by reference, so it must not be kept
    // beyond this function.
    auto button = [&](const char *name, const char *text, void (TBasicOptionsForm::*click)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), tab);
        b->setObjectName(QString::fromUtf8(name));
        // Four share the row at the window's 320 pixels, whatever their texts ask for.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // With the Ignored policy the text no longer sets a width, so this is the lower limit. At
        // 320 pixels the margins take 8 and the three gaps 6, which leaves 306, or about 76 for
        // each button.
        b->setMinimumWidth(40);
        connect(b, &QPushButton::clicked, this, click);
        buttons->addWidget(b);
        return b;
    };
    SpeedButton20 = button("SpeedButton20", "中央移動", &TBasicOptionsForm::SpeedButton20Click);
    SpeedButton15 = button("SpeedButton15", "地図移動", &TBasicOptionsForm::SpeedButton15Click);
    SpeedButton16 = button("SpeedButton16", "住所取得", &TBasicOptionsForm::SpeedButton16Click);
    SpeedButton17 = button("SpeedButton17", "情報取得", &TBasicOptionsForm::SpeedButton17Click);
    layout->addLayout(buttons);

    StringGrid2 = new QTableWidget(kLocationRowCount, 2, tab);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setFixedHeight(kGridHeight);
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->verticalHeader()->hide();
    StringGrid2->verticalHeader()->setDefaultSectionSize(22);
    // The captions are indexed by row number, so their order and count must match TLocationRow.
    const QStringList captions = LocationRowCaptions();
    for (int row = 0; row < kLocationRowCount; ++row) {
        auto *caption = new QTableWidgetItem(captions[row]);
        // Enabled without the selectable and editable flags, so the user can type only in the
        // value column.
        caption->setFlags(Qt::ItemIsEnabled);
        StringGrid2->setItem(row, 0, caption);
        // Each value cell gets its item here, which is what lets SetRow and Row use item(row, 1)
        // without a check.
        StringGrid2->setItem(row, 1, new QTableWidgetItem);
    }
    // A value typed into the grid is a change like any other.
    connect(StringGrid2, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Skips texts the code writes itself (m_loading), the caption column, and edits made once
        // the page is already pending, so SetPending runs on the first change only.
        if (!m_loading && item->column() == 1 && !m_pending)
            SetPending(true);
    });
    layout->addWidget(StringGrid2);
    return tab;
}

void TBasicOptionsForm::SetColumnWidths()
{
    // Each column 40 % of the window's width, as the page is laid out at any scale.
    const QWidget *frame = window();
    // Multiplies before dividing to stay exact in integers: a 320 pixel window gives 640 / 5 = 128
    // for each column.
    const int column = (frame ? frame->width() : width()) * 2 / 5;
    StringGrid2->setColumnWidth(0, column);
    StringGrid2->setColumnWidth(1, column);
}

// Writes a value without making the page pending, because the itemChanged handler ignores changes
// while m_loading is set. A caller whose write must be applied or cancelled calls SetPending
// itself, as SpeedButton17Click does.
void TBasicOptionsForm::SetRow(TLocationRow row, const QString &text)
{
    // The earlier state is put back instead of false, so a call made in the middle of a larger
    // fill does not end that fill's protection.
    const bool loading = m_loading;
    m_loading = true;
    StringGrid2->item(row, 1)->setText(text);
    m_loading = loading;
}

QString TBasicOptionsForm::Row(TLocationRow row) const
{
    return StringGrid2->item(row, 1)->text();
}

// Takes the texts as they stand in the grid, typed or looked up, without checking them;
// CheckLocationRows does that on Apply.
TLocationRowTexts TBasicOptionsForm::LocationRows() const
{
    TLocationRowTexts rows;
    for (int row = 0; row < kLocationRowCount; ++row)
        rows[static_cast<std::size_t>(row)] = Row(static_cast<TLocationRow>(row));
    return rows;
}

// Writes through SetRow, so refilling the grid never counts as a user's change.
void TBasicOptionsForm::FillGrid(const TLocationRowTexts &rows)
{
    for (int row = 0; row < kLocationRowCount; ++row)
        SetRow(static_cast<TLocationRow>(row), rows[static_cast<std::size_t>(row)]);
    SetColumnWidths();
}

// Every row is read and checked before anything is stored: the home changes whole or not
// at all, and the message names each row that holds something else.
void TBasicOptionsForm::ApplyLocationTab()
{
    const TLocationCheck check = CheckLocationRows(LocationRows(), m_options.Location());
    // No values means at least one row was refused. The typed texts stay in the grid and the page
    // stays pending, so the user can correct them and apply again.
    if (!check.Values) {
        ShowMessage(QStringLiteral("現在地を適用できません。次の値を確認してください。\n")
            + check.Errors.join(u'\n'));
        return;
    }
    // A false result concerns the file only: the options already hold the new home. That is why
    // the grid is refilled and the pending state ends before the failure is reported.
    const bool saved = ApplyLocationValues(m_options, *check.Values);
    // Shows the values as the options now hold them, which may be written differently from what
    // was typed.
    FillGrid(LocationRowsFromOptions(m_options.Location()));
    SetPending(false);
    if (!saved)
        ShowMessage(QStringLiteral("現在地は適用しましたが、設定ファイルに保存できませんでした。"));
}

// True means only that the script was handed to the view, not that the page ran it. With no map
// open the call is refused quietly, so the handlers for the map buttons can call this without
// checking first.
bool TBasicOptionsForm::CallMap(const QString &script, TResultProc reply)
{
    if (!FWebBrowser || FScriptGateBusy || script.isEmpty())
        return false;
    // Covers the issuing alone: a call made from inside CallScript is refused, while one made
    // after it returns goes through even if an earlier reply is still to come.
    FScriptGateBusy = true;
    FWebBrowser->CallScript(script, std::move(reply));
    FScriptGateBusy = false;
    return true;
}

// Opens the map once; while a view exists a further click does nothing. The position is not sent
// here, as the page has yet to load: MapLoaded does that when the page reports itself ready.
void TBasicOptionsForm::Button1Click()
{
    if (FWebBrowser)
        return;
    try {
        FScriptGateBusy = false;
        Button1->setEnabled(false);
        // If the constructor throws, the assignment does not happen and FWebBrowser stays null, so
        // the test at the top lets the next click try again.
        FWebBrowser = new TEdgeGateView(*this, Layout10, 0);
        FWebBrowser->setObjectName(QStringLiteral("WebBrowser"));
        Layout10->layout()->addWidget(FWebBrowser);
        FWebBrowser->show();
    } catch (const std::exception &e) {
        // Without its web view (the plugin missing or broken) the map stays closed and
        // can be tried again; the grid and the address search work without it.
        LogError("TBasicOptionsForm.Button1Click(WebBrowser init)", e);
        Button1->setEnabled(true);
        ShowMessage(QStringLiteral("地図を表示できません：") + QString::fromUtf8(e.what()));
    }
}

void TBasicOptionsForm::MapLoaded()
{
    try {
        if (FMapLoaded)
            return;
        // Only the first report moves the map. A repeated one would throw the user back from
        // wherever the map has been moved since.
        FMapLoaded = true;
        // Starts from the texts in the grid, so a position typed but not yet applied is the one
        // shown.
        CallMap(ScriptCall(QStringLiteral("gotoHere"), {Row(lrLatitude), Row(lrLongitude)}));
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.MapLoaded", e);
    }
}

void TBasicOptionsForm::PosChanged(const QString &lat, const QString &lon)
{
    // Half a position is ignored, so latitude and longitude always change as a pair.
    if (lat.isEmpty() || lon.isEmpty())
        return;
    SetRow(lrLatitude, lat);
    SetRow(lrLongitude, lon);
}

// Runs from the icon in the box and from the return key. The map page does the search, so without
// an open map, or with an empty box, nothing happens.
void TBasicOptionsForm::SearchEditButton1Click()
{
    try {
        const QString address = Edit1->text();
        if (!address.isEmpty())
            CallMap(ScriptCall(QStringLiteral("codeAddress"), {address}));
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SearchEditButton1Click(Geocoding)", e);
    }
}

// Only asks the question; the answer arrives later in AddressReplied. The QPointer turns null when
// the form is destroyed, so a late reply is dropped instead of reaching a deleted object.
void TBasicOptionsForm::SpeedButton16Click()
{
    try {
        // The reply may come after the map was released; it only fills the address box.
        const QPointer<TBasicOptionsForm> self(this);
        CallMap(ScriptCall(QStringLiteral("codeLatLng")), [self](const QString &reply) {
            if (self)
                self->AddressReplied(reply);
        });
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SpeedButton16Click", e);
    }
}

void TBasicOptionsForm::AddressReplied(const QString &reply)
{
    try {
        if (reply.isEmpty())
            return;
        // The table is made at the first reply that needs it and kept for later ones.
        if (!m_cityCodes)
            m_cityCodes = std::make_unique<TCityCodeTable>();
        // Replaces the address only. The area, prefecture and municipality rows keep their values
        // until SpeedButton17Click looks them up.
        Edit1->setText(AddressFromGeocoderReply(reply, m_cityCodes.get()));
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SpeedButton16Click", e);
    }
}

void TBasicOptionsForm::SpeedButton20Click()
{
    try {
        CallMap(ScriptCall(QStringLiteral("centerMarker")));
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SpeedButton20Click(centerMarker)", e);
    }
}

void TBasicOptionsForm::SpeedButton15Click()
{
    try {
        CallMap(ScriptCall(QStringLiteral("setMapCenterToMarkerCenter")));
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SpeedButton15Click(setMapCenterToMarkerCenter)", e);
    }
}

void TBasicOptionsForm::SpeedButton25Click()
{
    // An existing view is not enough: gotoHere is a function of the page, so the page must have
    // loaded first.
    if (!FMapLoaded || !FWebBrowser)
        return;
    // X holds the longitude and Y the latitude, while gotoHere takes the latitude first, as in
    // MapLoaded. The call below therefore passes Y before X.
    const TPointF here = CurrentLocation.PointF;
    CallMap(ScriptCall(QStringLiteral("gotoHere"),
        {FormatLocationNumber(lrLatitude, here.Y), FormatLocationNumber(lrLongitude, here.X)}));
}

// The area, prefecture and municipality of the typed address at once, offline; the
// amplification at the grid's position from J-SHIS on a worker. Rows 2 to 5 are written
// and the page is pending before the answer; the answer fills row 6 unless the tab was
// cancelled or left meanwhile.
void TBasicOptionsForm::SpeedButton17Click()
{
    try {
        const QString address = Edit1->text();
        // One amplification lookup at a time: while one runs, a click changes no row, so its
        // answer cannot land beside another address's area.
        if (address.isEmpty() || AmpLookupBusy())
            return;
        TAreaCodeLocation &areas = AreaCodes();
        // Blanks typed around the address would match nothing.
        areas.SetAddress(address.trimmed());
        SetRow(lrAreaName, areas.AreaName());
        SetRow(lrAreaCode, QString::number(areas.AreaCode()));
        SetRow(lrPrefecture, areas.PrefName());
        SetRow(lrCity, areas.CityName());
        // Needed because SetRow does not do it. It comes before the coordinates are checked, so
        // even when they are refused the four rows written above still wait for Apply or Cancel.
        SetPending(true);
        const std::optional<float> lat = ParseIniSingle(Row(lrLatitude));
        const std::optional<float> lon = ParseIniSingle(Row(lrLongitude));
        if (!lat || !lon) {
            const QString text
                = QStringLiteral("緯度・経度が数値ではないため、地盤増幅率を取得できません（")
                + Row(lrLatitude) + QStringLiteral(", ") + Row(lrLongitude) + u'）';
            AddErrorLog(QStringLiteral("TBasicOptionsForm.SpeedButton17Click"), text);
            ShowMessage(text);
            return;
        }
        const QPointer<TBasicOptionsForm> self(this);
        m_ampLookup->Start(*lat, *lon, kMeshInfoVersion, [self](const QString &amp) {
            if (self)
                self->AmpFactorAnswered(amp);
        });
    } catch (const std::exception &e) {
        LogError("TBasicOptionsForm.SpeedButton17Click", e);
    }
}

// The text goes into the grid as it came; Apply checks it with the other rows. SpeedButton17Click
// has already made the page pending.
void TBasicOptionsForm::AmpFactorAnswered(const QString &ampFactor)
{
    SetRow(lrAmpFactor, ampFactor);
}

} // namespace tavrio

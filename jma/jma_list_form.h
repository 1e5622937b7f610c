#pragma once

#include <QWidget>

#include "common/records.h"
#include "jma/jma_list_updater.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace tavrio {

// The JMA report list ("地震履歴"): a header with the update button, the user's
// location and its realtime intensity, and the list of reports under day headers. It
// only shows what its TJmaListUpdater holds and forwards clicks. UI thread.
class TJmaListForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TJmaListForm)

public:
    explicit TJmaListForm(
        TJmaListUpdater::TSettingsSource settings = {}, QWidget *parent = nullptr);
    ~TJmaListForm() override;

    TJmaListUpdater &Updater() { return *m_updater; }
    // The update button, the automatic timer and the window's first showing.
    bool UpdateNow() { return m_updater->UpdateNow(); }
    // From the realtime monitor: the user's site record, or none.
    void SetCurrentLocation(const TSiteRec *site);
    // The header's place name from CurrentLocation (also when the home was applied).
    void ShowHome();
    // Rebuilds the rows from the model and selects the newest report.
    void SetListview();

    QToolButton *UpdateButton = nullptr;
    QLabel *LocationLabel = nullptr;
    QLabel *Glyph1 = nullptr;
    QToolButton *MinimizeButton = nullptr;
    QListWidget *ListView1 = nullptr;

Q_SIGNALS:
    // A report was chosen; the details page opens it.
    void reportOpened(tavrio::TJmaRec *rec);
    // The "最小化" button.
    void minimizeRequested();

private:
    void ItemClicked(QListWidgetItem *item);

    TJmaListUpdater *m_updater = nullptr; // child QObject
};

} // namespace tavrio

#pragma once

#include <QWidget>

#include "common/records.h"
#include "maps/eew_panel.h"

class QFrame;
class QLabel;
class QTableWidget;
class QToolButton;

namespace tavrio {

// The EEW information panel under the map: the coloured title bar, the five boxes and
// the list of this episode's reports. Its look follows the state computed by
// EEWPanelStateFor; colours come from the InfoPanel settings. UI thread.
class TEEWPanelForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEEWPanelForm)

public:
    explicit TEEWPanelForm(QWidget *parent = nullptr);

    void Init();
    // Init once, then an empty list: every episode starts afresh.
    void InitNow();
    void Clear();
    void SetInfoPanel(const TSiteRec *site, const TEEWRec *report);

    bool PanelVisible() const { return FPanelVisible; }
    int ReportRowCount() const;

    // Colours used from now on; by default those of the settings (or their defaults).
    void SetColors(const TEEWPanelColors &colors)
    {
        m_colors = colors;
        m_colorsSet = true;
    }

Q_SIGNALS:
    void pressed(); // a press anywhere on the panel (closes the drawer)

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TEEWPanelColors Colors() const;
    QWidget *MakeBox(const QString &name, const QString &caption, QFrame **captionBox);
    void SetBoxEnabled(QWidget *box, bool enabled);
    void SetGlyph(QLabel *glyph, int index);
    void FitReportLine();

    static constexpr int kReportLinePixels = 11;
    static constexpr int kReportLineMinPixels = 8;

    QFrame *EEWBase = nullptr;
    QFrame *Rectangle12 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QToolButton *SpeedButton27 = nullptr;
    QWidget *Layout3 = nullptr;
    QWidget *Layout12 = nullptr;
    QWidget *Layout13 = nullptr;
    QWidget *Layout14 = nullptr;
    QWidget *Layout15 = nullptr;
    QFrame *Rectangle2 = nullptr;
    QFrame *Rectangle9 = nullptr;
    QFrame *Rectangle11 = nullptr;
    QFrame *Rectangle10 = nullptr;
    QLabel *Label13 = nullptr;
    QLabel *Glyph2 = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Glyph3 = nullptr;
    QLabel *Glyph4 = nullptr;
    QTableWidget *StringGrid1 = nullptr;

    TEEWPanelColors m_colors;
    bool m_colorsSet = false;
    bool FInited = false;
    bool FPanelVisible = false;
};

} // namespace tavrio

#pragma once

#include <functional>

#include <QFrame>
#include <QImage>
#include <QPointer>

#include "settings/color_model.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace tavrio {

// A horizontal slider whose track shows a picture (a colour run). Only the user's drags,
// clicks and arrow keys raise valueChanged; SetValue is silent.
class TTrackBarWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrackBarWidget)

public:
    TTrackBarWidget(double min, double max, double start, QWidget *parent = nullptr);

    double Value() const { return m_value; }
    void SetValue(double value);
    void SetTrackImage(const QImage &image);
    double Min() const { return m_min; }
    double Max() const { return m_max; }

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The track picture for the current size; the base keeps the picture it was given.
    virtual void FillBitmap() { }
    QRect TrackRect() const;

private:
    void UserSet(double value);

    double m_min;
    double m_max;
    double m_value;
    QImage m_track;
};

// The slider of one colour component (0..255, starting at 127) or of the saturation or
// lightness (0..1, starting at 0.5) of the current colour.
class TColorTrackBar final : public TTrackBarWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorTrackBar)

public:
    TColorTrackBar(TBitmapType bitmapType, QWidget *parent = nullptr);

    TBitmapType BitmapType() const { return FBitmapType; }
    // The lightness slider's run for hue `h` and saturation `s`; other sliders ignore it.
    void UpdateLum(double h, double s);
    // The saturation slider's run for hue `h` and lightness `l`; other sliders ignore it.
    void UpdateSat(double h, double l);

protected:
    void FillBitmap() override;

private:
    TBitmapType FBitmapType;
    double FHue = 0.5;
    double FSat = 0.5;
    double FLum = 0.5;
};

// The saturation-lightness square of one hue, with a ring at the current point.
class TColorQuadWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorQuadWidget)

public:
    explicit TColorQuadWidget(QWidget *parent = nullptr);
    void SetHsl(THsl hsl);
    // The point under `pos` as saturation and lightness.
    THsl HslAt(QPoint pos) const;

Q_SIGNALS:
    void changed(double saturation, double lightness);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    THsl m_hsl;
    QImage m_image;
    double m_imageHue = -1.0;
};

// The vertical hue strip beside the square.
class THueStripWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THueStripWidget)

public:
    explicit THueStripWidget(QWidget *parent = nullptr);
    void SetHue(double hue);
    double Hue() const { return m_hue; }

Q_SIGNALS:
    void changed(double hue);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double m_hue = 0.0;
};

// A colour swatch over a chequer pattern with its caption ("Original", "New") drawn on it
// in black or white, whichever reads on the colour.
class TColorSwatchWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorSwatchWidget)

public:
    TColorSwatchWidget(const QString &caption, QWidget *parent = nullptr);
    void SetColor(quint32 color);
    quint32 Color() const { return m_color; }
    // The caption's colour, 0xFF000000 or 0xFFFFFFFF.
    quint32 LabelColor() const { return m_labelColor; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    quint32 m_color = 0xFFFFFFFFu;
    quint32 m_labelColor = 0xFF000000u;
};

// The colour picker: a panel shown over the window's dimmed pop-up layer (or over the
// window itself when there is none) for one colour chooser at a time. Apply hands the
// colour to ColorEvent and closes; Cancel, or a press on the layer around the panel,
// closes without a change. The state is a TColorPickerModel; the controls show it.
class TColorDialogForm final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TColorDialogForm)

public:
    static constexpr int kWidth = 241;
    static constexpr int kHeight = 294;

    explicit TColorDialogForm(QWidget *parent = nullptr);
    ~TColorDialogForm() override;

    // Where the panel opens: centred on `layer`, which is shown while the panel is open
    // and hidden when it closes. Null: over the window of the panel's parent.
    void SetPopupLayer(QWidget *layer);
    QWidget *PopupLayer() const { return m_layer; }

    void SetOrgColor(quint32 color);
    void SetColor(quint32 color);
    // The current colour, as Apply hands it back.
    quint32 Color() const { return m_model.Color(); }
    const TColorPickerModel &Model() const { return m_model; }
    bool IsHex() const { return FIsHex; }
    bool IsOpen() const { return m_open; }
    // Shows the panel on the RGB page.
    void ShowFormBase();
    // Hides the panel (and the layer it showed).
    void Close();

    // The receiver of Apply; set by the chooser that opens the panel.
    std::function<void(quint32)> ColorEvent;

    QToolButton *BtnRGB = nullptr;
    QToolButton *BtnHSL = nullptr;
    QToolButton *BtnApply = nullptr;
    QToolButton *BtnCancel = nullptr;
    TColorQuadWidget *ColorQuad = nullptr;
    THueStripWidget *ColorPicker1 = nullptr;
    TColorSwatchWidget *ColorBox1 = nullptr; // "Original"
    TColorSwatchWidget *ColorBox = nullptr; // "New"
    QLineEdit *ColorCodeBox = nullptr;
    QStackedWidget *Pages = nullptr;
    TColorTrackBar *RedTrack = nullptr;
    TColorTrackBar *GreenTrack = nullptr;
    TColorTrackBar *BlueTrack = nullptr;
    TTrackBarWidget *HueTrack = nullptr;
    TColorTrackBar *SatTrack = nullptr;
    TColorTrackBar *LumTrack = nullptr;
    TTrackBarWidget *AlphaTrack = nullptr;
    QLineEdit *RedBox = nullptr;
    QLineEdit *GreenBox = nullptr;
    QLineEdit *BlueBox = nullptr;
    QLineEdit *AlphaBox = nullptr;
    QLineEdit *HueBox = nullptr;
    QLineEdit *SatBox = nullptr;
    QLineEdit *LumBox = nullptr;
    QLabel *Rectangle4 = nullptr; // "10"
    QLabel *Rectangle5 = nullptr; // "16"

    void BtnRGBClick();
    void BtnHSLClick();
    void BtnApplyClick();
    void BtnCancelClick();
    void ResetClick();
    void Rectangle4Click();
    void Rectangle5Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void BuildTopBar();
    void BuildColorRow();
    void BuildPages();
    void BuildBottom();
    // Shows the model in every control.
    void ShowModel();
    void ColorBoxChange(QLineEdit *box);
    void NormalizeColorBox(QLineEdit *box);
    void SetIsHex(bool hex);
    void SetDirtyLook(bool dirty);
    void Place();

    TColorPickerModel m_model;
    QPointer<QWidget> m_layer;
    bool FIsHex = false;
    bool m_open = false;
    int m_dirtyLook = -1;
};

} // namespace tavrio

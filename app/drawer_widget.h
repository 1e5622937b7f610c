#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tavrio {

// The drawer menu (MultiView1): about block, page buttons, the monitor switch and the
// realtime index choice. It lies over the left part of the page area while open.
class TDrawerWidget final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDrawerWidget)

public:
    explicit TDrawerWidget(QWidget *parent = nullptr);

    QLabel *AppNameLabel = nullptr;
    QLabel *SiteLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QLabel *OSNameLabel = nullptr;
    QPushButton *SpeedButton37 = nullptr; // "Tavrio サイトへ"
    QPushButton *MenuButton1 = nullptr; // 詳細設定, tag 2
    QPushButton *MenuButton2 = nullptr; // 基本設定, tag 3
    QPushButton *MenuButton3 = nullptr; // 火山カメラ, tag 11
    QPushButton *MenuButton5 = nullptr; // 訓練, tag 7
    QPushButton *MenuButton4 = nullptr; // ファイル, tag 4
    QPushButton *MenuButton6 = nullptr; // 終了, tag 0
    QCheckBox *Switch1 = nullptr; // 強震モニタ
    QFrame *Rectangle22 = nullptr; // push reception (phones only)
    QCheckBox *Switch2 = nullptr;
    QComboBox *ComboBox2 = nullptr; // category
    QComboBox *ComboBox1 = nullptr; // index

    QList<QPushButton *> PageButtons() const;

Q_SIGNALS:
    // A press on a page button, with the keyboard modifiers of that press.
    void pagePressed(QPushButton *button, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tavrio

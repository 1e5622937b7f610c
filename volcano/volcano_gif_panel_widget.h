#pragma once

#include <functional>

#include <QInputDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;

class QLabel;
class QPushButton;
class QToolButton;

namespace tavrio {

// The GIF panel of the details page: an expander "Gif アニメ作成" whose header carries,
// while it is open, the "レベル補正" check box and the "Gif作成" button; inside, the file
// name, the start and end frames, the two frame times, looping and the comment. It holds
// the values; the page makes the file. UI thread.
class TVolcanoGifPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVolcanoGifPanel)

public:
    struct TDefaults {
        QString FileName;
        int FrameTime = 300; // ms
        int LastFrameTime = 2000; // ms
        bool Loop = true;
        QString Comment;
    };

    explicit TVolcanoGifPanel(QWidget *parent = nullptr);

    // Opens or closes the panel. Opening fills every value from `defaults` (set with
    // SetDefaults) and clears the start and end frames.
    void SetExpanded(bool expanded);
    bool IsExpanded() const;
    void SetDefaults(const TDefaults &defaults) { m_defaults = defaults; }

    QString FileName() const;
    QString StartFrame() const;
    QString EndFrame() const;
    int FrameTime() const;
    int LastFrameTime() const;
    bool Loop() const;
    QString Comment() const;
    bool LevelCorrection() const;

    // The one-line input dialog of the file name or the comment while it is open.
    QInputDialog *InputDialog() const { return m_input; }

    QToolButton *ExpanderButton = nullptr; // "Gif アニメ作成"
    QCheckBox *LevelCheckBox = nullptr; // "レベル補正"
    QPushButton *MakeGifButton = nullptr; // "Gif作成" (SpeedButton9)
    QWidget *Content = nullptr;
    QLabel *Label14 = nullptr; // file name
    QLabel *Label15 = nullptr; // start frame
    QLabel *Label16 = nullptr; // end frame
    QLabel *Label17 = nullptr; // frame time
    QLabel *Label18 = nullptr; // last-frame time
    QLabel *Label19 = nullptr; // comment
    QCheckBox *LoopCheckBox = nullptr;
    QPushButton *StartFrameButton = nullptr; // "このフレームを開始フレームに指定"
    QPushButton *EndFrameButton = nullptr; // "このフレームを終了フレームに指定"
    QToolButton *FileNameClearButton = nullptr;
    QToolButton *CommentClearButton = nullptr;
    QToolButton *FrameTimeMinus = nullptr;
    QToolButton *FrameTimePlus = nullptr;
    QToolButton *LastFrameTimeMinus = nullptr;
    QToolButton *LastFrameTimePlus = nullptr;

    // The position label's text the frame buttons copy ("3/20").
    std::function<QString()> CurrentPosition;

Q_SIGNALS:
    void makeGifRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AskText(QLabel *label, const QString &title, const QString &prompt);

    TDefaults m_defaults;
    QPointer<QInputDialog> m_input;
};

} // namespace tavrio

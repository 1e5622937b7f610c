#pragma once

#include <QWidget>

#include "app/file_viewer.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavrio {

// The file viewer page (TabItem4): the program folder's logs, lists and pictures, a text
// viewer and a picture viewer. Browsing and deleting follow TFileViewerModel.
class TFileViewerPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFileViewerPage)

public:
    explicit TFileViewerPage(const QString &root, QWidget *parent = nullptr);

    void InitFileViewer();
    void ResetFileViewer();
    void ClearListview2();
    // Opens an entry as its arrow does.
    void OpenEntry(int row);
    // Deletes the selected file after asking through Confirm.
    void SpeedButton32Click();
    void SpeedButton33Click();
    void SpeedButton34Click();
    void SetHitTest(bool on);

    TFileViewerModel &Model() { return m_model; }

    QToolButton *BackButton = nullptr; // tag 4
    QLineEdit *Edit2 = nullptr;
    QListWidget *ListView1 = nullptr;
    QLabel *Label2 = nullptr;
    QStackedWidget *TabControl2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QScrollArea *ImageViewerArea = nullptr;
    QLabel *ImageViewer1 = nullptr;

    // Asked before a file is deleted; the dialog by default, tests answer themselves.
    std::function<bool(const QString &question)> Confirm;

private:
    void Fill();

    TFileViewerModel m_model;
};

} // namespace tavrio

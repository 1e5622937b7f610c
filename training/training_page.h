#pragma once

#include <memory>

#include <QWidget>

#include "common/queues.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavrio {

class TTrainingConsole;

// The training page (the content of TrainingBase): the event list with its search box,
// the epicentre page, the details page with the start button and the details pane.
// Shows the console's state and forwards the user's actions; the rules live in
// TTrainingConsole.
class TTrainingPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTrainingPage)

public:
    // `queue` carries the drill's reports to the monitor.
    explicit TTrainingPage(std::shared_ptr<TTrainingQueue> queue, QWidget *parent = nullptr);
    ~TTrainingPage() override;

    TTrainingConsole &Console() { return *m_console; }
    // The main window's back button rule: "not on the first tab" takes the console back.
    bool OnFirstTab() const;
    void GotoFirstTab();
    // The idle release of the loaded events: armed when the user leaves the page from
    // its list page, disarmed when the page is entered.
    void SetFreeTimer();
    void ResetFreeTimer();

    // The back button (tag 7); the main window connects it.
    QToolButton *BackButton = nullptr;

private:
    void BuildListPage(QWidget *page);
    void BuildEpicenterPage(QWidget *page);
    void BuildDetailsPage(QWidget *page);
    void Refresh(int what);
    void FillEvents();
    void FillReports();
    void ListView1Clicked(QTreeWidgetItem *item, int column);

    TTrainingConsole *m_console = nullptr; // child QObject

    QStackedWidget *m_pages = nullptr;
    QDateEdit *DateEdit1 = nullptr;
    QDateEdit *DateEdit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QButtonGroup *m_sortGroup = nullptr;
    QLabel *Label1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *Label10 = nullptr;
    QListWidget *ListView2 = nullptr;
    QToolButton *m_paneToggle = nullptr;
    QWidget *m_pane = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
};

} // namespace tavrio

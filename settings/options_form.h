#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tavrio {

class TColorDialogForm;
class TOptionRowWidget;
class TOptions;
class TOptionsItem;
class TOptionsItemList;

// The advanced settings page ("詳細設定"): a menu bar with one button per settings section,
// the generated rows of the chosen section and the Apply, Cancel and Default buttons.
// Apply writes the shown section into the ini file and leaves its name in
// LastAppliedOptions for the monitor's next tick. The colour picker belongs to this page
// and opens over the pop-up layer the window hands in.
//
// UI thread only.
class TOptionsForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOptionsForm)

public:
    // `options` must outlive the form.
    explicit TOptionsForm(TOptions &options, QWidget *parent = nullptr);
    ~TOptionsForm() override;

    // The window's dimmed background over the page area: the colour picker is shown centred
    // on it. Without one the picker opens over this form's own window.
    void SetPopupLayer(QWidget *layer);

    // The busy indicator of the window, started while a section's rows are built. Optional.
    std::function<void()> BusyStart;
    std::function<void()> BusyEnd;

    // The section shown, or null before a menu button was pressed.
    TOptionsItemList *CurrentItemList() const { return m_currentItemList; }
    // The shown section's rows, in item order (headers included).
    const std::vector<TOptionRowWidget *> &Rows() const { return m_rows; }
    // True while the shown section holds changes that were neither applied nor cancelled
    // (Apply is enabled).
    bool HasPendingChanges() const;
    // Shows section `tag` (its position in the options' class list), as its menu button
    // does without the lock and busy checks.
    void ShowSection(int tag);
    TColorDialogForm &ColorDialog() { return *m_colorDialog; }

    // The page bar's back button (tag 2); the window connects it.
    QAbstractButton *BackButton = nullptr;
    // One button per section with a menu caption, in menu order; the "tag" property is the
    // section's position in the options' class list.
    std::vector<QToolButton *> MenuButtons;
    QScrollArea *HorzScrollBox1 = nullptr; // the section menu
    QScrollArea *VertScrollBox1 = nullptr; // the rows
    QToolButton *SpeedButton3 = nullptr; // Apply
    QToolButton *SpeedButton4 = nullptr; // Cancel
    QToolButton *SpeedButton5 = nullptr; // Default
    QToolButton *SpeedButton7 = nullptr; // menu: scroll to the left
    QToolButton *SpeedButton8 = nullptr; // menu: scroll to the right

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu(QWidget *bar);
    void BuildButtons(QWidget *bar);
    void MenuButtonClick(int tag);
    void FreeControls();
    void CreateControls();
    void SectionChange(TOptionsItem &item);
    void SpeedButton3Click(); // Apply
    void SpeedButton4Click(); // Cancel
    void SpeedButton5Click(); // Default
    void SetButtonStates(bool changed);
    void SetMenuEnabled(bool enabled);
    void ScrollMenu(int dx);

    TOptions &m_options;
    TOptionsItemList *m_currentItemList = nullptr;
    std::vector<TOptionRowWidget *> m_rows;
    QWidget *m_rowsBase = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_menuBar = nullptr;
    QButtonGroup *m_menuGroup = nullptr;
    TColorDialogForm *m_colorDialog = nullptr;
    // Tells whether the picker still exists: it moves onto the pop-up layer, which may go first.
    QPointer<QWidget> m_colorDialogGuard;
};

} // namespace tavrio

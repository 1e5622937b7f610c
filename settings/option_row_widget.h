#pragma once

#include <QFrame>

#include "settings/option_value.h"

class QAction;
class QLabel;

namespace tavrio {

class TColorDialogForm;
class TOptionsItem;

// One row of the settings editor, generated from an option item: a grey heading for a
// header, otherwise the caption (blue while the value differs from the default), the edit
// control for the item's type and the hint under it. The row moves values between its
// control and the item only when asked; every change the user makes raises `changed`.
//
// Controls by type: text - line edit (a font name - editable list of the installed fonts;
// a secret - masked, with a reveal button); folder and file - line edit with a chooser
// button; integer and decimal - TNumberBoxEx; Boolean - check box "はい"/"いいえ"; choice
// list - TComboBoxEx; colour - TColorComboEx.
class TOptionRowWidget final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOptionRowWidget)

public:
    // `picker` serves the colour chooser of a colour item. The item must outlive the row.
    TOptionRowWidget(TOptionsItem &item, TColorDialogForm *picker, QWidget *parent = nullptr);
    ~TOptionRowWidget() override;

    TOptionsItem &Item() const { return m_item; }
    bool IsHeader() const;

    // The item's value into the control; the caption takes the colour of the value.
    void SetValueToControl();
    // The item's default into the control; the caption turns black.
    void SetDefaultValueToControl();
    // The control's content into the item's value. A decimal number the control shows as
    // the value is written keeps the value's own precision.
    void SetControlToValue();
    // The caption's colour from the item's value (after the value was stored).
    void RefreshCaption();

    // True when the user changed the control (or Default filled it) since the value was
    // last put into it.
    bool Touched() const { return m_touched; }

    QLabel *Caption() const { return FCaption; }
    quint32 CaptionColor() const;
    // The edit control (null for a header).
    QWidget *Control() const { return FControl; }
    QLabel *HintLabel() const { return FHintLabel; }
    // The reveal button of a masked text, or null.
    QAction *SubControl() const { return FSubControl; }
    // The chooser button of a folder or file, or null.
    QAction *EditButton() const { return FEditButton; }

Q_SIGNALS:
    void changed(TOptionsItem &item);

private:
    void CreateControl(TColorDialogForm *picker);
    void CreateHeader();
    QWidget *NewControl(TColorDialogForm *picker);
    void ConnectControl();
    void ShowValue(const TOptionValue &value);
    void SetCaptionColor(quint32 color);
    void ChoosePath();
    void OnChange();

    TOptionsItem &m_item;
    QLabel *FCaption = nullptr;
    QWidget *FControl = nullptr;
    QAction *FSubControl = nullptr;
    QAction *FEditButton = nullptr;
    QLabel *FHintLabel = nullptr;
    QFrame *FSeparator = nullptr;
    bool m_touched = false;
};

} // namespace tavrio

/*
 * Three edit controls that take a new value only while m_focusedByClick is set. Focus, a mouse
 * press and, in the combo boxes, the opening of the list set it; losing the focus clears it. The
 * base class's change signal runs IndexChanged, TextChanged or NumberChanged, which puts m_value
 * back while the flag is clear and otherwise stores the new value and emits valueChange.
 * SetInitValue blocks signals, so a value set through it passes none of these checks.
 */
#include "settings/guarded_edit_widget.h"

#include <QCompleter>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace tavrio {

TComboBoxEx::TComboBoxEx(QWidget *parent)
    : QComboBox(parent)
{
    // Click and Tab give the focus; the wheel does not.
    setFocusPolicy(Qt::StrongFocus);
    // The signal comes for changes made by code too. When the first entry is added to an empty
    // list, Qt selects index 0; with the flag clear and m_value at -1, IndexChanged sets it back
    // to -1.
    connect(this, &QComboBox::currentIndexChanged, this, &TComboBoxEx::IndexChanged);
}

void TComboBoxEx::SetInitValue(int value)
{
    m_value = value;
    const QSignalBlocker block(this);
    setCurrentIndex(value);
}

void TComboBoxEx::showPopup()
{
    m_focusedByClick = true;
    QComboBox::showPopup();
}

void TComboBoxEx::mousePressEvent(QMouseEvent *event)
{
    m_focusedByClick = true;
    QComboBox::mousePressEvent(event);
}

void TComboBoxEx::focusInEvent(QFocusEvent *event)
{
    m_focusedByClick = true;
    QComboBox::focusInEvent(event);
}

// The flag stays while the drop-down closes: the list hides itself before it sets the
// chosen entry. It goes with the focus (the drop-down does not take it).
void TComboBoxEx::focusOutEvent(QFocusEvent *event)
{
    // The opening list takes the focus with this reason; clearing the flag for it would make
    // IndexChanged undo the user's choice.
    if (event->reason() != Qt::PopupFocusReason)
        m_focusedByClick = false;
    QComboBox::focusOutEvent(event);
}

void TComboBoxEx::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TComboBoxEx::IndexChanged(int index)
{
    if (!m_focusedByClick) {
        // Without the block, setCurrentIndex would emit currentIndexChanged and enter this method
        // again.
        const QSignalBlocker block(this);
        setCurrentIndex(m_value);
        return;
    }
    if (index == m_value)
        return;
    // Stored before the signal, so a receiver that calls Value() gets the new index.
    m_value = index;
    Q_EMIT valueChange();
}

// ---------------------------------------------------------------------------------------

TComboEditEx::TComboEditEx(QWidget *parent)
    : QComboBox(parent)
{
    // Has to come before the completer() calls: it creates the line edit and its completer.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Matching names are offered under the box; typing is never completed in place, which
    // would store a name the user did not type.
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::editTextChanged, this, &TComboEditEx::TextChanged);
}

void TComboEditEx::SetInitValue(const QString &value)
{
    m_value = value;
    const QSignalBlocker block(this);
    setEditText(value);
}

void TComboEditEx::showPopup()
{
    m_focusedByClick = true;
    QComboBox::showPopup();
}

void TComboEditEx::mousePressEvent(QMouseEvent *event)
{
    m_focusedByClick = true;
    QComboBox::mousePressEvent(event);
}

void TComboEditEx::focusInEvent(QFocusEvent *event)
{
    m_focusedByClick = true;
    QComboBox::focusInEvent(event);
}

void TComboEditEx::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        m_focusedByClick = false;
    QComboBox::focusOutEvent(event);
}

void TComboEditEx::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TComboEditEx::TextChanged(const QString &text)
{
    if (!m_focusedByClick) {
        const QSignalBlocker block(this);
        setEditText(m_value);
        return;
    }
    // The comparison minds case: "arial" typed over "Arial" counts as a change.
    if (text == m_value)
        return;
    m_value = text;
    Q_EMIT valueChange();
}

// ---------------------------------------------------------------------------------------

TNumberBoxEx::TNumberBoxEx(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Numbers are written with a point, whatever the system's language.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(locale);
    // Each keystroke that makes a valid number reaches NumberChanged at once, while the flag is
    // set. Without tracking, a typed number could arrive as late as the loss of focus, when
    // focusOutEvent has already cleared the flag, and would be undone.
    setKeyboardTracking(true);
    setAccelerated(true);
    connect(this, &QDoubleSpinBox::valueChanged, this, &TNumberBoxEx::NumberChanged);
}

void TNumberBoxEx::SetInitValue(double value)
{
    const QSignalBlocker block(this);
    // Range and decimals have to be set before this call: with a range of 0 to 10, 12 is held as
    // 10.
    setValue(value);
    // What the box holds: its range and decimals may have pulled the value in.
    m_value = this->value();
}

void TNumberBoxEx::mousePressEvent(QMouseEvent *event)
{
    m_focusedByClick = true;
    QDoubleSpinBox::mousePressEvent(event);
}

void TNumberBoxEx::focusInEvent(QFocusEvent *event)
{
    m_focusedByClick = true;
    QDoubleSpinBox::focusInEvent(event);
}

void TNumberBoxEx::focusOutEvent(QFocusEvent *event)
{
    m_focusedByClick = false;
    QDoubleSpinBox::focusOutEvent(event);
}

void TNumberBoxEx::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QDoubleSpinBox::wheelEvent(event);
}

void TNumberBoxEx::NumberChanged(double value)
{
    if (!m_focusedByClick) {
        const QSignalBlocker block(this);
        setValue(m_value);
        return;
    }
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChange();
}

} // namespace tavrio

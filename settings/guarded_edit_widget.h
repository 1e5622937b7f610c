#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>

namespace tavrio {

// The settings editor's edit controls that ignore accidental changes. Each keeps the last
// accepted value and a flag that is set while the user works the control: from a click, the
// opening of its drop-down or the input focus (so keyboard users can tab in and type) until
// the focus leaves. A change of the shown value while the flag is clear is undone at once,
// and a mouse wheel turned over a control that does not have the focus passes on to the
// page (it scrolls the rows instead of changing a setting).

// Drop-down list of choices; the value is the chosen index.
class TComboBoxEx final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TComboBoxEx)

public:
    explicit TComboBoxEx(QWidget *parent = nullptr);

    // Sets the accepted value and shows it, without valueChange.
    void SetInitValue(int value);
    int Value() const { return m_value; }
    bool FocusedByClick() const { return m_focusedByClick; }

    void showPopup() override;

Q_SIGNALS:
    // The user chose another entry.
    void valueChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void IndexChanged(int index);

    int m_value = -1;
    bool m_focusedByClick = false;
};

// Editable combo box for a text, offering a list (the font names).
class TComboEditEx final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TComboEditEx)

public:
    explicit TComboEditEx(QWidget *parent = nullptr);

    void SetInitValue(const QString &value);
    const QString &Value() const { return m_value; }
    bool FocusedByClick() const { return m_focusedByClick; }

    void showPopup() override;

Q_SIGNALS:
    // The user typed or chose another text.
    void valueChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void TextChanged(const QString &text);

    QString m_value;
    bool m_focusedByClick = false;
};

// Spin box with typed entry for whole numbers (0 decimals) and decimal numbers.
class TNumberBoxEx final : public QDoubleSpinBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TNumberBoxEx)

public:
    explicit TNumberBoxEx(QWidget *parent = nullptr);

    void SetInitValue(double value);
    double Value() const { return m_value; }
    bool FocusedByClick() const { return m_focusedByClick; }

Q_SIGNALS:
    // The user typed or stepped to another number.
    void valueChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void NumberChanged(double value);

    double m_value = 0.0;
    bool m_focusedByClick = false;
};

} // namespace tavrio

#pragma once

#include <QWidget>

namespace tavrio {

// The narrow, frameless main window. Pages and panels arrive as their subsystems do.
class TMainForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainForm)

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace tavrio

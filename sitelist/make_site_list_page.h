#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "sitelist/site_list_builder.h"

class QLabel;

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavrio {

// The site list builder's page: a banner asking for the build, Start and Stop, the count
// of sites without a station, progress and a log. The build itself is the builder's.
class TMakeSpotListForm final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMakeSpotListForm)

public:
    explicit TMakeSpotListForm(QWidget *parent = nullptr);

    TSiteListBuilder &Builder() { return m_builder; }
    // The closing message of the last build while it is open: the one saying the file was
    // saved, or the warning saying why nothing was; null for the other.
    QMessageBox *SavedMessage() const { return m_saved ? m_savedMessage.data() : nullptr; }
    QMessageBox *FailedMessage() const { return m_saved ? nullptr : m_savedMessage.data(); }

    QWidget *Rectangle2 = nullptr;
    QToolButton *BackButton = nullptr; // tag 10
    QPushButton *Button5 = nullptr; // Start
    QPushButton *Button2 = nullptr; // Stop
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

public:
    // Start: begins a build unless one is running; the result comes in BuildFinished.
    void Button5Click();
    void Button2Click();

private:
    void BuildFinished(const QString &path);

    TSiteListBuilder m_builder;
    QPointer<QMessageBox> m_savedMessage; // cleared when the user closes it
    bool m_saved = false; // what m_savedMessage says
};

} // namespace tavrio

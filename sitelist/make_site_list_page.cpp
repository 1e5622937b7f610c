/*
 * Builds the page that runs a site list build and shows how it goes. The constructor lays out the
 * widgets and hands the builder hooks that write to the log, the miss label and the progress bar.
 * Start launches the build, whose result arrives in BuildFinished as a path, and Stop passes a
 * cancel to the builder. BuildFinished turns Start back on and opens one message box for success
 * or failure.
 */
#include "sitelist/make_site_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/page_bar_widget.h"

namespace tavrio {

TMakeSpotListForm::TMakeSpotListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Layout1"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);
    auto *bar = new TPageBarWidget(QStringLiteral("SiteListBar"), QStringLiteral("SpeedButton40"),
        10, QStringLiteral("サイトリスト"), this);
    BackButton = bar->BackButton;
    root->addWidget(bar);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    root->addLayout(layout, 1);

    Rectangle2 = new QWidget(this);
    Rectangle2->setObjectName(QStringLiteral("Rectangle2"));
    Rectangle2->setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, so the colour stays on the banner and is not
    // inherited by the labels inside it. Changing the name without the selector loses the
    // background.
    Rectangle2->setStyleSheet(QStringLiteral("#Rectangle2 { background: #FF4500; }"));
    auto *bannerLayout = new QVBoxLayout(Rectangle2);
    for (const QString &text : {QStringLiteral("サイトリストの更新が必要です。"),
             QStringLiteral("［スタート］ボタンをクリックし、保存終了のメッセージが表示されたら、"
                            "Tavrioを再起動してください。")}) {
        auto *label = new QLabel(text, Rectangle2);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: white;"));
        bannerLayout->addWidget(label);
    }
    layout->addWidget(Rectangle2);

    auto *buttons = new QHBoxLayout;
    Button5 = new QPushButton(QStringLiteral("Start"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button2 = new QPushButton(QStringLiteral("Stop"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Label1 = new QLabel(QStringLiteral("Error:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    buttons->addWidget(Button5);
    buttons->addWidget(Button2);
    buttons->addWidget(Label1, 1);
    layout->addLayout(buttons);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // With the range 0 to 1 and the value 0 the bar stands empty until the builder sets a range; a
    // range of 0 to 0 would show Qt's moving busy indicator instead.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(Memo1, 1);

    // The hooks touch widgets directly, so they must be called on the GUI thread and only while
    // this page exists. They are set before the buttons are connected, so no click can start a
    // build without them.
    TSiteListBuilder::THooks hooks;
    hooks.AddMemoLine = [this](const QString &line) { Memo1->appendPlainText(line); };
    hooks.SetMissCount = [this](int misses) {
        Label1->setText(QStringLiteral("Error: ") + QString::number(misses));
    };
    hooks.SetProgressRange = [this](int max) { ProgressBar1->setRange(0, max); };
    hooks.SetProgress = [this](int value) { ProgressBar1->setValue(value); };
    m_builder.SetHooks(std::move(hooks));

    connect(Button5, &QPushButton::clicked, this, &TMakeSpotListForm::Button5Click);
    connect(Button2, &QPushButton::clicked, this, &TMakeSpotListForm::Button2Click);
}

void TMakeSpotListForm::Button5Click()
{
    // The download runs on the builder's thread, so the window and the monitor go on with
    // the site list they have meanwhile. Start stays off until the build is over.
    if (!m_builder.StartBuild(this, [this](const QString &path) { BuildFinished(path); }))
        return;
    // Only BuildFinished enables the button again, so it is switched off only once StartBuild has
    // accepted the build. The callback has to come after this line; if it ran inside StartBuild,
    // Start would stay disabled.
    Button5->setEnabled(false);
}

// An empty path means the build failed, and the text then comes from the builder; any other path
// counts as saved.
void TMakeSpotListForm::BuildFinished(const QString &path)
{
    Button5->setEnabled(true);
    // A box left open from an earlier build is closed first, so two results never stand side by
    // side.
    if (m_savedMessage)
        m_savedMessage->close();
    // Not exec(): the page must not hold a nested loop open until the user answers.
    m_saved = !path.isEmpty();
    if (!m_saved) {
        m_savedMessage = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrio"),
            m_builder.FailureMessage(), QMessageBox::Ok, this);
        m_savedMessage->setObjectName(QStringLiteral("FailedMessage"));
    } else {
        m_savedMessage = new QMessageBox(QMessageBox::Information, QStringLiteral("Tavrio"),
            QStringLiteral("新しいサイトリストを保存しました。Tavrioを再起動してください。"),
            QMessageBox::Ok, this);
        m_savedMessage->setObjectName(QStringLiteral("SavedMessage"));
    }
    // Closing the box also deletes it, so nothing here frees it.
    m_savedMessage->setAttribute(Qt::WA_DeleteOnClose);
    m_savedMessage->open();
}

void TMakeSpotListForm::Button2Click()
{
    // Start is left as it is here; it comes back on through BuildFinished.
    m_builder.Cancel();
}

} // namespace tavrio

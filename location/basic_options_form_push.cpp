// The push message tab ("通知") of the basic settings page.

#include "location/basic_options_form.h"

#include <exception>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/date_time.h"
#include "common/log.h"
#include "common/push_services.h"
#include "location/basic_options_form_parts.h"
#include "location/test_message.h"
#include "settings/last_applied_options.h"
#include "settings/options.h"

namespace tavrio {

namespace {

// The history lines of a test message: the status and the answer when the service took
// it, else the status (or that no answer came) and the service's error text.
QString TestOutcomeHistory(const TPushOutcome &outcome)
{
    // When the service's answer has no text, its name stands in, so the entry still says who took
    // the message.
    if (outcome.Success)
        return TestMessageHistory(
            outcome.Text.isEmpty() ? outcome.Service : outcome.Text, outcome.StatusCode);
    // A status of 0 or below means no answer came. So 404 gives the head "---- 404 ----", and 0
    // gives "---- 送信失敗 ----".
    const QString head
        = outcome.StatusCode > 0 ? QString::number(outcome.StatusCode) : QStringLiteral("送信失敗");
    return QStringLiteral("---- ") + head + QStringLiteral(" ----\n") + outcome.Service
        + QStringLiteral(": ") + outcome.Text + QStringLiteral("\n");
}

} // namespace

// Builds the tab whose controls act at once through their own handlers instead of waiting for
// Apply. It must run before LoadPushTab, which fills these controls without a null check.
QWidget *TBasicOptionsForm::BuildPushTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("TabItem3"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);

    auto *sendBar = new QWidget(tab);
    sendBar->setObjectName(QStringLiteral("Layout15"));
    auto *sendLayout = new QHBoxLayout(sendBar);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    auto *desktop = new QLabel(QStringLiteral("デスクトップ用"), sendBar);
    desktop->setStyleSheet(QStringLiteral("color: #707070; font-weight: bold;"));
    sendLayout->addWidget(desktop);
    sendLayout->addWidget(new QLabel(QStringLiteral("緊急地震速を自動配信する"), sendBar), 1);
    Switch3 = new QCheckBox(sendBar);
    Switch3->setObjectName(QStringLiteral("Switch3"));
    // toggled also fires when the code calls setChecked. Without the m_loading test, loading the
    // tab would write the settings straight back to the file.
    connect(Switch3, &QCheckBox::toggled, this, [this] {
        if (!m_loading)
            Switch3Switch();
    });
    sendLayout->addWidget(Switch3);
    layout->addWidget(sendBar);

    auto *group = new QGroupBox(QStringLiteral("送信の種類"), tab);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    RadioButton1 = new QRadioButton(QStringLiteral("全デバイスに一斉送信"), group);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("特定デバイスに送信"), group);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // The group makes the two choices exclusive. No handler is connected to them here:
    // Button2Click reads the choice when a test is sent.
    auto *targets = new QButtonGroup(group);
    targets->addButton(RadioButton1);
    targets->addButton(RadioButton2);
    groupLayout->addWidget(RadioButton1);
    groupLayout->addWidget(RadioButton2);
    Button2 = new QPushButton(QStringLiteral("テスト送信"), group);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &TBasicOptionsForm::Button2Click);
    groupLayout->addWidget(Button2);
    groupLayout->addWidget(new QLabel(QStringLiteral("送信先スマホのDeviceToken"), group));
    Memo4 = new QPlainTextEdit(group);
    Memo4->setObjectName(QStringLiteral("Memo4"));
    Memo4->setFixedHeight(60);
    groupLayout->addWidget(Memo4);
    Button3 = new QPushButton(QStringLiteral("トークン保存"), group);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Button3, &QPushButton::clicked, this, &TBasicOptionsForm::Button3Click);
    groupLayout->addWidget(Button3);
    layout->addWidget(group);

    layout->addWidget(MakeHeading(QStringLiteral("送信履歴"), tab));
    Memo2 = new QPlainTextEdit(tab);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    // The user can select and copy the history, while Button2Click still appends to it from code.
    Memo2->setReadOnly(true);
    layout->addWidget(Memo2, 1);
    return tab;
}

// Shows the stored notification settings. m_loading is false afterwards whatever it was before, so
// this must not be called in the middle of another fill.
void TBasicOptionsForm::LoadPushTab()
{
    const TOptionsNotification &n = m_options.Notification();
    m_loading = true;
    Switch3->setChecked(n.SendEnabled());
    RadioButton1->setChecked(n.ToTopic());
    RadioButton2->setChecked(!n.ToTopic());
    Memo4->setPlainText(n.ToDeviceToken());
    m_loading = false;
}

// The push settings this tab changes take effect at once: into the file, and noted for
// the monitor, which reads them when a warning starts.
void TBasicOptionsForm::SaveNotification()
{
    TOptionsNotification &n = m_options.Notification();
    // Puts the section's values into the ini data first; saving before this would write the old
    // ones.
    n.WriteIni();
    if (!m_options.SaveIni(QStringLiteral("TBasicOptionsForm.SaveNotification")))
        ShowMessage(QStringLiteral("設定は変更しましたが、設定ファイルに保存できませんでした。"));
    // Noted even if saving failed, because the options have already changed and the monitor should
    // follow them.
    NoteAppliedSection(n.SectionName());
}

void TBasicOptionsForm::Switch3Switch()
{
    // The option is set first, since SaveNotification writes what the options hold and not what
    // the controls show.
    m_options.Notification().SetSendEnabled(Switch3->isChecked());
    SaveNotification();
}

void TBasicOptionsForm::Button3Click()
{
    // Trimming drops blanks and line breaks that come along when a token is pasted. An empty box
    // clears the stored token.
    m_options.Notification().SetToDeviceToken(Memo4->toPlainText().trimmed());
    SaveNotification();
}

// Sends one test message with the stored service settings, title and body; only the target is read
// from the controls. The switch for automatic sending is not looked at here. The answer arrives
// later and is added to the history.
void TBasicOptionsForm::Button2Click()
{
    try {
        const TOptionsNotification &n = m_options.Notification();
        const TPushSettings settings = PushSettingsFromSection(n);
        // Gives the name of a setting that is lacking, or an empty text when the chosen service
        // has what it needs.
        const QString missing = MissingPushSetting(settings);
        if (!missing.isEmpty()) {
            // Nothing to send with: say which setting the chosen service needs.
            Memo2->appendPlainText(QStringLiteral("---- 送信できません ----\n%1 "
                                                  "が設定されていません（詳細設定の「通知」）\n")
                                       .arg(missing));
            return;
        }
        TPushMessage message;
        message.Title = TestMessageTitle(n.Title(), CorrectedNow());
        message.Body = TestMessageBody(n.Body());
        // Uses the token in the box, saved or not, so it can be tried before Button3Click stores
        // it. For all devices the token stays empty.
        message.DeviceToken = RadioButton2->isChecked() ? Memo4->toPlainText() : QString();
        message.Kind = TPushKind::Test;
        // The answer may come after the page is gone; the QPointer is then null and the outcome is
        // dropped.
        const QPointer<TBasicOptionsForm> self(this);
        SendPushMessage(settings, message, [self](const TPushOutcome &outcome) {
            if (self)
                self->Memo2->appendPlainText(TestOutcomeHistory(outcome));
        });
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("TMainForm.Button2Click"), QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio

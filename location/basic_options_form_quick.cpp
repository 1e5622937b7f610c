// The quick settings tab ("基本") of the basic settings page.

#include "location/basic_options_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "location/basic_options_form_parts.h"

namespace tavrio {

namespace {

// The caption follows the box's state. Both the toggled handler and PutQuickSettings come through
// here, so the two stay in step.
void SetCheckText(QCheckBox *box)
{
    box->setText(box->isChecked() ? QStringLiteral("はい") : QStringLiteral("いいえ"));
}

} // namespace

// Stores the controls in the members that PutQuickSettings and QuickSettingsShown use, so it must
// run before either of them.
QWidget *TBasicOptionsForm::BuildQuickTab()
{
    auto *tab = new QScrollArea(this);
    tab->setObjectName(QStringLiteral("TabItem1"));
    tab->setWidgetResizable(true);
    tab->setFrameShape(QFrame::NoFrame);
    tab->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(tab);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(2);

    auto row = [&](const QString &hint, const QString &caption, QWidget *control) {
        layout->addWidget(MakeHint(hint, content));
        auto *line = new QHBoxLayout;
        // The stretch of 1 gives the caption the spare width, which pushes the controls to the
        // right edge.
        line->addWidget(new QLabel(caption, content), 1);
        control->setMinimumWidth(110);
        line->addWidget(control);
        layout->addLayout(line);
    };
    auto combo = [&](const char *name, const QStringList &items) {
        auto *box = new QComboBox(content);
        box->setObjectName(QString::fromUtf8(name));
        // Filled before the signal is connected: adding the first item moves the index from -1 to
        // 0, and ItemsChange would take that for an edit.
        box->addItems(items);
        connect(box, &QComboBox::currentIndexChanged, this, &TBasicOptionsForm::ItemsChange);
        return box;
    };
    auto check = [&](const char *name) {
        auto *box = new QCheckBox(content);
        box->setObjectName(QString::fromUtf8(name));
        // `box` is captured by value because the handler outlives this function. The caption is
        // refreshed even while settings are being loaded; ItemsChange decides for itself whether
        // the change counts.
        connect(box, &QCheckBox::toggled, this, [this, box] {
            SetCheckText(box);
            ItemsChange();
        });
        return box;
    };

    layout->addWidget(MakeHeading(QStringLiteral("強震モニタ（要リスタート）"), content));
    ComboBox3 = combo("ComboBox3", {QStringLiteral("防災科研"), QStringLiteral("Yahoo")});
    // The user cannot change this one, but its index is still set on load and read back on apply
    // along with the others.
    ComboBox3->setEnabled(false);
    row(QStringLiteral("強震モニタ・緊急地震速報のデータソースを指定します"),
        QStringLiteral("データソース"), ComboBox3);
    // The position in the list is the value of the setting: 0 is 小, 1 is 中, 2 is 大. Reordering the
    // items would change what an existing number means.
    ComboBox1
        = combo("ComboBox1", {QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大")});
    row(QStringLiteral("観測点の表示サイズを指定します"), QStringLiteral("スポットサイズ"),
        ComboBox1);

    layout->addWidget(MakeHeading(QStringLiteral("緊急地震速報"), content));
    CheckBox1 = check("CheckBox1");
    row(QStringLiteral("P波の円の描画法（塗潰し・グラデーション）を指定します"),
        QStringLiteral("P波をグラデーションで表示"), CheckBox1);
    CheckBox2 = check("CheckBox2");
    row(QStringLiteral("S波の円の描画法（塗潰し・グラデーション）を指定します"),
        QStringLiteral("S波をグラデーションで表示"), CheckBox2);

    layout->addWidget(MakeHeading(QStringLiteral("地震履歴（要リスタート）"), content));
    SpinBox1 = new QSpinBox(content);
    SpinBox1->setObjectName(QStringLiteral("SpinBox1"));
    // Set before the connection below: a new spin box holds 0, so the range lifts it to 30 and
    // emits valueChanged while nothing is listening.
    SpinBox1->setRange(30, 600);
    SpinBox1->setSingleStep(10);
    connect(SpinBox1, &QSpinBox::valueChanged, this, &TBasicOptionsForm::ItemsChange);
    row(QStringLiteral("アクセス間隔を秒単位で指定します（30～600秒）"),
        QStringLiteral("アクセス間隔"), SpinBox1);
    ComboBox2 = combo("ComboBox2",
        {QStringLiteral("3日分"), QStringLiteral("1週間分"), QStringLiteral("1か月分")});
    row(QStringLiteral("取得数を「3日分」「1週間分」「1か月分」から指定します"),
        QStringLiteral("取得数"), ComboBox2);
    layout->addStretch(1);
    // The scroll area takes ownership of `content`, whose layout has to be in place by this call.
    tab->setWidget(content);
    return tab;
}

// Shared slot of the tab's controls. Changes made by PutQuickSettings are ignored, and once an
// edit is pending further ones have nothing to add.
void TBasicOptionsForm::ItemsChange()
{
    if (m_loading || m_pending)
        return;
    SetPending(true);
}

// Setting a control from code emits the same signals as a user's edit, so m_loading is held for
// the whole run to keep ItemsChange quiet.
void TBasicOptionsForm::PutQuickSettings(const TQuickSettings &s)
{
    m_loading = true;
    ComboBox3->setCurrentIndex(s.DataSource);
    ComboBox1->setCurrentIndex(s.SpotSize);
    CheckBox1->setChecked(s.PWaveGradient);
    CheckBox2->setChecked(s.SWaveGradient);
    // toggled fires only when the state really changes. Putting false into a fresh, unchecked box
    // emits nothing, so without these calls its caption would stay empty.
    SetCheckText(CheckBox1);
    SetCheckText(CheckBox2);
    // The spin box clamps to its range: an interval of 10 is shown as 30, and QuickSettingsShown
    // then returns 30.
    SpinBox1->setValue(s.Interval);
    ComboBox2->setCurrentIndex(s.GetCount);
    m_loading = false;
}

TQuickSettings TBasicOptionsForm::QuickSettingsShown() const
{
    TQuickSettings s;
    s.DataSource = ComboBox3->currentIndex();
    s.SpotSize = ComboBox1->currentIndex();
    s.PWaveGradient = CheckBox1->isChecked();
    s.SWaveGradient = CheckBox2->isChecked();
    s.Interval = SpinBox1->value();
    s.GetCount = ComboBox2->currentIndex();
    return s;
}

// Replaces whatever the controls show, so edits not yet applied are lost and nothing is pending
// afterwards.
void TBasicOptionsForm::LoadQuickTab()
{
    PutQuickSettings(LoadQuickSettings(m_options));
    SetPending(false);
}

void TBasicOptionsForm::ApplyQuickTab()
{
    const bool saved = ApplyQuickSettings(m_options, QuickSettingsShown());
    // Cleared whether or not the file was written, because a failed save still leaves the settings
    // applied, as the message says.
    SetPending(false);
    if (!saved)
        ShowMessage(QStringLiteral("設定は適用しましたが、設定ファイルに保存できませんでした。"));
}

} // namespace tavrio

/*
 * Drives the settings page as a user would, through clicks, key presses and wheel turns, and
 * checks what the controls show, what the settings hold in memory and what the ini file holds on
 * disk. A test may write an ini file first, then builds the settings and the page from it, opens a
 * section by its menu button and looks up rows by their ini key. Edits stay in the controls until
 * the page's Apply button moves them to the settings and the file, so many checks compare these
 * three places. The page refers to the settings object, so the settings are built first and
 * destroyed last.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include "common/globals.h"
#include "settings/color_combo_widget.h"
#include "settings/color_picker_widget.h"
#include "settings/guarded_edit_widget.h"
#include "settings/ini_file.h"
#include "settings/last_applied_options.h"
#include "settings/option_row_widget.h"
#include "settings/options.h"
#include "settings/options_form.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

// Caption colours as alpha, red, green, blue: black for a value shown the same as its default,
// blue for one that differs.
constexpr quint32 kBlack = 0xFF000000u;
constexpr quint32 kBlue = 0xFF0000FFu;

// Press and release go through sendEvent, which returns after delivery, so a test can check the
// effect on its next line without running the event loop.
void SendKey(QWidget *target, int key, const QString &text = {},
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Typed as a keyboard would, into whatever has the focus.
void Type(const QString &text)
{
    // Focus is looked up again for each character, so text follows a focus change. Qt's key codes
    // for letters are the upper-case ones: "a" goes out as key 0x41 with the text "a". Digits and
    // the point keep their own code.
    for (QChar c : text)
        SendKey(QApplication::focusWidget(), c.toUpper().unicode(), QString(c));
}

// True when the target took the turn for itself. A turn the target leaves goes on to its
// parents when it comes from the mouse, here to the scroll box of the rows.
bool Wheel(QWidget *target, int angle)
{
    // The turn happens at the centre of the target. The angle is in Qt's units, 120 for one notch,
    // positive when the wheel turns away from the user.
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, angle),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    return wheel.isAccepted();
}

// Owns one settings object and one page at a time for each test. Form() must run before the other
// helpers, which use both without a null check. References from Form() and Options() end with the
// next Form() or Close().
class OptionsFormTest : public test::SettingsFolderTest {
protected:
    void SetUp() override
    {
        test::SettingsFolderTest::SetUp();
        // Both are globals shared with the rest of the program, so a lock or a section name left
        // by an earlier test would change the result of this one.
        PageLocked = false;
        LastAppliedOptions.clear();
    }
    void TearDown() override
    {
        // Destroying the settings writes their file, so this has to come before the base fixture
        // is torn down. The globals are reset after it, when no page is left to change them.
        Close();
        PageLocked = false;
        LastAppliedOptions.clear();
        test::SettingsFolderTest::TearDown();
    }

    // Settings from the folder's file (none unless the test wrote one) and the page, shown
    // at the window's size and active, so the focus behaves as for a user.
    TOptionsForm &Form()
    {
        // A second call in one test starts afresh: the old settings write their file here, and the
        // new ones then read it.
        Close();
        m_options = std::make_unique<TOptions>(IniPath());
        m_form = std::make_unique<TOptionsForm>(*m_options);
        // The width matters to the menu bar test, which needs the buttons to overflow it.
        m_form->resize(320, 600);
        m_form->show();
        m_form->activateWindow();
        QApplication::setActiveWindow(m_form.get());
        // Activation arrives through the event loop, and hasFocus() is false in a window that
        // isn't active. Without the wait the focus checks would depend on timing.
        EXPECT_TRUE(test::PumpUntil([this] { return m_form->isActiveWindow(); }));
        return *m_form;
    }
    TOptions &Options() { return *m_options; }
    // The page comes back (the window shows it again) and takes the keyboard.
    void Reshow()
    {
        // Uses the existing page and settings, unlike Form(), so pending edits and values set
        // while the page was hidden are still there.
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        EXPECT_TRUE(test::PumpUntil([this] { return m_form->isActiveWindow(); }));
    }
    // The page and the settings go; the settings write the file as they do at close.
    void Close()
    {
        // The page goes first because it holds a reference to the settings.
        m_form.reset();
        m_options.reset();
    }

    // Presses the menu button of an ini section.
    void Open(const char *section)
    {
        for (QToolButton *button : m_form->MenuButtons) {
            // The button's tag is its section's index in ClassList(), so the section is found by
            // its ini name and not by the translated caption.
            const int tag = button->property("tag").toInt();
            if (m_options->ClassList()[static_cast<std::size_t>(tag)]->SectionName()
                == QString::fromUtf8(section)) {
                // click() does nothing on a disabled button, and the page may ignore it while
                // locked. Open reports neither case, so a test that cares checks
                // CurrentItemList().
                button->click();
                // The layouts settle as they would between two clicks of a user.
                QCoreApplication::processEvents();
                return;
            }
        }
        // FAIL returns from this helper but not from the test, which goes on with the old section
        // still shown.
        FAIL() << "no menu button for " << section;
    }

    // Searches the rows of the section shown now, so Open must come first. When a key occurs more
    // than once, as with headers, the first row wins.
    TOptionRowWidget *Row(const char *key) const
    {
        for (TOptionRowWidget *row : m_form->Rows())
            if (row->Item().KeyName() == QString::fromUtf8(key))
                return row;
        // FAIL can't be used here since it returns no value. The caller gets null and has to guard
        // against it.
        ADD_FAILURE() << "no row " << key;
        return nullptr;
    }
    // Also serves as the check of the control's type: the cast gives null for a row without a
    // control or with one of another class, and the expectation then fails with the key's name.
    template <typename Control> Control *ControlOf(const char *key) const
    {
        TOptionRowWidget *row = Row(key);
        auto *control = row ? qobject_cast<Control *>(row->Control()) : nullptr;
        EXPECT_NE(control, nullptr) << key;
        return control;
    }

    // SpeedButton3 is Apply, SpeedButton4 is Cancel and SpeedButton5 is Default. The image name is
    // read from a property, so the grey and coloured states can be told apart without comparing
    // pixels.
    bool ApplyEnabled() const { return m_form->SpeedButton3->isEnabled(); }
    QString ApplyImage() const { return m_form->SpeedButton3->property("imageName").toString(); }
    QString CancelImage() const { return m_form->SpeedButton4->property("imageName").toString(); }
    bool MenuEnabled() const { return m_form->HorzScrollBox1->isEnabled(); }

    // The file as it is on disk now.
    std::unique_ptr<TIniFile> FileNow() const
    {
        // Parsed anew on each call, so the answer comes from the disk and not from what the
        // settings hold in memory.
        auto ini = std::make_unique<TIniFile>();
        ini->LoadFromFile(IniPath());
        return ini;
    }
    QString FileValue(const char *section, const char *key) const
    {
        // A missing key reads as an empty string, the same as a key with no value.
        return FileNow()->ReadString(QString::fromUtf8(section), QString::fromUtf8(key), {});
    }

private:
    // Declared before the page, so it outlives the page also when the members are destroyed
    // without Close().
    std::unique_ptr<TOptions> m_options;
    std::unique_ptr<TOptionsForm> m_form;
};

TEST_F(OptionsFormTest, MenuHoldsTheThirteenSectionsInOrderAndShowsTheChosenOne)
{
    TOptionsForm &form = Form();
    QStringList captions;
    for (QToolButton *button : form.MenuButtons)
        captions << button->text();
    EXPECT_EQ(captions,
        (QStringList{QStringLiteral("現在地"), QStringLiteral("通知"), QStringLiteral("モニタ基本"),
            QStringLiteral("EEW"), QStringLiteral("地震履歴"), QStringLiteral("火山カメラ"),
            QStringLiteral("ネットワーク"), QStringLiteral("Yahoo"), QStringLiteral("情報パネル"),
            QStringLiteral("モニタ地図"), QStringLiteral("地図ラベル"),
            QStringLiteral("震度ラベル"), QStringLiteral("世界都市")}));
    EXPECT_EQ(form.BackButton->property("tag").toInt(), 2);
    // No section is shown until a menu button is pressed.
    EXPECT_EQ(form.CurrentItemList(), nullptr);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18"));
    EXPECT_EQ(CancelImage(), QStringLiteral("Cancel_Gray_18"));

    Open("EEW");
    ASSERT_EQ(form.CurrentItemList(), &Options().EEW());
    // The count includes header rows, such as the one at index 0.
    ASSERT_EQ(form.Rows().size(), 32u);
    EXPECT_TRUE(form.Rows()[0]->IsHeader());
    EXPECT_EQ(form.Rows()[0]->Caption()->text(), QStringLiteral(" P波（初期微動）"));
    EXPECT_EQ(form.Rows()[0]->height(), 20);
    // Exactly the pressed button stays checked; the other twelve must be off.
    for (QToolButton *button : form.MenuButtons)
        EXPECT_EQ(button->isChecked(), button->text() == u"EEW") << button->text().toStdString();

    Open("LabelOnWorldMap");
    EXPECT_EQ(form.CurrentItemList(), &Options().LabelOnWorldMap());
    EXPECT_EQ(form.Rows().size(), 25u);
    EXPECT_EQ(form.Rows()[4]->Caption()->text(), QStringLiteral("ハワイ"));
    EXPECT_EQ(form.Rows()[4]->HintLabel()->text(),
        QStringLiteral("ハワイ（アメリカ）［20.4589825_-158.6260453］の表示を指定します"));
}

TEST_F(OptionsFormTest, MenuBarScrollsWithItsArrowsAndTheWheel)
{
    TOptionsForm &form = Form();
    QScrollBar *bar = form.HorzScrollBox1->horizontalScrollBar();
    // Thirteen times 72 is 936, so with at most 320 visible the bar can move by at least 616. That
    // leaves room for the arrow's step of 150 without hitting the end.
    ASSERT_GT(bar->maximum(), 300) << "thirteen buttons of 72 pixels overflow 320";
    EXPECT_EQ(bar->value(), 0);
    form.SpeedButton8->click();
    EXPECT_EQ(bar->value(), 150);
    form.SpeedButton7->click();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(Wheel(form.HorzScrollBox1->viewport(), -120));
    // One notch moves the bar by the width of one button, 72.
    EXPECT_EQ(bar->value(), 72);
    // A turn over a button must scroll too, since the buttons cover most of the bar.
    EXPECT_TRUE(Wheel(form.MenuButtons[0], 120));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(OptionsFormTest, EveryItemTypeGetsItsControl)
{
    // The index checked for the marker list below comes from this stored value.
    WriteIni(QStringLiteral("[UserLocation]\nMarkerType=0\n"));
    Form();

    Open("UserLocation");
    auto *latitude = ControlOf<TNumberBoxEx>("Latitude");
    ASSERT_NE(latitude, nullptr);
    EXPECT_EQ(latitude->decimals(), 4);
    EXPECT_EQ(latitude->minimum(), 20.0);
    EXPECT_EQ(latitude->maximum(), 50.0);
    // Compared with a tolerance because 0.01 has no exact binary form, and a step that passed
    // through single precision would differ slightly from the double.
    EXPECT_NEAR(latitude->singleStep(), 0.01, 1e-6);
    EXPECT_EQ(latitude->cleanText(), QStringLiteral("35.6896"));
    EXPECT_EQ(latitude->toolTip(), QStringLiteral("初期値: 35.6896"));
    auto *areaCode = ControlOf<TNumberBoxEx>("AreaCode");
    ASSERT_NE(areaCode, nullptr);
    EXPECT_EQ(areaCode->decimals(), 0);
    EXPECT_EQ(areaCode->cleanText(), QStringLiteral("350"));
    EXPECT_EQ(areaCode->toolTip(), QStringLiteral("初期値: 350"));
    auto *areaName = ControlOf<QLineEdit>("AreaName");
    ASSERT_NE(areaName, nullptr);
    EXPECT_EQ(areaName->text(), QStringLiteral("東京都２３区"));
    EXPECT_EQ(areaName->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(areaName->toolTip().isEmpty());
    auto *drawOnMap = ControlOf<QCheckBox>("DrawOnMap");
    ASSERT_NE(drawOnMap, nullptr);
    EXPECT_TRUE(drawOnMap->isChecked());
    // The box's text follows its state: はい when checked, いいえ when not.
    EXPECT_EQ(drawOnMap->text(), QStringLiteral("はい"));
    auto *deviceLocation = ControlOf<QCheckBox>("DeviceLocationEnabled");
    ASSERT_NE(deviceLocation, nullptr);
    EXPECT_EQ(deviceLocation->text(), QStringLiteral("いいえ"));
    auto *marker = ControlOf<TComboBoxEx>("MarkerType");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->count(), 2);
    EXPECT_EQ(marker->itemText(1), QStringLiteral("TypeB"));
    EXPECT_EQ(marker->currentIndex(), 0);
    EXPECT_EQ(
        Row("MarkerType")->HintLabel()->text(), QStringLiteral("現在地マーカのタイプを指定します"));
    EXPECT_EQ(Row("Caption")->Control(), nullptr); // the first header

    Open("KyoshinBasic");
    auto *font = ControlOf<TComboEditEx>("IndexFontName");
    // An editable list, so its value is compared as text and not as an index.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->currentText(), QStringLiteral("メイリオ"));
    auto *colour = ControlOf<TColorComboEx>("ItemsBackColor");
    ASSERT_NE(colour, nullptr);
    // The first byte is alpha: 0x80 is 128 of 255, a half-transparent white. The label shows the
    // same eight digits after "#".
    EXPECT_EQ(colour->Color(), 0x80FFFFFFu);
    EXPECT_EQ(colour->CodeLabel()->text(), QStringLiteral("#80FFFFFF"));
    auto *size = ControlOf<TNumberBoxEx>("IndexFontSize");
    ASSERT_NE(size, nullptr);
    // The box and its tooltip use the item's own number of decimals, here one, so 15 reads "15.0".
    EXPECT_EQ(size->cleanText(), QStringLiteral("15.0"));
    EXPECT_EQ(size->toolTip(), QStringLiteral("初期値: 15.0"));

    Open("VolCam");
    auto *folder = ControlOf<QLineEdit>("VolCamFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), AppFolder + QStringLiteral("/VolCam"));
    EXPECT_NE(Row("VolCamFolder")->EditButton(), nullptr);

    // The push time-out has a range a user can set: up to four weeks.
    Open("Notification");
    auto *timeToLive = ControlOf<TNumberBoxEx>("TimeToLive");
    ASSERT_NE(timeToLive, nullptr);
    EXPECT_EQ(timeToLive->minimum(), 0.0);
    // 28 days of 86400 seconds make 2419200. The arrows step by 60 seconds.
    EXPECT_EQ(timeToLive->maximum(), 2419200.0);
    EXPECT_EQ(timeToLive->singleStep(), 60.0);
    EXPECT_FALSE(ApplyEnabled()) << "building rows raises no change";
}

TEST_F(OptionsFormTest, CaptionIsBlueOnlyForAValueThatDiffersAsShown)
{
    struct Case {
        const char *blend;
        quint32 caption;
    };
    // Two decimals: 0.301 is written and shown as the default 0.30.
    const Case cases[] = {{"0.30", kBlack}, {"0.301", kBlack}, {"0.31", kBlue}, {"0.3", kBlack}};
    // The comparison uses the text form: 0.301 rounds to "0.30" and stays black, 0.3 is padded to
    // "0.30", and 0.31 differs and turns blue.
    for (const Case &c : cases) {
        WriteIni(QStringLiteral("[JapanMap]\nKenkyoBlend=") + QString::fromUtf8(c.blend)
            + QStringLiteral("\nIsSeaMono=1\nSeaGradColor1=$FF50A0FF\n"));
        Form();
        Open("JapanMap");
        ASSERT_NE(Row("KenkyoBlend"), nullptr);
        EXPECT_EQ(Row("KenkyoBlend")->CaptionColor(), c.caption) << c.blend;
        EXPECT_EQ(Row("IsSeaMono")->CaptionColor(), kBlue);
        // This key is in the file, but with the default's value. Being written there doesn't make
        // a caption blue.
        EXPECT_EQ(Row("SeaGradColor1")->CaptionColor(), kBlack) << "the default colour";
        EXPECT_EQ(Row("IsForeignDraw")->CaptionColor(), kBlack);
        // The old settings must write their file before the next turn puts a new one in place, or
        // their save could mix into the new case.
        Close();
    }
}

TEST_F(OptionsFormTest, DefaultBlackensCaptionsAndCancelBringsTheValuesBack)
{
    WriteIni(QStringLiteral("[KyoshinBasic]\nNoBlueSpot=3\nSpotSize=0\nTimeFontName=Courier\n"));
    TOptionsForm &form = Form();
    Open("KyoshinBasic");
    EXPECT_EQ(Row("NoBlueSpot")->CaptionColor(), kBlue);
    EXPECT_EQ(Row("SpotSize")->CaptionColor(), kBlue);
    EXPECT_EQ(Row("TimeFontName")->CaptionColor(), kBlue);

    // Fills the controls with the defaults and leaves the settings alone until Apply.
    form.SpeedButton5->click(); // Default
    for (TOptionRowWidget *row : form.Rows()) {
        // Headers carry no value, so their colour says nothing about a default.
        if (!row->IsHeader()) {
            EXPECT_EQ(row->CaptionColor(), kBlack) << row->Item().KeyName().toStdString();
        }
    }
    EXPECT_EQ(ControlOf<TNumberBoxEx>("NoBlueSpot")->value(), 7.0);
    EXPECT_EQ(ControlOf<TComboBoxEx>("SpotSize")->currentIndex(), 2);
    EXPECT_EQ(ControlOf<TComboEditEx>("TimeFontName")->currentText(), QStringLiteral("Arial"));
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Blue_18"));
    EXPECT_EQ(CancelImage(), QStringLiteral("Cancel_18"));
    // Default leaves the menu usable, whereas an edit in a control disables it until Apply or
    // Cancel.
    EXPECT_TRUE(MenuEnabled());
    EXPECT_EQ(Options().KyoshinBasic().NoBlueSpot(), 3) << "values change only with Apply";

    // Cancel reads the stored values back, so the captions return to blue along with the 3 and the
    // 0 from the file.
    form.SpeedButton4->click(); // Cancel
    EXPECT_EQ(ControlOf<TNumberBoxEx>("NoBlueSpot")->value(), 3.0);
    EXPECT_EQ(ControlOf<TComboBoxEx>("SpotSize")->currentIndex(), 0);
    EXPECT_EQ(Row("NoBlueSpot")->CaptionColor(), kBlue);
    EXPECT_EQ(Row("TimeFontName")->CaptionColor(), kBlue);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18"));
    EXPECT_EQ(CancelImage(), QStringLiteral("Cancel_Gray_18"));

    // Default, then another section without Apply: the stored values stay.
    form.SpeedButton5->click();
    // The menu still works after Default, so the user can leave this way. The unapplied defaults
    // are dropped, and the 3 is back when the section opens again.
    Open("EEW");
    EXPECT_EQ(Options().KyoshinBasic().NoBlueSpot(), 3);
    EXPECT_FALSE(ApplyEnabled());
    Open("KyoshinBasic");
    EXPECT_EQ(ControlOf<TNumberBoxEx>("NoBlueSpot")->value(), 3.0);
}

TEST_F(OptionsFormTest, ApplyWritesTheShownSectionAndNothingElse)
{
    // Holds a foreign section, another section with one key, and a key the program doesn't know
    // inside the section to be applied. Each must come through the Apply unchanged.
    WriteIni(QStringLiteral("[Endpoints]\nJmaList=http://127.0.0.1:9/list.json\n"
                            "[UserLocation]\nLatitude=36.0000\n"
                            "[JapanMap]\nIsKenkyoDraw=1\nHandWritten=kept\n"));
    TOptionsForm &form = Form();
    // Set by another page and not yet written: the editor's Apply must not carry it along.
    Options().Location().SetLatitude(41.25f);

    Open("JapanMap");
    QCheckBox *kenkyo = ControlOf<QCheckBox>("IsKenkyoDraw");
    ASSERT_NE(kenkyo, nullptr);
    kenkyo->click();
    EXPECT_EQ(kenkyo->text(), QStringLiteral("いいえ"));
    EXPECT_TRUE(ApplyEnabled());
    // With an edit pending, another section can't be opened until Apply or Cancel settles it.
    EXPECT_FALSE(MenuEnabled());
    EXPECT_FALSE(PageLocked.load()) << "the window's other pages stay reachable";
    EXPECT_TRUE(Options().JapanMap().IsKenkyoDraw()) << "nothing stored before Apply";

    form.SpeedButton3->click(); // Apply
    EXPECT_FALSE(Options().JapanMap().IsKenkyoDraw());
    EXPECT_EQ(LastAppliedOptions, QStringLiteral("JapanMap"));
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(MenuEnabled());
    EXPECT_EQ(Row("IsKenkyoDraw")->CaptionColor(), kBlue);

    EXPECT_EQ(FileValue("JapanMap", "IsKenkyoDraw"), QStringLiteral("0"));
    // This key wasn't in the file: Apply writes the shown section's other items too, in their
    // usual number format.
    EXPECT_EQ(FileValue("JapanMap", "KenkyoBlend"), QStringLiteral("0.30"));
    EXPECT_EQ(FileValue("JapanMap", "HandWritten"), QStringLiteral("kept"));
    // Still the file's 36.0000, although memory holds 41.25. These checks run while the settings
    // are alive, because their destruction would write that value as well.
    EXPECT_EQ(FileValue("UserLocation", "Latitude"), QStringLiteral("36.0000"));
    EXPECT_EQ(FileValue("Endpoints", "JmaList"), QStringLiteral("http://127.0.0.1:9/list.json"));
    const auto file = FileNow();
    // No section was added and the order is kept. The next check shows that UserLocation wasn't
    // filled up with its other items.
    EXPECT_EQ(file->Sections(),
        (QStringList{QStringLiteral("Endpoints"), QStringLiteral("UserLocation"),
            QStringLiteral("JapanMap")}));
    EXPECT_EQ(file->SectionValues(QStringLiteral("UserLocation")).size(), 1);
}

TEST_F(OptionsFormTest, KeyboardUsersTabIntoAFieldAndType)
{
    TOptionsForm &form = Form();
    Open("UserLocation");
    auto *longitude = ControlOf<TNumberBoxEx>("Longitude");
    auto *latitude = ControlOf<TNumberBoxEx>("Latitude");
    auto *areaName = ControlOf<QLineEdit>("AreaName");
    ASSERT_TRUE(longitude && latitude && areaName);

    longitude->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::PumpUntil([&] { return longitude->hasFocus(); }));
    SendKey(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(latitude->hasFocus());
    // Ctrl+A selects the old number, so the typed one replaces it and isn't inserted into it.
    SendKey(QApplication::focusWidget(), Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    Type(QStringLiteral("41.5"));
    // The box keeps the text as typed while it has the focus. The four decimals come with the
    // save, which writes 41.5000.
    EXPECT_EQ(latitude->cleanText(), QStringLiteral("41.5"));
    EXPECT_TRUE(ApplyEnabled()) << "typing is a change";

    SendKey(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(areaName->hasFocus());
    areaName->selectAll();
    Type(QStringLiteral("X"));
    EXPECT_EQ(areaName->text(), QStringLiteral("X"));

    // A choice list takes the arrow keys once tabbed into.
    auto *marker = ControlOf<TComboBoxEx>("MarkerType");
    ASSERT_NE(marker, nullptr);
    marker->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(marker->hasFocus());
    SendKey(marker, Qt::Key_Up);
    EXPECT_EQ(marker->currentIndex(), 0);

    form.SpeedButton3->click();
    EXPECT_EQ(Options().Location().Latitude(), 41.5f);
    EXPECT_EQ(Options().Location().AreaName(), QStringLiteral("X"));
    EXPECT_EQ(Options().Location().MarkerType(), 0);
    // Giving a field the focus and tabbing out of it must not count as an edit or round its value.
    EXPECT_EQ(Options().Location().Longitude(), 139.6922f) << "untouched";
    EXPECT_EQ(FileValue("UserLocation", "Latitude"), QStringLiteral("41.5000"));

    // The font-name list is typed into like a text.
    Open("KyoshinBasic");
    auto *font = ControlOf<TComboEditEx>("TimeFontName");
    ASSERT_NE(font, nullptr);
    font->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(font->hasFocus());
    font->lineEdit()->selectAll();
    Type(QStringLiteral("Noto Sans"));
    EXPECT_TRUE(ApplyEnabled());
    form.SpeedButton3->click();
    EXPECT_EQ(Options().KyoshinBasic().TimeFontName(), QStringLiteral("Noto Sans"));
}

TEST_F(OptionsFormTest, WheelOverABoxWithoutFocusIsLeftToThePageAndChangesNothing)
{
    Form();
    Open("KyoshinBasic");
    auto *noBlueSpot = ControlOf<TNumberBoxEx>("NoBlueSpot");
    auto *spotSize = ControlOf<TComboBoxEx>("SpotSize");
    auto *fontName = ControlOf<TComboEditEx>("IndexFontName");
    ASSERT_TRUE(noBlueSpot && spotSize && fontName);
    ASSERT_FALSE(noBlueSpot->hasFocus());
    // False means the box didn't accept the turn, so scrolling the page with the mouse over a box
    // can't alter a setting by accident.
    EXPECT_FALSE(Wheel(noBlueSpot, -120)) << "left to the rows";
    EXPECT_FALSE(Wheel(spotSize, 120));
    EXPECT_FALSE(Wheel(fontName, -120));
    EXPECT_EQ(noBlueSpot->value(), 7.0);
    EXPECT_EQ(spotSize->currentIndex(), 2);
    EXPECT_EQ(fontName->currentText(), QStringLiteral("メイリオ"));
    EXPECT_FALSE(ApplyEnabled());

    // A change that reaches an unfocused box by any other way is undone at once.
    spotSize->setCurrentIndex(0);
    EXPECT_EQ(spotSize->currentIndex(), 2);
    noBlueSpot->setValue(12);
    EXPECT_EQ(noBlueSpot->value(), 7.0);
    EXPECT_FALSE(ApplyEnabled());

    // With the focus the wheel is the user's: it steps the number.
    noBlueSpot->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(noBlueSpot->hasFocus());
    // One notch up is one step: 7 becomes 8, and this time the change counts as an edit.
    EXPECT_TRUE(Wheel(noBlueSpot, 120));
    EXPECT_EQ(noBlueSpot->value(), 8.0);
    EXPECT_TRUE(ApplyEnabled());
}

TEST_F(OptionsFormTest, RowsShowValuesSetElsewhereWhenThePageComesBack)
{
    TOptionsForm &form = Form();
    Open("UserLocation");
    // Hidden, not destroyed: the same rows must pick up the new values when the page is shown
    // again.
    form.hide();
    // The location page sets the home while the editor is away.
    Options().Location().SetLatitude(43.0620f);
    Options().Location().SetAreaName(QStringLiteral("石狩地方北部"));
    Reshow();
    EXPECT_EQ(ControlOf<TNumberBoxEx>("Latitude")->cleanText(), QStringLiteral("43.0620"));
    EXPECT_EQ(ControlOf<QLineEdit>("AreaName")->text(), QStringLiteral("石狩地方北部"));

    // A pending change keeps its row; the other rows still follow the values.
    auto *areaCode = ControlOf<TNumberBoxEx>("AreaCode");
    areaCode->setFocus(Qt::TabFocusReason);
    // One step up from the default 350. The edit is now pending in this row alone.
    SendKey(areaCode, Qt::Key_Up);
    EXPECT_EQ(areaCode->value(), 351.0);
    ASSERT_TRUE(ApplyEnabled());
    form.hide();
    Options().Location().SetLongitude(141.3543f);
    Reshow();
    EXPECT_EQ(areaCode->value(), 351.0);
    // Apply must store the pending 351 without undoing the longitude set meanwhile. A row still
    // showing the old longitude could write it back over the new one.
    form.SpeedButton3->click();
    EXPECT_EQ(Options().Location().AreaCode(), 351);
    EXPECT_EQ(Options().Location().Longitude(), 141.3543f);
    EXPECT_EQ(Options().Location().Latitude(), 43.0620f);
    EXPECT_EQ(Options().Location().AreaName(), QStringLiteral("石狩地方北部"));
}

TEST_F(OptionsFormTest, ServerKeyIsMaskedRevealedOnRequestAndNeverShownOrLogged)
{
    const QString key = QStringLiteral("AAAA-secret-server-key-1234");
    TOptionsForm &form = Form();
    Open("Notification");
    TOptionRowWidget *row = Row("ServerKey");
    auto *edit = ControlOf<QLineEdit>("ServerKey");
    ASSERT_TRUE(row && edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    ASSERT_NE(row->SubControl(), nullptr);
    // The row's action toggles the masking: the first trigger reveals the text, the second hides
    // it again.
    row->SubControl()->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    row->SubControl()->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ControlOf<QLineEdit>("SenderID")->echoMode(), QLineEdit::Normal);

    edit->setFocus(Qt::TabFocusReason);
    Type(key);
    EXPECT_TRUE(ApplyEnabled());
    form.SpeedButton3->click();
    EXPECT_EQ(Options().Notification().ServerKey(), key);
    // Checked after Apply, when the key is a stored value that differs from its default and could
    // leak through a tooltip, a hint or a log line. findChildren also reaches nested widgets.
    for (QWidget *widget : row->findChildren<QWidget *>())
        EXPECT_FALSE(widget->toolTip().contains(key));
    EXPECT_FALSE(row->toolTip().contains(key));
    EXPECT_FALSE(row->HintLabel()->text().contains(key));
    EXPECT_FALSE(ErrorLog().contains(key));
    EXPECT_FALSE(MainErrorLog().contains(key));
}

TEST_F(OptionsFormTest, MenuIsIgnoredWhileThePageIsLockedAndAChangeUnlocksIt)
{
    TOptionsForm &form = Form();
    Open("EEW");
    // Set directly, in place of whatever else in the program would lock the page.
    PageLocked = true;
    Open("JmaEqInfo");
    EXPECT_EQ(form.CurrentItemList(), &Options().EEW());
    // A click on a checkable button flips its checked state by itself, so ignoring the click also
    // means putting the marks back on EEW.
    for (QToolButton *button : form.MenuButtons)
        EXPECT_EQ(button->isChecked(), button->text() == u"EEW");
    // The edit clears the global lock but disables the section menu, so the two states are
    // separate.
    ControlOf<QCheckBox>("Wakeup")->click();
    EXPECT_FALSE(PageLocked.load());
    EXPECT_FALSE(MenuEnabled());
    form.SpeedButton4->click();
    EXPECT_TRUE(MenuEnabled());
    // The click had switched the box off, but Cancel dropped that before it reached the settings.
    EXPECT_TRUE(Options().EEW().Wakeup());
}

TEST_F(OptionsFormTest, ColourRowOpensThePickerAndItsApplyReachesTheFile)
{
    TOptionsForm &form = Form();
    Open("EEW");
    auto *colour = ControlOf<TColorComboEx>("PWaveColor");
    ASSERT_NE(colour, nullptr);
    TColorDialogForm &picker = form.ColorDialog();
    colour->Glyph()->click();
    ASSERT_TRUE(picker.IsOpen());
    // The picker opens with the row's current colour, an opaque blue.
    EXPECT_EQ(picker.Color(), 0xFF0000FFu);
    picker.RedBox->setText(QStringLiteral("32"));
    // setText doesn't emit editingFinished, the signal that follows Enter or loss of focus, so the
    // test emits it. Decimal 32 is 0x20, which turns 0xFF0000FF into 0xFF2000FF.
    Q_EMIT picker.RedBox->editingFinished();
    // The picker's own Apply hands the colour to the row and closes. The settings and the file
    // change with the page's Apply below.
    picker.BtnApply->click();
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_EQ(colour->Color(), 0xFF2000FFu);
    EXPECT_EQ(colour->CodeLabel()->text(), QStringLiteral("#FF2000FF"));
    ASSERT_TRUE(ApplyEnabled());
    form.SpeedButton3->click();
    EXPECT_EQ(Options().EEW().PWaveColor(), 0xFF2000FFu);
    // The file writes a colour as "$" and eight hex digits, while the row's label uses "#".
    EXPECT_EQ(FileValue("EEW", "PWaveColor"), QStringLiteral("$FF2000FF"));
}

} // namespace
} // namespace tavrio

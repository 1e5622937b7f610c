/*
 * Tests the colour picker at three levels: the bare colour functions, the picker's model, and the
 * panel with its boxes, sliders, swatches and buttons. The panel tests open the picker on a
 * colour, act on it through Press, Enter or its click methods, then compare the colour, the texts
 * and the button images. A colour is one 32-bit number with alpha in the top byte, then red, green
 * and blue. The result of Apply arrives through the ColorEvent callback that Open installs before
 * the panel is shown, so an empty Received means that nothing was applied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QValidator>

#include "settings/color_combo_widget.h"
#include "settings/color_model.h"
#include "settings/color_picker_widget.h"
#include "tests/settings/settings_fixture.h"

namespace tavrio {
namespace {

// Sends a left click to a widget at a point in its own coordinates. sendEvent delivers at once, so
// the effects can be checked as soon as this returns. Qt passes a mouse event that the target
// ignores up to its parents, so a press on a plain label can also reach the panel behind it.
void Press(QWidget *target, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(target->mapToGlobal(at)),
        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(target->mapToGlobal(at)),
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Stands in for typing and leaving the box. setText does not run the validator, so text it would
// refuse, such as "300", still reaches the editingFinished handler, and the signal has to be sent
// by hand because no key or focus change causes it.
void Enter(QLineEdit *box, const QString &text)
{
    box->setText(text);
    Q_EMIT box->editingFinished();
}

// A window with the dimmed layer over it, as the main window has, and the picker on it.
class ColorPickerTest : public test::SettingsFolderTest {
protected:
    void SetUp() override
    {
        test::SettingsFolderTest::SetUp();
        // The expected panel positions are worked out from this size.
        m_window.resize(320, 600);
        m_layer = new QWidget(&m_window);
        m_layer->setGeometry(m_window.rect());
        m_layer->hide();
        m_picker = new TColorDialogForm(&m_window);
        m_picker->SetPopupLayer(m_layer);
        m_window.show();
    }

    // Opens the picker on `color` as a chooser does; Apply lands in Received().
    void Open(quint32 color)
    {
        // Clears the last result, so that an earlier Apply cannot pass for this one.
        m_received.reset();
        m_picker->ColorEvent = [this](quint32 c) { m_received = c; };
        m_picker->SetOrgColor(color);
        m_picker->ShowFormBase();
    }

    TColorDialogForm &Picker() { return *m_picker; }
    QWidget &Layer() { return *m_layer; }
    QWidget &Window() { return m_window; }
    std::optional<quint32> Received() const { return m_received; }
    // The image name tells whether Apply has something to apply: grey while the colour equals the
    // original, blue once it differs.
    QString ApplyImage() const { return m_picker->BtnApply->property("imageName").toString(); }

private:
    QWidget m_window;
    QWidget *m_layer = nullptr;
    TColorDialogForm *m_picker = nullptr;
    // Optional, because 0 is a valid colour and could not stand for "nothing applied".
    std::optional<quint32> m_received;
};

TEST_F(ColorPickerTest, OpensOnASeeThroughWhiteAndHandsItBackUnchanged)
{
    Open(0x80FFFFFFu);
    TColorDialogForm &picker = Picker();
    EXPECT_TRUE(picker.IsOpen());
    EXPECT_TRUE(picker.isVisible());
    EXPECT_TRUE(Layer().isVisible());
    EXPECT_EQ(picker.size(), QSize(241, 294));
    // The panel is centred in the 320 by 600 window, which puts it at (39, 153).
    EXPECT_EQ(picker.pos(), QPoint((320 - 241) / 2, (600 - 294) / 2));
    EXPECT_TRUE(picker.BtnRGB->isChecked());
    EXPECT_EQ(picker.Pages->currentIndex(), 0);
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("255"));
    EXPECT_EQ(picker.GreenBox->text(), QStringLiteral("255"));
    EXPECT_EQ(picker.BlueBox->text(), QStringLiteral("255"));
    EXPECT_EQ(picker.AlphaBox->text(), QStringLiteral("128"));
    EXPECT_EQ(picker.RedTrack->Value(), 255.0);
    // The alpha slider runs from 0 to 1 while the red one runs from 0 to 255, so 128 shows as
    // about 0.502.
    EXPECT_NEAR(picker.AlphaTrack->Value(), 128.0 / 255.0, 1e-9);
    EXPECT_EQ(picker.ColorCodeBox->text(), QStringLiteral("80FFFFFF"));
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18"));
    EXPECT_EQ(picker.BtnCancel->property("imageName").toString(), QStringLiteral("Cancel_Gray_18"));

    // Switches the boxes to hexadecimal, where 128 reads 80.
    picker.Rectangle5Click();
    EXPECT_EQ(picker.AlphaBox->text(), QStringLiteral("80"));

    picker.BtnApply->click();
    EXPECT_EQ(Received(), 0x80FFFFFFu);
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_FALSE(Layer().isVisible());
}

TEST_F(ColorPickerTest, EntryBoxesTakeOnlyNumbersOfAByte)
{
    Open(0xFF7F2040u);
    TColorDialogForm &picker = Picker();
    // 300 does not fit in a byte, so the colour stays and the box gets its old value back, 0x7F =
    // 127. The empty text below goes the same way and brings back 0x20 = 32.
    Enter(picker.RedBox, QStringLiteral("300"));
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("127")) << "rewritten with the current red";
    Enter(picker.GreenBox, QString());
    EXPECT_EQ(picker.GreenBox->text(), QStringLiteral("32"));
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18"));

    // 200 is 0xC8 and replaces the blue byte alone.
    Enter(picker.BlueBox, QStringLiteral("200"));
    EXPECT_EQ(picker.Color(), 0xFF7F20C8u);
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Blue_18"));
    // An alpha of 0 keeps the other three bytes, so the colour under it is not lost.
    Enter(picker.AlphaBox, QStringLiteral("0"));
    EXPECT_EQ(picker.Color(), 0x007F20C8u);

    // Decimal boxes refuse letters; hexadecimal ones refuse what is not a hex digit.
    QString text = QStringLiteral("1a");
    // validate takes the text and the cursor position by reference, so both must be variables.
    int at = 2;
    EXPECT_EQ(picker.RedBox->validator()->validate(text, at), QValidator::Invalid);
    picker.Rectangle5Click();
    text = QStringLiteral("z");
    at = 1;
    EXPECT_EQ(picker.RedBox->validator()->validate(text, at), QValidator::Invalid);
    text = QStringLiteral("aF");
    at = 2;
    EXPECT_EQ(picker.RedBox->validator()->validate(text, at), QValidator::Acceptable);
    Enter(picker.RedBox, QStringLiteral("aF"));
    EXPECT_EQ(picker.Color(), 0x00AF20C8u);
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("AF"));
    // 0x1FF is 511, above a byte, so the hexadecimal box is rewritten just as the decimal one was.
    Enter(picker.RedBox, QStringLiteral("1FF"));
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("AF"));
}

TEST_F(ColorPickerTest, BaseSwitchShowsTheSameNumberInDecimalAndHexadecimal)
{
    Open(0xFF7F0001u);
    TColorDialogForm &picker = Picker();
    EXPECT_FALSE(picker.IsHex());
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("127"));
    Press(picker.Rectangle5, QPoint(4, 4)); // "16"
    EXPECT_TRUE(picker.IsHex());
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("7F"));
    EXPECT_EQ(picker.GreenBox->text(), QStringLiteral("00"));
    EXPECT_EQ(picker.BlueBox->text(), QStringLiteral("01"));
    EXPECT_EQ(picker.AlphaBox->text(), QStringLiteral("FF"));
    // The chosen base is marked by the colour #404040 in its style sheet, and the other one must
    // not carry it.
    EXPECT_TRUE(picker.Rectangle5->styleSheet().contains(QStringLiteral("#404040")));
    EXPECT_FALSE(picker.Rectangle4->styleSheet().contains(QStringLiteral("#404040")));
    Press(picker.Rectangle4, QPoint(4, 4)); // "10"
    EXPECT_FALSE(picker.IsHex());
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("127"));
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18")) << "the base is not a change";

    // The base outlives the opening; the page does not.
    Press(picker.Rectangle5, QPoint(4, 4));
    picker.BtnHSLClick();
    picker.BtnCancelClick();
    Open(0xFF102030u);
    EXPECT_TRUE(picker.IsHex());
    // 0x10 would read "16" in decimal, so this text shows that the base was kept.
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("10"));
    EXPECT_EQ(picker.Pages->currentIndex(), 0);
}

TEST_F(ColorPickerTest, OriginalSwatchRestoresTheColourAndGreysApply)
{
    Open(0xFF336699u);
    TColorDialogForm &picker = Picker();
    picker.RedTrack->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // One press of the right arrow key adds one to red: 0x33 = 51 becomes 52 = 0x34.
    QApplication::sendEvent(picker.RedTrack, &right);
    EXPECT_EQ(picker.Color(), 0xFF346699u);
    EXPECT_EQ(picker.RedBox->text(), QStringLiteral("52"));
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Blue_18"));
    EXPECT_EQ(picker.BtnCancel->property("imageName").toString(), QStringLiteral("Cancel_18"));

    // ColorBox1 shows the original colour and ColorBox the current one. A press on the original
    // takes the change back without closing the panel.
    Press(picker.ColorBox1, QPoint(5, 5));
    EXPECT_EQ(picker.Color(), 0xFF336699u);
    EXPECT_EQ(picker.ColorBox->Color(), 0xFF336699u);
    EXPECT_EQ(ApplyImage(), QStringLiteral("Check_Gray_18"));
    EXPECT_TRUE(picker.IsOpen());
}

TEST_F(ColorPickerTest, SwatchLabelsAreBlackOnLightColoursAndWhiteOnDarkOnes)
{
    struct Case {
        quint32 color;
        quint32 label;
    };
    // Lightness is the mean of the largest and smallest component over 255, and labels turn black
    // above 0.45. 0x73 is 115 / 255 = 0.451 and 0x72 is 114 / 255 = 0.447, so these two greys sit
    // on either side of the limit. Pure blue gives (255 + 0) / 2 / 255 = 0.5 and counts as light,
    // though it looks dark.
    const Case cases[] = {
        {0xFFFFFFFFu, 0xFF000000u}, // lightness 1
        {0xFF808080u, 0xFF000000u}, // 0.50
        {0xFF737373u, 0xFF000000u}, // 0.451
        {0xFF727272u, 0xFFFFFFFFu}, // 0.447: not above 0.45
        {0xFF0000FFu, 0xFF000000u}, // pure blue: 0.5
        {0xFF000080u, 0xFFFFFFFFu}, // 0.25
        {0xFF000000u, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        Open(c.color);
        // Just after opening, both swatches show the same colour and so need the same label.
        EXPECT_EQ(Picker().ColorBox1->LabelColor(), c.label) << std::hex << c.color;
        EXPECT_EQ(Picker().ColorBox->LabelColor(), c.label) << std::hex << c.color;
        Picker().BtnCancelClick();
    }
}

TEST_F(ColorPickerTest, SlidersAndTheSquareChangeTheColourTheyShow)
{
    Open(0xFFFF0000u);
    TColorDialogForm &picker = Picker();
    picker.BtnHSLClick();
    EXPECT_EQ(picker.Pages->currentIndex(), 1);
    EXPECT_TRUE(picker.BtnHSL->isChecked());
    EXPECT_FALSE(picker.BtnRGB->isChecked());
    // Hue, saturation and lightness are shown as fractions from 0 to 1 with two decimals, so hue
    // is not in degrees.
    EXPECT_EQ(picker.HueBox->text(), QStringLiteral("0.00"));
    EXPECT_EQ(picker.SatBox->text(), QStringLiteral("1.00"));
    EXPECT_EQ(picker.LumBox->text(), QStringLiteral("0.50"));

    // The lightness slider's far left is black, whatever the hue.
    Press(picker.LumTrack, QPoint(0, picker.LumTrack->height() / 2));
    EXPECT_EQ(picker.Color(), 0xFF000000u);
    EXPECT_EQ(picker.ColorCodeBox->text(), QStringLiteral("FF000000"));
    // Goes back to the red the picker was opened on, so the next presses do not start from black.
    picker.ResetClick();

    // The square's top row is white, its left column grey.
    Press(picker.ColorQuad, QPoint(30, 0));
    EXPECT_EQ(picker.Color(), 0xFFFFFFFFu);
    // The exact grey depends on the height of the square, so the test only compares the three
    // components with each other.
    Press(picker.ColorQuad, QPoint(0, picker.ColorQuad->height() / 2));
    const quint32 grey = picker.Color();
    EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
    EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF);

    // The alpha slider's far left is see-through.
    picker.ResetClick();
    // Only the alpha byte goes to 0; red stays at 0xFF.
    Press(picker.AlphaTrack, QPoint(0, 5));
    EXPECT_EQ(picker.Color(), 0x00FF0000u);
    EXPECT_EQ(picker.AlphaBox->text(), QStringLiteral("0"));
}

TEST_F(ColorPickerTest, PressesInsideThePanelKeepItOpenAndTheBackgroundIsCancel)
{
    Open(0xFF102030u);
    TColorDialogForm &picker = Picker();
    // A caption, the code box and the panel's own padding: none of them closes it.
    QLabel *caption = nullptr;
    // The caption is looked up by its text. The ASSERT below must stop the test when none is
    // found, because Press would use a null pointer.
    for (QLabel *label : picker.findChildren<QLabel *>())
        if (label->text() == u"Green")
            caption = label;
    ASSERT_NE(caption, nullptr);
    Press(caption, QPoint(2, 2));
    Press(picker.ColorCodeBox, QPoint(2, 2));
    Press(&picker, QPoint(2, 2));
    EXPECT_TRUE(picker.IsOpen());
    EXPECT_TRUE(Layer().isVisible());

    // Makes a change first, so that there is something for the background press to throw away. The
    // point (5, 5) lies outside the centred panel.
    Enter(picker.RedBox, QStringLiteral("200"));
    Press(&Layer(), QPoint(5, 5));
    EXPECT_FALSE(picker.IsOpen());
    EXPECT_FALSE(Layer().isVisible());
    EXPECT_FALSE(Received().has_value()) << "the background is Cancel";

    // The picker opens again afterwards, from a chooser.
    TColorComboEx chooser(&picker, &Window());
    chooser.SetColorQuietly(0xFF00FF00u);
    chooser.Glyph()->click();
    EXPECT_TRUE(picker.IsOpen());
    EXPECT_EQ(picker.Color(), 0xFF00FF00u);
    // A second chooser's button does nothing while the picker is open.
    TColorComboEx other(&picker, &Window());
    other.SetColorQuietly(0xFF0000FFu);
    other.Glyph()->click();
    EXPECT_EQ(picker.Model().OrgColor(), 0xFF00FF00u);
    // 128 is 0x80, which turns 0xFF00FF00 into 0xFF008000. Apply must hand it to the chooser that
    // opened the picker and leave the other one alone.
    Enter(picker.GreenBox, QStringLiteral("128"));
    picker.BtnApply->click();
    EXPECT_EQ(chooser.Color(), 0xFF008000u);
    EXPECT_EQ(other.Color(), 0xFF0000FFu);

    // Cancel leaves the chooser as it was.
    chooser.Glyph()->click();
    Enter(picker.GreenBox, QStringLiteral("1"));
    picker.BtnCancel->click();
    EXPECT_EQ(chooser.Color(), 0xFF008000u);
}

TEST_F(ColorPickerTest, WithoutALayerThePanelOpensOverTheWindow)
{
    QWidget window;
    window.resize(300, 400);
    // The picker starts inside a nested widget. With no layer set, ShowFormBase must move it to
    // the top window, or it would be placed and clipped within the small host.
    auto *host = new QWidget(&window);
    // Declared after the window, so it is destroyed first and the window does not delete it a
    // second time.
    TColorDialogForm picker(host);
    window.show();
    picker.SetOrgColor(0xFF123456u);
    picker.ShowFormBase();
    EXPECT_EQ(picker.parentWidget(), &window);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.pos(), QPoint((300 - 241) / 2, (400 - 294) / 2));
    picker.BtnCancelClick();
    EXPECT_FALSE(picker.isVisible());
}

// Every colour of 8-bit components goes through the picker's state unchanged: the HSL the
// square holds turns back into the same four bytes. The alpha runs through all 256 values
// along the way. A sample also goes through the panel's Apply button.
TEST_F(ColorPickerTest, EveryColourComesBackFromApplyUnchanged)
{
    TColorPickerModel model;
    quint32 first = 0;
    int wrong = 0;
    for (quint32 rgb = 0; rgb <= 0xFFFFFFu; ++rgb) {
        // The alpha is rgb * 7 modulo 256. Because 7 is odd, 256 colours in a row give 256
        // different alphas; rgb 37 gives 259 - 256 = 3, so the colour is 0x03000025.
        const quint32 color = ((rgb * 7u) & 0xFFu) << 24 | rgb;
        model.SetOrgColor(color);
        // Counts the mismatches and keeps the first one, so that a fault gives one message instead
        // of millions.
        if (model.Color() != color && wrong++ == 0)
            first = color;
    }
    EXPECT_EQ(wrong, 0) << "first: " << std::hex << first;

    // 65537 is 0x010001, so red and blue rise together while green stays 0. That gives 256
    // samples, from 0x000000 to 0xFF00FF.
    for (quint32 rgb = 0; rgb <= 0xFFFFFFu; rgb += 65537u) {
        const quint32 color = 0xFF000000u | rgb;
        Open(color);
        Picker().BtnApply->click();
        ASSERT_EQ(Received(), color) << std::hex << color;
    }
}

TEST(ColorModelTest, StandardHslOfKnownColours)
{
    struct Case {
        quint32 color;
        double h, s, l;
    };
    // Hue is a fraction of the full circle, so green is 1/3 and blue 2/3. Greys have no hue and
    // use 0 for both hue and saturation. Dark red 0x80 has lightness (128 + 0) / 2 / 255 = 64 /
    // 255.
    const Case cases[] = {
        {0xFFFF0000u, 0.0, 1.0, 0.5},
        {0xFF00FF00u, 1.0 / 3.0, 1.0, 0.5},
        {0xFF0000FFu, 2.0 / 3.0, 1.0, 0.5},
        {0xFFFFFFFFu, 0.0, 0.0, 1.0},
        {0xFF808080u, 0.0, 0.0, 128.0 / 255.0},
        {0xFFFF00FFu, 5.0 / 6.0, 1.0, 0.5},
        {0xFF800000u, 0.0, 1.0, 64.0 / 255.0},
    };
    for (const Case &c : cases) {
        const THsl hsl = ColorToHsl(c.color);
        EXPECT_NEAR(hsl.H, c.h, 1e-12) << std::hex << c.color;
        EXPECT_NEAR(hsl.S, c.s, 1e-12) << std::hex << c.color;
        EXPECT_NEAR(hsl.L, c.l, 1e-12) << std::hex << c.color;
        // The way back must be exact to the bit, although the HSL values are only compared within
        // a tolerance.
        EXPECT_EQ(HslToColor(hsl, 1.0), c.color);
    }
    // The component tracks run from white to the pure colour.
    const QImage red = ColorTrackImage(btRed, {}, QSize(256, 2));
    EXPECT_EQ(red.pixel(0, 0), 0xFFFFFFFFu);
    // The last of 256 columns stands at 255/256 of the way, just short of pure red: green and blue
    // are 255 / 256, about 0.996, which rounds to 1.
    EXPECT_EQ(red.pixel(255, 1), qRgb(255, 1, 1));
    const QImage lum = ColorTrackImage(btLuminance, {0.0, 1.0, 0.5}, QSize(100, 1));
    EXPECT_EQ(lum.pixel(0, 0), 0xFF000000u);
    // Column 50 of 100 is lightness 0.5, where full saturation gives the pure hue.
    EXPECT_EQ(lum.pixel(50, 0), 0xFFFF0000u);
}

} // namespace
} // namespace tavrio

// The training page's widgets follow the console and forward the user's actions.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "common/globals.h"
#include "monitor/map_positions.h"
#include "training/training_console.h"
#include "training/training_page.h"

using namespace tavrio;

namespace {

// Looks a widget up by type and object name among the page's descendants. A missing widget is
// recorded under its name, but EXPECT_NE does not stop the test, so the null pointer still goes
// back to the caller.
template <typename T> T *Child(QWidget &page, const char *name)
{
    T *child = page.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

TEST(TrainingPage, LoadSearchDetailsAndStart)
{
    QTemporaryDir dir;
    const QString saved = AppFolder;
    // AppFolder is global, so the test points it at a temporary folder and puts the old value back
    // at the end.
    AppFolder = dir.path();
    EEWMode = false;
    UseManualClock(EncodeDateTime(2025, 6, 1, 12, 0, 0));
    {
        // The inner block destroys the page while the manual clock and the temporary folder are
        // still in place.
        TTrainingPage page(std::make_shared<TTrainingQueue>());
        page.resize(320, 640);
        EXPECT_EQ(page.BackButton->property("tag").toInt(), 7);
        EXPECT_EQ(Child<QComboBox>(page, "ComboBox1")->currentText(), QStringLiteral("5.0以上"));
        EXPECT_EQ(Child<QComboBox>(page, "ComboBox2")->currentText(), QStringLiteral("指定なし"));
        EXPECT_EQ(Child<QLineEdit>(page, "Edit1")->text(), QStringLiteral("指定なし"));

        Child<QToolButton>(page, "LoadButton")->click();
        auto *list = Child<QTreeWidget>(page, "ListView1");
        const int rows = static_cast<int>(page.Console().EventRows().size());
        // Row 0 is read below, so an empty search result must end the test here.
        ASSERT_GT(rows, 0);
        EXPECT_EQ(list->topLevelItemCount(), rows);
        EXPECT_EQ(Child<QLabel>(page, "Label1")->text(), QStringLiteral("検索結果: %1").arg(rows));
        EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor::fromRgba(0xFFFF0000u));

        // The row's arrow opens the details; the back rule sees "not on the first tab".
        Q_EMIT list->itemClicked(list->topLevelItem(0), 1);
        EXPECT_FALSE(page.OnFirstTab());
        auto *reports = Child<QListWidget>(page, "ListView2");
        EXPECT_EQ(reports->count(), page.Console().MainRec()->ReportCount);
        EXPECT_TRUE(
            Child<QLabel>(page, "Label10")->text().startsWith(QStringLiteral("発生時刻: ")));

        Child<QPushButton>(page, "Button1")->click();
        EXPECT_TRUE(page.OnFirstTab());
        EXPECT_TRUE(page.Console().Processing());
        // The page itself is not shown, so isVisible() would be false whatever the button's state;
        // isHidden() reads the button's own flag.
        EXPECT_FALSE(Child<QToolButton>(page, "CancelButton")->isHidden());
        EXPECT_EQ(Child<QLabel>(page, "Label1")->text(), QStringLiteral("訓練報の処理中"));
        // Cancelling must both hide the button again and end the processing in the console.
        Child<QToolButton>(page, "CancelButton")->click();
        EXPECT_TRUE(Child<QToolButton>(page, "CancelButton")->isHidden());
        EXPECT_FALSE(page.Console().Processing());

        // Leaving from the list page arms the idle release; coming back disarms it.
        page.SetFreeTimer();
        EXPECT_TRUE(page.Console().Timer2Active());
        page.ResetFreeTimer();
        EXPECT_FALSE(page.Console().Timer2Active());
    }
    // The clock is global too; later tests in the same process need the real one.
    UseSystemClock();
    AppFolder = saved;
}

} // namespace

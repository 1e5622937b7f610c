// Renders the settings editor as the user sees it in the window, for docs/:
//
//   options-editor-picture <output folder>
//
// writes options-editor-location.png (the home location section, the latitude changed
// and not yet applied), options-editor-colors.png (the Japan map section with its colours,
// one of them differing from its default) and options-editor-picker.png (the colour
// picker open over the dimmed page for the sea colour). The settings are the defaults in
// a temporary folder, so the pictures are the same on every run.

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/globals.h"
#include "settings/color_combo_widget.h"
#include "settings/color_picker_widget.h"
#include "settings/guarded_edit_widget.h"
#include "settings/option_row_widget.h"
#include "settings/options.h"
#include "settings/options_form.h"
#include "settings/options_item.h"

using namespace tavrio;

namespace {

void Open(TOptionsForm &form, const QString &caption)
{
    for (QToolButton *button : form.MenuButtons)
        if (button->text() == caption)
            button->click();
    QApplication::processEvents();
}

template <typename Control> Control *ControlOf(TOptionsForm &form, const char *key)
{
    for (TOptionRowWidget *row : form.Rows())
        if (row->Item().KeyName() == QString::fromUtf8(key))
            return qobject_cast<Control *>(row->Control());
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    QTemporaryDir appFolder;
    AppFolder = appFolder.path();

    TOptions options(appFolder.filePath(QStringLiteral("Tavrio.ini")));
    options.JapanMap().SetSeaMonoColor(0xFF2060C0u);

    // The page area of the window: 320 wide under the 32-pixel title bar, with the
    // window's dimmed pop-up layer over it.
    QWidget page;
    page.resize(320, 568);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new TOptionsForm(options, &page);
    layout->addWidget(form);
    auto *layer = new QWidget(&page);
    layer->setObjectName(QStringLiteral("LayoutForPopupBase"));
    layer->setStyleSheet(QStringLiteral("#LayoutForPopupBase { background: rgba(0,0,0,100); }"));
    layer->setGeometry(page.rect());
    layer->hide();
    form->SetPopupLayer(layer);
    page.show();
    QApplication::setActiveWindow(&page);
    QApplication::processEvents();

    Open(*form, QStringLiteral("現在地"));
    if (auto *latitude = ControlOf<TNumberBoxEx>(*form, "Latitude")) {
        latitude->setFocus(Qt::TabFocusReason);
        latitude->stepBy(5);
        latitude->clearFocus();
    }
    QApplication::processEvents();
    bool ok = page.grab().save(folder + QStringLiteral("/options-editor-location.png"));

    form->SpeedButton4->click(); // Cancel
    Open(*form, QStringLiteral("モニタ地図"));
    ok = page.grab().save(folder + QStringLiteral("/options-editor-colors.png")) && ok;

    if (auto *sea = ControlOf<TColorComboEx>(*form, "SeaMonoColor")) {
        sea->GlyphOnClick();
        TColorDialogForm &picker = form->ColorDialog();
        picker.GreenBox->setText(QStringLiteral("144"));
        Q_EMIT picker.GreenBox->editingFinished();
    }
    QApplication::processEvents();
    ok = page.grab().save(folder + QStringLiteral("/options-editor-picker.png")) && ok;
    form->ColorDialog().BtnCancelClick();

    std::printf("%s\n", ok ? "written" : "failed");
    return ok ? 0 : 1;
}

#include "app/main_window.h"

#include "location/basic_options_form.h"
#include "settings/options.h"
#include "volcano/volcano_camera_form.h"

// The basic settings page (quick settings, the home on the web map, push messages) and
// the volcano camera browser, each in its page of the window.
namespace tavrio {

// Its applies are noted for the monitor's next tick like the advanced page's; the map
// (web view and bridge) exists only while its tab is shown and goes when the page is
// left.
void TMainForm::HostBasicOptionsPage()
{
    if (!Options)
        return;
    m_basicOptions = new TBasicOptionsForm(*Options, this);
    m_basicOptions->BusyStart = [this] { AniIndicatorStart(); };
    m_basicOptions->BusyEnd = [this] { AniIndicatorEnd(); };
    HostPage(piBasicOptions, m_basicOptions, m_basicOptions->BackButton);
}

// The camera list and details; their downloads stop when the page is left from the list.
void TMainForm::HostVolcanoPage()
{
    if (!Options)
        return;
    m_volcanoPage = new TVolcanoCameraForm(*Options, this);
    m_volcanoPage->AniIndicatorStart = [this] { AniIndicatorStart(); };
    m_volcanoPage->AniIndicatorEnd = [this] { AniIndicatorEnd(); };
    HostPage(piVolCam, m_volcanoPage, m_volcanoPage->BackButton);
}

} // namespace tavrio

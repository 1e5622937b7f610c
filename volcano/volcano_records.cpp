/*
 * Looks up a region's button text and makes picture-free copies of a camera record.
 */
#include "volcano/volcano_records.h"

#include <array>

namespace tavrio {

QString VolCamRegionName(int regionNo)
{
    static const std::array<const char16_t *, kVolCamRegionCount> names
        = {u"北海道", u"東北地方", u"関東中部", u"伊豆諸島", u"九州地方"};
    if (regionNo < 0 || regionNo >= kVolCamRegionCount)
        return {};
    return QString::fromUtf16(names[static_cast<size_t>(regionNo)]);
}

TVolCam TVolCam::Header() const
{
    // TVolCam is move-only, so a field added later needs its own line here.
    TVolCam copy;
    copy.URL = URL;
    copy.Name = Name;
    copy.RegionNo = RegionNo;
    copy.VolNo = VolNo;
    copy.VolInfoURL = VolInfoURL;
    return copy;
}

} // namespace tavrio

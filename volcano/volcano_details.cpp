/*
 * Turns a finished camera fetch into a list of presentable pictures and answers lookups by
 * position. Take filters and renumbers the fetched records, and the other methods read that list
 * until the next Take or Clear. Level-corrected copies are made on demand and cached inside the
 * records.
 */
#include "volcano/volcano_details.h"

#include <utility>

#include "common/log.h"
#include "volcano/auto_levels.h"

namespace tavrio {

void TVolCamDetails::Take(TVolCamDetailsResult &result)
{
    Clear();
    m_camera = std::move(result.Camera);
    for (TImageRec &rec : result.Pictures) {
        // The fetcher does not decode a download this short, so its Bitmap is null too; testing
        // the size first counts it as small, not undecodable.
        if (rec.Stream.size() < kMinPictureBytes) {
            ++m_droppedSmall;
            continue;
        }
        if (rec.Bitmap.isNull()) {
            ++m_droppedUndecodable;
            AddErrorLog(QStringLiteral("TVolCamForm.UpdateDetailsTab"),
                QStringLiteral("the picture %1 (%2 bytes) does not decode; left out")
                    .arg(rec.URL)
                    .arg(rec.Stream.size()));
            continue;
        }
        // The size before the push is the next free index: of five pictures with the second left
        // out, the rest become 0 to 3.
        rec.Index = static_cast<int>(m_pictures.size());
        m_pictures.push_back(std::move(rec));
    }
    result.Pictures.clear();
}

void TVolCamDetails::Clear()
{
    m_camera = TVolCam();
    m_pictures.clear();
    m_droppedSmall = 0;
    m_droppedUndecodable = 0;
}

TImageRec *TVolCamDetails::Picture(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // The pointer holds only until the next Take or Clear.
    return &m_pictures[static_cast<size_t>(index)];
}

const TImageRec *TVolCamDetails::Picture(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_pictures[static_cast<size_t>(index)];
}

QString TVolCamDetails::PositionText(int index) const
{
    return QStringLiteral("%1/%2").arg(index + 1).arg(Count());
}

QString TVolCamDetails::TimeText(int index) const
{
    const TImageRec *rec = Picture(index);
    if (!rec)
        return {};
    return u'[' + FormatDateTime(u"hh:nn:ss", rec->DateTime) + u']';
}

TDateTime TVolCamDetails::LastDetailsDateTime() const
{
    // Take keeps the fetched order, newest first, so the front is the latest.
    return m_pictures.empty() ? 0.0 : m_pictures.front().DateTime;
}

bool TVolCamDetails::IsShowable(const QImage &picture)
{
    // 100x99 passes; 100x100 and 99x50 do not.
    return !picture.isNull() && picture.width() > 99 && picture.width() > picture.height();
}

QImage TVolCamDetails::PictureToShow(int index, bool autoLevel, int minRange)
{
    TImageRec *rec = Picture(index);
    if (!rec || !IsShowable(rec->Bitmap))
        return {};
    return autoLevel ? CorrectedPicture(index, minRange) : rec->Bitmap;
}

QImage TVolCamDetails::CorrectedPicture(int index, int minRange)
{
    TImageRec *rec = Picture(index);
    if (!rec)
        return {};
    // A null Corrected means "not made yet", so minRange matters only when the copy is made.
    if (rec->Corrected.isNull())
        rec->Corrected = DoAutoLevels(rec->Bitmap, minRange);
    return rec->Corrected;
}

} // namespace tavrio

/*
 * Turns the answers to the feed's requests into failures and works out, from those and from the
 * frames shown, whether the feed is delivering. RecordFailure and RecordFrame store the newest
 * failure and frame under one mutex, and Evaluate derives the displayed state from them. Silence
 * is measured from m_since, which a frame or a resumption resets and a failure leaves alone. Quiet
 * spells and outages are found only in Evaluate and ended only by RecordFrame, so Evaluate must
 * run regularly for either to be noticed. Log lines are built under the lock and written after its
 * release.
 */
#include "monitor/feed_health.h"

#include <QStringList>

#include "common/globals.h"
#include "common/http_client.h"
#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// Whole seconds from a to b, rounded down, so 2.7 s of lag reads 2 and a clock set back
// reads negative rather than rounding towards zero.
qint64 FloorSecondsBetween(TDateTime a, TDateTime b)
{
    const qint64 ms = MilliSecondsBetween(a, b);
    // Integer division truncates towards zero, so the negative side is rounded up in magnitude
    // first: -2700 ms gives -(3699 / 1000) = -3, while -2000 ms gives -(2999 / 1000) = -2.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QString Stamp(TDateTime value)
{
    return FormatDateTime(u"yyyy/mm/dd hh:nn:ss", value);
}

// TimeOffset in seconds with milliseconds and an explicit sign, and when the clock was
// last set from the time server.
QString SntpLine()
{
    const double seconds = TimeOffset.load() * kSecondsPerDay;
    QString offset = FormatFixed(seconds, 15, 3);
    if (!offset.startsWith(u'-'))
        offset.prepend(u'+');
    const TDateTime lastSync = NTPLastSyncTime.load();
    const QString sync = lastSync > 0 ? QStringLiteral("最終同期 ") + Stamp(lastSync)
                                      : QStringLiteral("時刻サーバーとの同期に成功していません");
    return QStringLiteral("時刻補正: %1秒 (%2)").arg(offset, sync);
}

} // namespace

std::optional<TFeedFailure> FeedFailureOf(const THttpResponse &response)
{
    if (response.Completed) {
        if (response.StatusCode == 200)
            return std::nullopt;
        return TFeedFailure{TFeedFailureKind::HttpStatus, response.StatusCode, {}};
    }
    switch (response.Failure) {
    case THttpFailure::Aborted:
        return std::nullopt;
    case THttpFailure::TimeOut:
        return TFeedFailure{TFeedFailureKind::TimeOut, 0, {}};
    case THttpFailure::ConnectionRefused:
        return TFeedFailure{TFeedFailureKind::ConnectionRefused, 0, {}};
    // A transfer that did not complete but names no specific cause is reported as a network error
    // too, with the response's own error text as the detail.
    case THttpFailure::None:
    case THttpFailure::Network:
        break;
    }
    return TFeedFailure{TFeedFailureKind::NetworkError, 0, response.Error};
}

QString FeedFailureText(const TFeedFailure &failure)
{
    switch (failure.Kind) {
    case TFeedFailureKind::HttpStatus:
        return QStringLiteral("HTTP %1").arg(failure.StatusCode);
    case TFeedFailureKind::TimeOut:
        return QStringLiteral("タイムアウト");
    case TFeedFailureKind::ConnectionRefused:
        return QStringLiteral("接続拒否");
    case TFeedFailureKind::RefusedDocument:
        return QStringLiteral("受信データを読めません");
    case TFeedFailureKind::NetworkError:
        break;
    }
    return failure.Detail.isEmpty() ? QStringLiteral("通信エラー")
                                    : QStringLiteral("通信エラー (%1)").arg(failure.Detail);
}

QString FeedFailureLogText(const TFeedFailure &failure)
{
    switch (failure.Kind) {
    case TFeedFailureKind::HttpStatus:
        return QStringLiteral("HTTP %1").arg(failure.StatusCode);
    case TFeedFailureKind::TimeOut:
        return QStringLiteral("time-out");
    case TFeedFailureKind::ConnectionRefused:
        return QStringLiteral("connection refused");
    case TFeedFailureKind::RefusedDocument:
        return QStringLiteral("refused document");
    case TFeedFailureKind::NetworkError:
        break;
    }
    return failure.Detail.isEmpty() ? QStringLiteral("network error")
                                    : QStringLiteral("network error: %1").arg(failure.Detail);
}

TFeedHealth::TFeedHealth(TDateTime start)
    : m_since(start)
{
}

// Only the newest failure is kept. m_since stays as it is, so repeated failures do not postpone
// the quiet mark.
void TFeedHealth::RecordFailure(const TFeedFailure &failure, TDateTime now)
{
    std::lock_guard lock(m_mutex);
    m_hasFailure = true;
    m_lastFailure = failure;
    m_lastFailureTime = now;
}

void TFeedHealth::RecordFrame(TDateTime dataTime, TDateTime now)
{
    QString line;
    {
        std::lock_guard lock(m_mutex);
        m_hasFrame = true;
        m_lastDataTime = dataTime;
        // The failure fields are not cleared here: SilenceReasonLocked compares times instead, so
        // the tooltip and LastFailure can still report an older failure.
        m_since = now;
        if (m_quiet) {
            m_quiet = false;
            // Measured from m_quietSince because m_since has just been overwritten. With frames at
            // 0 s and 12 s and the silence noticed at 5 s, the line says 12 s, not 7. A clock set
            // back in between would give a negative length, hence the clamp to 0.
            const qint64 quiet = FloorSecondsBetween(m_quietSince, now);
            line = QStringLiteral("Feed: data again after %1 s").arg(quiet < 0 ? 0 : quiet);
        }
        if (m_outage) {
            m_outage = false;
            // Kept until the next Evaluate, which passes the end and its length on once and clears
            // the flag.
            m_outageEnded = true;
            const qint64 lasted = FloorSecondsBetween(m_outageSince, now);
            m_outageSeconds = lasted < 0 ? 0 : lasted;
        }
    }
    // Outside the lock: without a log thread the line goes straight to the file, and
    // fetch threads must not wait for that.
    if (!line.isEmpty())
        AddLog(ltInfo, line);
}

std::optional<TFeedFailure> TFeedHealth::LastFailure() const
{
    std::lock_guard lock(m_mutex);
    if (!m_hasFailure)
        return std::nullopt;
    return m_lastFailure;
}

// The caller must hold m_mutex, and the pointer is good only while it is held, since RecordFailure
// overwrites the object it points to. A failure at 8 s does not explain a silence that began with
// a frame at 10 s; one at 10 s or later does.
const TFeedFailure *TFeedHealth::SilenceReasonLocked() const
{
    if (m_hasFailure && MilliSecondsBetween(m_since, m_lastFailureTime) >= 0)
        return &m_lastFailure;
    return nullptr;
}

TFeedHealthState TFeedHealth::Evaluate(TDateTime now, bool fetching)
{
    QString line;
    TFeedHealthState state;
    {
        std::lock_guard lock(m_mutex);
        if (!fetching) {
            m_paused = true;
        } else if (m_paused) {
            // Nothing was asked for while paused; the feed gets its full grace again.
            m_paused = false;
            // m_since only moves forward here, so a frame recorded with a time later than this
            // evaluation's keeps its own start.
            if (MilliSecondsBetween(m_since, now) > 0)
                m_since = now;
        }
        state.Paused = m_paused;
        state.HasFrame = m_hasFrame;
        if (m_hasFrame)
            state.LagSeconds = FloorSecondsBetween(m_lastDataTime, now);
        const qint64 silentMs = MilliSecondsBetween(m_since, now);
        // The limit itself counts: 4999 ms is not yet stale, 5000 ms is. If now lies before
        // m_since, silentMs is negative and the feed is not stale.
        state.Stale = !m_paused && silentMs >= qint64{kQuietSeconds} * 1000;

        if (state.Paused)
            state.Text = QStringLiteral("停止中");
        else if (state.Stale)
            state.Text = QStringLiteral("⚠ 受信なし");
        else if (state.HasFrame)
            state.Text = QStringLiteral("遅延 %1秒").arg(state.LagSeconds);
        else
            state.Text = QStringLiteral("受信待ち");
        // Has to follow the assignments above, because the tooltip picks its first line from
        // Paused, Stale and HasFrame and prints LagSeconds.
        state.ToolTip = ToolTipLocked(state, now);

        // m_quiet survives a pause, so a feed still silent after a resumption is not logged a
        // second time, and the spell keeps its original start.
        if (state.Stale && !m_quiet) {
            m_quiet = true;
            m_quietSince = m_since;
            const TFeedFailure *reason = SilenceReasonLocked();
            // The reason goes in last: chained arg calls search the text already inserted, so a
            // percent sign followed by a digit in a transport error would otherwise be taken for a
            // placeholder.
            line = QStringLiteral("Feed: no data for %1 s (%2)")
                       .arg(silentMs / 1000)
                       .arg(reason ? FeedFailureLogText(*reason) : QStringLiteral("no answer"));
        }

        // Counted like the quiet mark, from the last frame, the start or a resumption: a
        // feed that was not asked for while paused has not failed.
        if (!m_paused && !m_outage && silentMs >= qint64{kOutageSeconds} * 1000) {
            m_outage = true;
            // The start of the silence, not the moment it was found: noticed at 60 s and ended by
            // a frame at 75 s, the outage is reported as 75 s long. A later resumption moves
            // m_since but not this, so a pause counts towards the length.
            m_outageSince = m_since;
            state.OutageBegan = true;
            state.OutageSeconds = silentMs / 1000;
            const TFeedFailure *reason = SilenceReasonLocked();
            state.OutageReason = reason ? FeedFailureText(*reason) : QStringLiteral("応答なし");
        }
        state.Outage = m_outage;
        if (m_outageEnded) {
            m_outageEnded = false;
            state.OutageEnded = true;
            state.OutageSeconds = m_outageSeconds;
        }

        // Compared before m_last is replaced below. The outage fields take no part, so a caller
        // must look at OutageBegan and OutageEnded whatever Changed says.
        state.Changed = !m_evaluated || state.Text != m_last.Text || state.Stale != m_last.Stale
            || state.ToolTip != m_last.ToolTip;
        m_evaluated = true;
        m_last = state;
    }
    if (!line.isEmpty())
        AddLog(ltInfo, line);
    return state;
}

// The caller must hold m_mutex. While stale, the first line counts seconds, so the text differs
// from one second to the next and Evaluate reports a change.
QString TFeedHealth::ToolTipLocked(const TFeedHealthState &state, TDateTime now) const
{
    QStringList lines;
    if (state.Paused) {
        lines << QStringLiteral("受信を停止しています");
    } else if (state.Stale) {
        const TFeedFailure *reason = SilenceReasonLocked();
        lines << QStringLiteral("⚠ %1秒間データが届いていません: %2")
                     .arg(FloorSecondsBetween(m_since, now))
                     .arg(reason ? FeedFailureText(*reason) : QStringLiteral("応答なし"));
    } else if (state.HasFrame) {
        lines << QStringLiteral("遅延 %1秒 (最新データの時刻と補正後の現在時刻の差)")
                     .arg(state.LagSeconds);
    } else {
        lines << QStringLiteral("データ受信待ち");
    }
    lines << (m_hasFrame ? QStringLiteral("最新データ: ") + Stamp(m_lastDataTime)
                         : QStringLiteral("最新データ: なし"));
    // Both values go into one arg call, which leaves placeholders inside the failure text alone.
    lines << (m_hasFailure ? QStringLiteral("最後の失敗: %1 (%2)")
                                 .arg(FeedFailureText(m_lastFailure), Stamp(m_lastFailureTime))
                           : QStringLiteral("最後の失敗: なし"));
    lines << SntpLine();
    return lines.join(u'\n');
}

} // namespace tavrio

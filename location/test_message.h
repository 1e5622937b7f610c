#pragma once

#include <QString>

#include "common/date_time.h"

namespace tavrio {

// `text` with the first occurrence of `mark`, found without regard to case, replaced by
// `value`; unchanged when there is none.
QString ReplaceFirstMark(const QString &text, const QString &mark, const QString &value);

// The test message of the push tab: the title template with its first "%Time%" as
// "yyyy-mm-dd hh:nn:ss" of `now`, and the body template with a sample warning's
// epicentre (千葉県北西部), magnitude (5.6) and depth (10km).
QString TestMessageTitle(const QString &titleTemplate, TDateTime now);
QString TestMessageBody(const QString &bodyTemplate);

// The three lines the push tab's history gets for an answer of the push service: the
// status between "---- " and " ----", the answer, an empty line.
QString TestMessageHistory(const QString &answer, int statusCode);

} // namespace tavrio

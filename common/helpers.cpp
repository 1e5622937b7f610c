/*
 * Small tools for parsing text, comparing numbers, fitting fonts, reading built-in resources and
 * using the clipboard. Number parsing trims the text, refuses non-ASCII characters, checks the
 * shape and only then converts, and the conversion must use up the whole text. Date parsing cuts
 * fixed columns out of the text and sends them through one shared encoder. Malformed input gives a
 * neutral value such as 0, false or an empty optional, so a caller of the numeric functions cannot
 * tell a bad text from a real zero.
 */
#include "common/helpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>

#include "common/log.h"
#include "common/number_format.h"

namespace tavrio {

namespace {

// A plain range test, because QChar::isDigit also accepts digits of other scripts, such as
// full-width ones.
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text as ASCII, or empty when it holds anything outside ASCII (full-width digits
// and the like are not numbers here).
std::string AsciiOrEmpty(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return {};
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

// Works for int and qint64 alike. "3000000000" overflows an int and gives 0, but is kept as a
// qint64.
template <typename Int> Int IntZero(QStringView text)
{
    std::string s = AsciiOrEmpty(text.trimmed());
    // from_chars takes a minus but not a plus; one sign, then digits only.
    size_t digitsAt = 0;
    // Only one sign is taken off: "+-3" becomes "-3" with a digit expected in first place, and so
    // gives 0.
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    else if (!s.empty() && s.front() == '-')
        digitsAt = 1;
    if (s.size() <= digitsAt || !std::isdigit(static_cast<unsigned char>(s[digitsAt])))
        return 0;
    Int value = 0;
    const char *end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value, 10);
    // Stopping early, as in "12a", counts as failure just like overflow.
    return ec == std::errc() && ptr == end ? value : 0;
}

// [+-] digits [. digits] [e [+-] digits], or with the digits only after the point.
bool IsDecimalNumber(const std::string &s)
{
    // Needed before from_chars, which would also accept "inf" and "nan". The digits on both sides
    // of the point are counted together, so "5." and ".5" pass while "." and "1e" do not. An empty
    // text fails too, so the caller may read the first character of whatever passes.
    size_t i = 0;
    const size_t n = s.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i - start;
    };
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t mantissa = digits();
    if (i < n && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Exactly `text.size()` ASCII digits.
std::optional<int> DigitsValue(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // There is no overflow check; the callers pass fields of at most four characters, so the value
    // stays within 9999.
    int value = 0;
    for (const QChar c : text) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

TDateTime EncodeFields(QStringView year, QStringView month, QStringView day, QStringView hour,
    QStringView minute, QStringView second)
{
    const auto y = DigitsValue(year);
    const auto mo = DigitsValue(month);
    const auto d = DigitsValue(day);
    const auto h = DigitsValue(hour);
    const auto mi = DigitsValue(minute);
    const auto s = DigitsValue(second);
    if (!y || !mo || !d || !h || !mi || !s)
        return 0.0;
    // The digits alone do not make a date; when TryEncodeDateTime returns nothing, the result is
    // 0.0, the same as for a field with a non-digit.
    return TryEncodeDateTime(*y, *mo, *d, *h, *mi, *s).value_or(0.0);
}

bool HaveClipboard()
{
    // The cast gives null when there is no application object or only a console one, and then
    // there is no clipboard to use.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

int StrToIntZero(QStringView text)
{
    return IntZero<int>(text);
}

qint64 StrToInt64Zero(QStringView text)
{
    return IntZero<qint64>(text);
}

float StrToFloatZero(QStringView text)
{
    std::string s = AsciiOrEmpty(text.trimmed());
    if (!IsDecimalNumber(s))
        return 0.0f;
    if (s.front() == '+')
        s.erase(0, 1);
    // Read as a double first so that the float range can be tested: "1e39" is a valid double but
    // too big for a float, and gives 0. "1e400" already fails in from_chars.
    double value = 0.0;
    const char *end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return 0.0f;
    // A double beyond the float range has no float value: converting it is undefined.
    if (!std::isfinite(value)
        || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

bool IsTrueText(QStringView text)
{
    return text.compare(u"true", Qt::CaseInsensitive) == 0;
}

TDateTime CompactToDateTime(QStringView text)
{
    // Fourteen digits without separators: "20240131123045" is 2024-01-31 12:30:45.
    if (text.size() != 14)
        return 0.0;
    return EncodeFields(text.mid(0, 4), text.mid(4, 2), text.mid(6, 2), text.mid(8, 2),
        text.mid(10, 2), text.mid(12, 2));
}

TDateTime SlashedToDateTime(QStringView text)
{
    // "yyyy/mm/dd hh:nn:ss"; a one-digit hour moves minute and second one place left.
    qsizetype hourLength = 0;
    if (text.size() == 19)
        hourLength = 2;
    else if (text.size() == 18)
        hourLength = 1;
    else
        return 0.0;
    // The hour starts at column 11, so the minute is at 14 after a two-digit hour. In "2024/01/31
    // 9:05:07" it is at 13 and the second at 16.
    const qsizetype minuteAt = 11 + hourLength + 1;
    return EncodeFields(text.mid(0, 4), text.mid(5, 2), text.mid(8, 2), text.mid(11, hourLength),
        text.mid(minuteAt, 2), text.mid(minuteAt + 3, 2));
}

QString DoubleQuoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString Braced(const QString &text)
{
    return u'{' + text + u'}';
}

// Takes the first piece off `source`: "a,b,c" leaves "a" in `head` and "b,c" in `source`. Without
// a delimiter the whole text moves to `head`. After "a," the source is empty, so a loop that runs
// until then does not see an empty last piece.
void CutToken(QString &head, QString &source, QStringView delimiter)
{
    // An empty delimiter leaves `source` unchanged, so repeated calls make no progress.
    if (source.isEmpty() || delimiter.isEmpty()) {
        head.clear();
        return;
    }
    const qsizetype at = source.indexOf(delimiter);
    if (at < 0) {
        head = source;
        source.clear();
        return;
    }
    head = source.left(at);
    source.remove(0, at + delimiter.size());
}

int CommonPrefixLength(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return static_cast<int>(i);
}

std::unique_ptr<QBuffer> StringToStream(const QString &text)
{
    auto stream = std::make_unique<QBuffer>();
    // The data must be set before open, because QBuffer ignores setData while it is open. Reading
    // then starts at position 0.
    stream->setData(text.toUtf8());
    stream->open(QIODevice::ReadWrite);
    return stream;
}

// Two values are equal when they print the same with `digits` decimals, not when their difference
// is small: 1.231 and 1.232 are equal at two decimals. With no decimals asked for, even identical
// values give false.
bool FloatsEqual(float a, float b, int digits)
{
    if (digits <= 0)
        return false;
    // Enough significant digits that only the decimals decide; the text is made from
    // the float's exact binary value.
    constexpr int kPrecision = 15;
    return FormatFixed(a, kPrecision, digits) == FormatFixed(b, kPrecision, digits);
}

bool IsInRange(int value, int min, int max)
{
    return min <= value && value <= max;
}

// Both ends belong to the range. A NaN in any argument gives false, as does `min` above `max`.
bool IsInRange(float value, float min, float max)
{
    return min <= value && value <= max;
}

int MinInt(int a, int b)
{
    return a < b ? a : b;
}

float MinSingle(float a, float b)
{
    // Gives `a` whenever the comparison is false, so a NaN on either side returns `a`.
    return a > b ? b : a;
}

float GetTextWidth(const QString &text, const QFont &font)
{
    return static_cast<float>(QFontMetricsF(font).horizontalAdvance(text));
}

float FitFontSize(const QString &text, const QFont &font, float maxWidth)
{
    QFont probe(font);
    float size = 32.0f;
    for (;;) {
        probe.setPointSizeF(size);
        if (size <= 0.5f || GetTextWidth(text, probe) <= maxWidth)
            return size;
        size -= 0.5f;
    }
}

bool LoadBitmapFromResource(const QString &name, QImage &bitmap)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    QImage image;
    if (!image.loadFromData(bytes))
        return false;
    // Assigned only after decoding succeeded, so on failure the caller's picture keeps its old
    // content. One fixed format spares later code from handling whatever format the file had.
    bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

std::optional<QStringList> LoadStringsFromResource(const QString &name)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Splits at CR, LF or CR LF. Empty lines in between are kept, but a line break at the end adds
    // no further line: "a\r\n\r\nb\n" gives "a", "" and "b".
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.mid(start, end - start));
        // CR is tested before LF so that the pair counts as one break.
        if (end < n && text[end] == u'\r')
            ++end;
        if (end < n && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

void CopyTextToClipboard(const QString &text)
{
    if (!HaveClipboard())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void CopyToClipboard(QImage bitmap)
{
    const QString location = QStringLiteral("CommonUnit..CopyToClipboard");
    // Tested before the clipboard, so a null picture is logged even where there is no clipboard; a
    // missing clipboard itself is passed over silently.
    if (bitmap.isNull()) {
        AddErrorLog(location, QStringLiteral("no picture to copy"));
        return;
    }
    if (!HaveClipboard())
        return;
    try {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setImage(bitmap);
    } catch (const std::exception &e) {
        AddErrorLog(location, QString::fromUtf8(e.what()));
    }
}

} // namespace tavrio

/*
 * Builds the text of a JavaScript function call from a name and typed values. ScriptCall checks
 * the name and writes each argument according to its type, with strings going through
 * ScriptTextLiteral. One unsuitable argument makes the whole result empty, so callers never get
 * half a call.
 */
#include "location/edge_gate_script.h"

#include <cmath>

#include <QLocale>

namespace tavrio {

namespace {

// ASCII only, and no dots, so a call cannot reach into an object's members.
bool IsPlainName(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$';
        if (!ok)
            return false;
    }
    return true;
}

QString Hex4(char16_t u)
{
    return QStringLiteral("\\u%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
}

} // namespace

QString ScriptTextLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    // Each character is handled once, so backslashes added here are not escaped again. Surrogate
    // pairs pass through the default branch unit by unit and stay whole.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        // "<" escaped keeps "</script>" and "<!--" out of any HTML the script may end up
        // in; the line and paragraph separators end a line in older script engines.
        case u'<':
        case u'>':
        case 0x2028:
        case 0x2029:
            out += Hex4(u);
            break;
        default:
            if (u < 0x20 || u == 0x7f)
                out += Hex4(u);
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

QString ScriptCall(const QString &function, const QVariantList &args)
{
    if (!IsPlainName(function))
        return {};
    QStringList parts;
    for (const QVariant &arg : args) {
        switch (arg.typeId()) {
        case QMetaType::QString:
            parts << ScriptTextLiteral(arg.toString());
            break;
        case QMetaType::Bool:
            parts << (arg.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            parts << arg.toString();
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double value = arg.toDouble();
            if (!std::isfinite(value))
                return {};
            // The C locale guarantees a decimal point; a decimal comma would split one number into
            // two arguments.
            parts << QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
            break;
        }
        default:
            // Refused rather than converted to text, so an invalid or unsupported variant cannot
            // slip into the call.
            return {};
        }
    }
    return function + u'(' + parts.join(u',') + u')';
}

} // namespace tavrio

/*
 * Runs an event delivery and turns anything it throws into a log line and a false result.
 */
#include "app/application_on_error.h"

#include <exception>

#include <QString>

#include "common/log.h"

namespace tavrio {

bool GuardedNotify(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        AddErrorLog(QStringLiteral("ApplicationOnError"), QString::fromUtf8(e.what()));
    } catch (...) {
        // Something thrown that is not a std::exception has no message to read.
        AddErrorLog(QStringLiteral("ApplicationOnError"), QStringLiteral("unknown error"));
    }
    return false;
}

} // namespace tavrio

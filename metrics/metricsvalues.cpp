/*
 * Supplies the metrics code with time stamps, random identifiers and cleaned text through free
 * functions that keep no state.
 */
#include "metrics/metricsvalues.h"

#include <QString>
#include <QUuid>

#include <chrono>

std::uint64_t metricsTimestampNs()
{
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // Integer division drops the last two digits: 1234567 becomes 12345 ticks, then 1234500.
    const std::uint64_t ticks = static_cast<std::uint64_t>(ns) / 100u;
    return ticks * 100u;
}

std::string newMetricsIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::string validUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size())).toStdString();
}

#pragma once

#include <cstdint>
#include <string>

// Time stamps of usage events and session files: nanoseconds since
// 1970-01-01 00:00 UTC, kept at the 100-nanosecond resolution the metrics
// format has always used, so every value ends in "00".
std::uint64_t metricsTimestampNs();

// A new random identifier: 36 lower-case hexadecimal characters in the
// groups 8-4-4-4-12.
std::string newMetricsIdentifier();

// Text as valid UTF-8: invalid byte sequences become U+FFFD, so nothing the
// metrics write into JSON can be malformed.
std::string validUtf8(const std::string &text);

#pragma once

#include <string>

// Diagnostic lines of the usage metrics, on standard error while
// Environment::debugLinesEnabled() (LUMETTA_DEBUG set), else nowhere:
// "DEBUG: <operation> <message>[ <code or id>]". Each line is written whole so
// that lines from the store and the tracker never interleave mid-line.
void debugLog(const std::string &operation, const std::string &message);
void debugLog(const std::string &operation, const std::string &message, int code);
void debugLog(const std::string &operation, const std::string &message, const std::string &detail);

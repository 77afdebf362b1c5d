/*
 * Joins the parts of a diagnostic line into one string ending in a newline and passes it to a
 * single output call. The string is built even when output is off, so arguments are always
 * evaluated.
 */
#include "metrics/debuglog.h"

#include "base/environment.h"

#include <iostream>

namespace
{

void writeLine(const std::string &line)
{
    if (Environment::debugLinesEnabled())
        std::cerr << line << std::flush;
}

} // namespace

void debugLog(const std::string &operation, const std::string &message)
{
    writeLine("DEBUG: " + operation + ' ' + message + '\n');
}

void debugLog(const std::string &operation, const std::string &message, int code)
{
    writeLine("DEBUG: " + operation + ' ' + message + ' ' + std::to_string(code) + '\n');
}

void debugLog(const std::string &operation, const std::string &message, const std::string &detail)
{
    writeLine("DEBUG: " + operation + ' ' + message + ' ' + detail + '\n');
}

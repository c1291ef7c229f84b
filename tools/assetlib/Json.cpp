/*
 * Formats strings and numbers as complete JSON values that the report code concatenates.
 */
#include "tools/assetlib/Json.h"

#include <cmath>
#include <cstdio>

std::string JsonQuote(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + 2);
    out.push_back('"');
    for (unsigned char c : bytes)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c > 0x7e)
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            else
                out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

std::string JsonFloat(double value)
{
    if (!std::isfinite(value))
        return "null";
    char buf[64];
    // Nine significant digits read back to the same float.
    std::snprintf(buf, sizeof buf, "%.9g", value);
    return buf;
}

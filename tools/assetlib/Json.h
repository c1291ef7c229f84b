#pragma once
// Minimal JSON output helpers for the tool's machine-readable reports.

#include <string>
#include <string_view>

// A JSON string literal: quotes, escapes, control characters and bytes above
// 127 written as \u00XX (one escape per byte, so any byte string round-trips).
std::string JsonQuote(std::string_view bytes);
// A float as "%.9g", with non-finite values written as null.
std::string JsonFloat(double value);

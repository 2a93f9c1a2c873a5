// Whether a value shows as a given decimal at that decimal's own number of
// significant digits: how figures given with fewer than nine digits compare.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace adequacy::testing {

inline bool shows_as(double value, const std::string& decimal) {
  int digits = 0;
  bool leading = true;
  for (const char c : decimal) {
    if (c == 'e' || c == 'E') break;
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
  return std::strtod(text, nullptr) == std::strtod(decimal.c_str(), nullptr);
}

}  // namespace adequacy::testing

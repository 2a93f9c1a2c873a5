// 8-bit locales for the tests, made with localedef from the system's own
// locale sources and charmaps (the locales package) into a directory of
// their own, so the machine's locales are never touched: a program finds
// them through LOCPATH.
#pragma once

#include <string>

namespace adequacy::testing {

// Makes "ru_RU.KOI8-R" and "en_US.ISO-8859-1" once per test program; the
// directory to give as LOCPATH, or "" when localedef could not make them.
const std::string& eight_bit_locales();

}  // namespace adequacy::testing

// What a complete run prints, line for line, from the figures the program
// is known by: the reference that every test of a run, and the digests the
// README gives users, are held to.
#pragma once

#include <string>

namespace adequacy::testing {

// The seven lines of a complete run.
inline const std::string notice_and_rates =
    " SEE ZAV PU LOADS IN FILE ZAVPU.TXT\r\n"
    " FORs:  2.0000000E-02  0.1000000      9.9999998E-03  2.0000000E-02\r\n"
    "  3.9999999E-02  3.9999999E-02  5.0000001E-02  7.9999998E-02  0.1200000    \r\n";
inline const std::string complete_report = notice_and_rates +
                                           " LOLE   =   1.36886280765775     \r\n"
                                           " LOLH   =   9.39418525267659     \r\n"
                                           " MAXGEN =        3405\r\n"
                                           " LOLP PK=  8.4578060E-02\r\n";

}  // namespace adequacy::testing

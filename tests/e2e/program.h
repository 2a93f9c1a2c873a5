// What the end-to-end tests share: the programs under test and the report of
// a complete run.
#pragma once

#include <string>

#include "../support/child.h"

namespace adequacy::testing {

inline const std::string program = ADEQUACY_PROGRAM;
inline const std::string altered_program = ADEQUACY_ALTERED_PROGRAM;
inline const std::string source_dir = ADEQUACY_SOURCE_DIR;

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

inline constexpr std::size_t load_file_size = 3232320;

// The 1-based line `number` of a load file, without its CR LF.
inline std::string load_file_line(const std::string& file, std::size_t number) {
  const std::size_t offset = number <= 8736 ? (number - 1) * 22 : 8736 * 22 + (number - 8737) * 12;
  const std::size_t length = number <= 8736 ? 20 : 10;
  return offset + length <= file.size() ? file.substr(offset, length) : std::string();
}

}  // namespace adequacy::testing

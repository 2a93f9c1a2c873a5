// Reading what the program wrote to standard error: report lines end CR CR
// LF, traceback lines CR LF.
#pragma once

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "program.h"

namespace adequacy::testing {

// The lines of standard error, each with what stood before its LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

inline const std::string traceback_header =
    "Image              PC        Routine            Line        Source             \r";

struct Frame {
  std::string image;
  std::string routine;
  std::string line;
  std::string source;
};

// A traceback line, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s" and CR; false
// when the line is not of that form.
inline bool parse_frame(const std::string& text, Frame& frame) {
  static const std::regex form("^(.{17})  [0-9A-F]{8,16}  (.{17})  (.{10})  ([^\r]*)\r$");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return false;
  auto trim = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1).erase(0, s.find_first_not_of(' ')); };
  frame = {trim(m[1]), trim(m[2]), trim(m[3]), m[4]};
  return true;
}

// The number of the first line of src/`file` that holds `statement`.
inline std::string line_of(const std::string& file, const std::string& statement) {
  std::ifstream in(source_dir + "/" + file);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.find(statement) != std::string::npos) return std::to_string(number);
  }
  return "not found";
}

}  // namespace adequacy::testing

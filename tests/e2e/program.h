// What the end-to-end tests share: the programs under test and the report of
// a complete run.
#pragma once

#include <string>

#include "../support/child.h"
#include "../support/reference.h"

namespace adequacy::testing {

inline const std::string program = ADEQUACY_PROGRAM;
inline const std::string altered_program = ADEQUACY_ALTERED_PROGRAM;
inline const std::string source_dir = ADEQUACY_SOURCE_DIR;

inline constexpr std::size_t load_file_size = 3232320;

// The 1-based line `number` of a load file, without its CR LF.
inline std::string load_file_line(const std::string& file, std::size_t number) {
  const std::size_t offset = number <= 8736 ? (number - 1) * 22 : 8736 * 22 + (number - 8737) * 12;
  const std::size_t length = number <= 8736 ? 20 : 10;
  return offset + length <= file.size() ? file.substr(offset, length) : std::string();
}

// The load file of a complete run into a plain file, made once per test
// program: what every redirected or interrupted run is checked against.
inline const std::string& complete_load_file() {
  static const std::string file = [] {
    const std::string directory = make_temp_directory();
    ChildOptions options;
    options.argv = {program};
    options.directory = directory;
    run_child(options);
    std::string bytes = read_file(directory + "/ZAVPU.TXT");
    remove_tree(directory);
    return bytes;
  }();
  return file;
}

// A load file cut short on a line boundary (22-byte lines for year 1, 12-byte
// lines after), as a prefix of the complete one.
inline bool ends_on_a_whole_line(const std::string& file) {
  const std::size_t size = file.size();
  const bool boundary = size <= 8736 * 22 ? size % 22 == 0 : (size - 8736 * 22) % 12 == 0;
  const std::string& complete = complete_load_file();
  return boundary && size <= complete.size() && file == complete.substr(0, size);
}

}  // namespace adequacy::testing

// The digests the README and the manual page give a user to check a run
// (`sha256sum -c`): of the reference report, and of a load file rendered
// here apart from the program (the tables, the load model's arithmetic in a
// few lines, the C library's exact printf), never of the program's output.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>

#include "../support/reference.h"
#include "study/tables.h"

namespace adequacy::study {
namespace {

std::string reference_load_file() {
  const LoadShape& shape = test_system.load;
  std::string bytes;
  char line[64];
  for (int year = 1; year <= years; ++year) {
    for (int w = 1; w <= weeks; ++w) {
      for (int d = 1; d <= days_per_week; ++d) {
        const int p = shape.SEASON(w).value() + (d <= 5 ? 0 : 1);
        const auto PD = static_cast<float>(static_cast<double>(shape.WEEKPK(w)) * static_cast<double>(shape.DAYPK(d)));
        for (int h = 1; h <= hours_per_day; ++h) {
          const double X = static_cast<double>(PD) * static_cast<double>(shape.HOURPK(h, p));
          const auto per_unit = static_cast<double>(static_cast<float>(X));
          if (year == 1) {
            const auto megawatts = static_cast<double>(static_cast<float>(X * static_cast<double>(shape.PEAK)));
            std::snprintf(line, sizeof line, "%10.7f%10.3f\r\n", per_unit, megawatts);
          } else {
            std::snprintf(line, sizeof line, "%10.7f\r\n", per_unit);
          }
          bytes += line;
        }
      }
    }
  }
  return bytes;
}

// SHA-256 by the same command a user runs.
std::string sha256_of(const std::string& bytes) {
  char path[] = "/tmp/adequacy-digest-XXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  std::string digest(64, '?');
  FILE* command = ::popen(("sha256sum " + std::string(path)).c_str(), "r");
  if (command == nullptr || std::fread(digest.data(), 1, 64, command) != 64) digest = "no sha256sum";
  if (command != nullptr) ::pclose(command);
  ::unlink(path);
  return digest;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReferenceDigests, TheDocumentsGiveTheDigestsOfTheReferenceBytes) {
  const std::string load_file = reference_load_file();
  ASSERT_EQ(load_file.size(), 3232320u);
  const std::string expected = sha256_of(load_file) + "  ZAVPU.TXT\n" +
                               sha256_of(testing::complete_report) + "  report.txt\n";
  // The README's block, and the manual page's (where a leading backslash
  // escapes nothing in these lines).
  for (const char* document : {"README.md", "doc/adequacy.1"}) {
    SCOPED_TRACE(document);
    const std::string text = contents(std::string(ADEQUACY_PROJECT_DIR) + "/" + document);
    std::smatch block;
    ASSERT_TRUE(std::regex_search(text, block, std::regex("([0-9a-f]{64}  ZAVPU\\.TXT\n[0-9a-f]{64}  report\\.txt\n)")));
    EXPECT_EQ(block[1].str(), expected);
  }
}

}  // namespace
}  // namespace adequacy::study

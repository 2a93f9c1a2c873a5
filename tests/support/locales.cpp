#include "locales.h"

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace adequacy::testing {

namespace {
// Removed when the test program ends.
struct Made {
  std::string directory;
  ~Made() {
    if (directory.empty()) return;
    // A directory left behind in /tmp is all a failure here costs.
    [[maybe_unused]] const int removed = std::system(("rm -rf " + directory).c_str());
  }
};
}  // namespace

const std::string& eight_bit_locales() {
  static const Made made_once{[] {
    char name[] = "/tmp/adequacy-locales-XXXXXX";
    if (::mkdtemp(name) == nullptr) return std::string();
    const std::string made = name;
    for (const std::string source : {"ru_RU KOI8-R", "en_US ISO-8859-1"}) {
      const std::string locale = source.substr(0, source.find(' '));
      const std::string charmap = source.substr(locale.size() + 1);
      // localedef warns, and exits 1, for a charmap without every character.
      const int status = std::system(("localedef -i " + locale + " -f " + charmap + " " + made + "/" + locale + "." +
                                      charmap + " >/dev/null 2>&1")
                                         .c_str());
      if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        if (std::system(("rm -rf " + made).c_str()) != 0) return std::string();
        return std::string();
      }
    }
    return made;
  }()};
  static const std::string none;
  return made_once.directory.empty() ? none : made_once.directory;
}

}  // namespace adequacy::testing

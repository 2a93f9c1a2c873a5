#include "runtime/traceback.h"

#include <algorithm>
#include <cstdint>
#include <charconv>
#include <cstring>

#include "platform/platform.h"

namespace adequacy::runtime {

namespace {
constexpr int max_frame_lines = 20;
// Frames collected before choosing where the traceback starts: the reporter
// and the trap machinery come first and are passed over. The buffers of a
// traceback are static: it runs once, when the run ends, and must fit in
// whatever stack the study left.
constexpr int max_collected = 64;

struct Collected {
  platform::Frame frames[max_collected];
  int count = 0;
};

bool collect(const platform::Frame& frame, void* context) {
  auto* collected = static_cast<Collected*>(context);
  collected->frames[collected->count++] = frame;
  return collected->count < max_collected;
}

}  // namespace

// The program's own routines are the study's: their frames name the routine,
// line and source; every other frame (this layer, the library, the system,
// a runtime check inlined into the study) shows "Unknown" there. They are
// told by the routine's namespace, adequacy::study, as the debug
// information names it (mangled, or plainly where a reader demangles):
// unlike a file's path, which depends on where the tree and the build
// folder stand, no layout can change it.
bool is_study_routine(std::string_view name) {
  if (name.starts_with("adequacy::study::")) return true;
  // _ZN (a function), _ZZN (an entity local to one, a lambda's body), then
  // the qualifiers of a member function.
  std::size_t at = name.starts_with("_ZN") ? 3 : name.starts_with("_ZZN") ? 4 : 0;
  if (at == 0) return false;
  while (at < name.size() && std::strchr("rVKRO", name[at]) != nullptr) ++at;
  return name.substr(at).starts_with("8adequacy5study");
}

namespace {
bool is_own_routine(const platform::Frame& frame) {
  return frame.function != nullptr && frame.file != nullptr && frame.line > 0 && is_study_routine(frame.function);
}

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

// One column of outside text (the image's name is the path the program was
// started by, which anyone may choose), escaped, cut to `columns` between
// whole characters and escapes, and padded to them.
bool append_column(ReportBuffer& out, std::string_view text, std::size_t columns) {
  const std::size_t used = out.append_escaped(text.data(), text.size(), platform::character_set(), columns);
  return out.fits() && out.append_repeated(' ', columns - used);
}

// "%-17.17s  %8.8jX  %-17.17s  %10.10s  %s", with the columns of outside
// text cut and padded by what a terminal shows, not by bytes.
bool append_frame(ReportBuffer& out, const platform::Frame& frame) {
  const bool own = is_own_routine(frame);
  const std::string_view routine = own ? routine_name(frame.function) : "Unknown";
  char line[16] = "Unknown";
  if (own) *std::to_chars(line, line + sizeof line - 1, frame.line).ptr = '\0';
  const std::size_t line_length = std::min<std::size_t>(std::strlen(line), 10);
  const std::string_view source = own ? base_name(frame.file) : "Unknown";
  const std::size_t start = out.size();
  bool fits = append_column(out, frame.image != nullptr ? frame.image : "Unknown", 17) && out.append("  ") &&
              out.append_hex(frame.pc, 8) && out.append("  ") && append_column(out, routine, 17) &&
              out.append("  ") && out.append_repeated(' ', 10 - line_length) && out.append(line, line_length) &&
              out.append("  ");
  if (fits) {
    out.append_escaped(source.data(), source.size(), platform::character_set(), SIZE_MAX, 2);
    fits = out.fits() && out.append("\n");
  }
  if (!fits) out.truncate(start);
  return fits;
}
}  // namespace

std::string_view routine_name(std::string_view name) {
  if (name.starts_with("_Z")) {
    std::size_t i = 2;
    const bool nested = i < name.size() && name[i] == 'N';
    if (nested) {
      ++i;
      while (i < name.size() && std::strchr("rVKRO", name[i]) != nullptr) ++i;
    }
    std::string_view last;
    while (i < name.size()) {
      if (name[i] == 'L') {  // internal linkage
        ++i;
        continue;
      }
      if (name.substr(i).starts_with("St")) {
        i += 2;
        continue;
      }
      if (name[i] < '0' || name[i] > '9') break;
      std::size_t length = 0;
      while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        length = length * 10 + static_cast<std::size_t>(name[i++] - '0');
      }
      if (length > name.size() - i) break;
      last = name.substr(i, length);
      i += length;
      if (!nested) break;
    }
    return last.empty() ? name : last;
  }
  if (const auto paren = name.find('('); paren != std::string_view::npos) name = name.substr(0, paren);
  if (const auto colons = name.rfind("::"); colons != std::string_view::npos) name = name.substr(colons + 2);
  return name;
}

bool append_traceback(ReportBuffer& out, Traceback start) {
  // Out of the stack, as the report is.
  static Collected collected;
  collected.count = 0;
  const bool walked = platform::walk_stack(collect, &collected);

  // "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s" of the five words.
  if (!out.append("Image              PC        Routine            Line        Source             \n")) return false;

  int first = 0;
  if (start == Traceback::from_faulting_statement) {
    // The faulting statement is the innermost frame of the program's own.
    for (int i = 0; i < collected.count; ++i) {
      if (is_own_routine(collected.frames[i])) {
        first = i;
        break;
      }
    }
  }
  const int end = first + max_frame_lines < collected.count ? first + max_frame_lines : collected.count;
  for (int i = first; i < end; ++i) {
    if (!append_frame(out, collected.frames[i])) return false;
  }
  if (!walked && !out.append("\nStack trace terminated abnormally.\n")) return false;
  return true;
}

}  // namespace adequacy::runtime

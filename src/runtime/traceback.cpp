#include "runtime/traceback.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The program's own routines are the study's: their frames name the routine,
// line and source; every other frame (this layer, the library, the system)
// shows "Unknown" there. The debug information may name the file with either
// separator, and on Windows behind a drive letter.
bool is_own_routine(const platform::Frame& frame) {
  static constexpr char study_dir[] = ADEQUACY_STUDY_SOURCE_DIR;
  if (frame.function == nullptr || frame.file == nullptr || frame.line <= 0) return false;
  static char file[1024];
  std::size_t length = 0;
  for (; frame.file[length] != '\0' && length + 1 < sizeof file; ++length) {
    file[length] = frame.file[length] == '\\' ? '/' : frame.file[length];
  }
  file[length] = '\0';
  return std::strstr(file, study_dir) != nullptr;
}

const char* base_name(const char* path) {
  const char* name = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}

// A column's text with its control bytes escaped, into a buffer of its own:
// the image's name is the path the program was started by, which anyone may
// choose. Not zero-terminated: printed to its length.
using Column = TextBuffer<256>;
constinit Column image_column, routine_column, source_column;

std::string_view escaped(Column& column, std::string_view text) {
  column.truncate(0);
  column.append_escaped(text.data(), text.size());
  return {column.data(), column.size()};
}

// A printf precision: the whole text, or its first `most` characters.
int shown(std::string_view text, std::size_t most) { return static_cast<int>(std::min(text.size(), most)); }

bool append_frame(ReportBuffer& out, const platform::Frame& frame) {
  const bool own = is_own_routine(frame);
  static char line[16];
  const std::string_view image = escaped(image_column, frame.image != nullptr ? frame.image : "Unknown");
  const std::string_view routine = escaped(routine_column, own ? routine_name(frame.function) : "Unknown");
  const std::string_view source = escaped(source_column, own ? base_name(frame.file) : "Unknown");
  const char* line_text = "Unknown";
  if (own) {
    std::snprintf(line, sizeof line, "%d", frame.line);
    line_text = line;
  }
  static char text[1024];
  std::snprintf(text, sizeof text, "%-17.*s  %8.8jX  %-17.*s  %10.10s  %.*s\n", shown(image, 17), image.data(),
                static_cast<std::uintmax_t>(frame.pc), shown(routine, 17), routine.data(), line_text,
                shown(source, source.size()), source.data());
  return out.append(text);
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

  static char header[96];
  std::snprintf(header, sizeof header, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC",
                "Routine", "Line", "Source");
  if (!out.append(header)) return false;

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

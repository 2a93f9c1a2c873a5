#include <cfenv>
#include <cstdint>

#include "platform/platform.h"

namespace adequacy::platform {

namespace {
// Subnormals are kept as they are: flush-to-zero (and on x86
// denormals-are-zero) off, whatever the system's default. riscv64 and s390x
// have no such mode.
void keep_subnormals() {
#if defined(__x86_64__) || defined(__i386__)
  std::uint32_t csr = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  csr &= ~(0x8000u | 0x0040u);  // FZ, DAZ
  __asm__ volatile("ldmxcsr %0" : : "m"(csr));
#elif defined(__aarch64__)
  std::uint64_t fpcr = 0;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr &= ~(std::uint64_t{1} << 24);  // FZ
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#elif defined(__arm__)
  std::uint32_t fpscr = 0;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
  fpscr &= ~(std::uint32_t{1} << 24);  // FZ
  __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr));
#endif
}

// 53-bit significands. Only the x87 has a wider mode; the build keeps double
// arithmetic in SSE registers, and this covers anything left on the x87.
void round_significands_to_53_bits() {
#if defined(__i386__)
  std::uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<std::uint16_t>((control & ~0x0300u) | 0x0200u);  // PC = double
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}
}  // namespace

void set_startup_fp_mode() {
  std::fesetround(FE_TONEAREST);
#if !defined(__riscv)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
  keep_subnormals();
  round_significands_to_53_bits();
  std::feclearexcept(FE_ALL_EXCEPT);
}

void install_study_fp_policy() {
  std::feclearexcept(FE_ALL_EXCEPT);
  // RISC-V has no floating-point traps at all; most ARM cores refuse them.
#if !defined(__riscv)
  feenableexcept(FE_UNDERFLOW);
#endif
}

}  // namespace adequacy::platform

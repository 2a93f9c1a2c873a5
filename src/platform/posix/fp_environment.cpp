#include <cfenv>
#include <cstdint>
#include <cstring>
#if defined(__powerpc__)
#include <sys/prctl.h>
#endif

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
#elif defined(__arm__) && !defined(__SOFTFP__)
  // A soft-float target (armel) has no FPSCR: its arithmetic never flushes.
  std::uint32_t fpscr = 0;
  __asm__ volatile("vmrs %0, fpscr" : "=r"(fpscr));
  fpscr &= ~(std::uint32_t{1} << 24);  // FZ
  __asm__ volatile("vmsr fpscr, %0" : : "r"(fpscr));
#endif
}

// 53-bit significands where the FPU computes in wider registers. On the x87
// the build keeps double arithmetic in SSE registers, and this covers
// anything left on it. The 68881 has no such escape: GCC adds two products
// in its 80-bit registers and converts the sum straight to single precision,
// and sums in them; rounded to double after every operation, each result is
// the one a double would hold, and a stored single is single(double(x)).
void round_significands_to_53_bits() {
#if defined(__i386__)
  std::uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<std::uint16_t>((control & ~0x0300u) | 0x0200u);  // PC = double
  __asm__ volatile("fldcw %0" : : "m"(control));
#elif defined(__m68k__) && defined(__HAVE_68881__)
  std::uint32_t control = 0;
  __asm__ volatile("fmove.l %%fpcr, %0" : "=d"(control));
  control = (control & ~0xC0u) | 0x80u;  // PREC = double
  __asm__ volatile("fmove.l %0, %%fpcr" : : "d"(control));
#endif
}

// The trap enables. glibc's fenv calls read PowerPC's FPSCR with mffsl, an
// instruction that 32-bit processors (and qemu's models of them) refuse:
// there the bits are set directly, with the process's floating-point
// exception mode, which the kernel keeps, set to match.
#if defined(__powerpc__)
constexpr std::uint32_t fpscr_trap_enables = 0xF8u;  // VE OE UE ZE XE
constexpr std::uint32_t fpscr_underflow_enable = 0x20u;

std::uint32_t read_fpscr() {
  double word = 0.0;
  __asm__ volatile("mffs %0" : "=f"(word));
  std::uint64_t bits = 0;
  std::memcpy(&bits, &word, sizeof bits);
  return static_cast<std::uint32_t>(bits);
}

void write_fpscr(std::uint32_t value) {
  const std::uint64_t bits = value;
  double word = 0.0;
  std::memcpy(&word, &bits, sizeof word);
  __asm__ volatile("mtfsf 0xff, %0" : : "f"(word));
}
#endif

void mask_every_trap() {
#if defined(__riscv)
  // RISC-V has no floating-point traps at all.
#elif defined(__powerpc__)
  write_fpscr(read_fpscr() & ~fpscr_trap_enables);
  ::prctl(PR_SET_FPEXC, PR_FP_EXC_DISABLED, 0, 0, 0);
#else
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void trap_underflow() {
#if defined(__riscv)
#elif defined(__powerpc__)
  // Precise, so that the trap names the instruction that underflowed.
  ::prctl(PR_SET_FPEXC, PR_FP_EXC_PRECISE, 0, 0, 0);
  write_fpscr(read_fpscr() | fpscr_underflow_enable);
#else
  // Most ARM cores refuse it; the study checks every stored value itself.
  feenableexcept(FE_UNDERFLOW);
#endif
}
}  // namespace

void set_startup_fp_mode() {
  std::fesetround(FE_TONEAREST);
  mask_every_trap();
  keep_subnormals();
  round_significands_to_53_bits();
  std::feclearexcept(FE_ALL_EXCEPT);
}

void install_study_fp_policy() {
  std::feclearexcept(FE_ALL_EXCEPT);
  trap_underflow();
}

}  // namespace adequacy::platform

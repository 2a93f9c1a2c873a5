# The Linux architectures the program is built for besides the native one,
# by Debian's cross compilers. Sourced, not run.

# Run under qemu-user and compared with the native build.
runnable_targets=(aarch64 armhf armel i686 riscv64 s390x ppc64el ppc64 powerpc mips64el mipsel mips m68k sparc64
                  alpha hppa)
# Built only: qemu-sh4 crashes inside Debian's sh4 dynamic loader (even for a
# C hello world), and this kernel has no x32 support, so qemu refuses x32
# programs.
build_only_targets=(sh4 x32)

triple_of() {
  case "$1" in
    aarch64) echo aarch64-linux-gnu ;;
    armhf) echo arm-linux-gnueabihf ;;
    armel) echo arm-linux-gnueabi ;;
    i686) echo i686-linux-gnu ;;
    riscv64) echo riscv64-linux-gnu ;;
    s390x) echo s390x-linux-gnu ;;
    ppc64el) echo powerpc64le-linux-gnu ;;
    ppc64) echo powerpc64-linux-gnu ;;
    powerpc) echo powerpc-linux-gnu ;;
    mips64el) echo mips64el-linux-gnuabi64 ;;
    mipsel) echo mipsel-linux-gnu ;;
    mips) echo mips-linux-gnu ;;
    m68k) echo m68k-linux-gnu ;;
    sparc64) echo sparc64-linux-gnu ;;
    alpha) echo alpha-linux-gnu ;;
    hppa) echo hppa-linux-gnu ;;
    sh4) echo sh4-linux-gnu ;;
    x32) echo x86_64-linux-gnux32 ;;
    *) echo "unknown architecture: $1" >&2; return 64 ;;
  esac
}

qemu_of() {
  case "$1" in
    armhf | armel) echo qemu-arm ;;
    i686) echo qemu-i386 ;;
    ppc64el) echo qemu-ppc64le ;;
    powerpc) echo qemu-ppc ;;
    *) echo "qemu-$1" ;;
  esac
}

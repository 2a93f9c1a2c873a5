# Which LLVM's libc++ is installed, by the libraries a -stdlib=libc++ build
# links (libc++.so and libc++abi.so), not by a header another version ships
# too. Debian's libc++-N-dev packages conflict with each other: whichever one
# a user has is the one used. Sourced, not run.

# Prints N of the newest /usr/lib/llvm-N with both libraries, or nothing.
libcxx_version() {
  local lib version found=""
  for lib in /usr/lib/llvm-*/lib/libc++.so; do
    [ -e "$lib" ] || continue
    version=${lib#/usr/lib/llvm-}
    version=${version%%/*}
    [ -e "/usr/lib/llvm-$version/lib/libc++abi.so" ] || continue
    if [ -z "$found" ] || [ "$version" -gt "$found" ]; then found=$version; fi
  done
  echo "$found"
}

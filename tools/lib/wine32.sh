# Wine's 32-bit (i386) build run under qemu-i386, for a machine whose kernel
# runs no 32-bit code: Debian's i386 wine32, libwine, libc6 and libgcc-s1,
# fetched with apt lists and a status of their own (no foreign architecture
# is added to the system) and unpacked into a root; a prefix made by wine64
# with the root's i386 Windows DLLs (and mingw-w64's i686 zlib1.dll, which
# they import) in syswow64; a persistent wineserver and a session that a
# 64-bit program keeps; a loader that starts a 32-bit program's children under
# qemu-i386 too. Sourced, not run.
#
# Needs: $work (a scratch directory) and tools/lib/checks.sh. Sets
# wine32_root and WINEPREFIX32.

# wine32_prepare: fetches, unpacks and starts the server; fails with a line.
wine32_prepare() {
  local apt="$work/wine32-apt" debs="$work/wine32-debs"
  wine32_root="$work/wine32-root"
  WINEPREFIX32="$work/wine32-prefix"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$debs" "$wine32_root"
  touch "$apt/status"
  local options=(-o APT::Architectures=i386 -o APT::Architecture=i386 -o "Dir::State::Lists=$apt/lists"
                 -o "Dir::State::Status=$apt/status" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
                 -o APT::Sandbox::User=root)
  if ! apt-get "${options[@]}" update -qq >"$work/wine32-apt.log" 2>&1 ||
     ! (cd "$debs" && apt-get "${options[@]}" download wine32 libwine libc6 libgcc-s1) >>"$work/wine32-apt.log" 2>&1; then
    echo "fetching Wine's i386 packages failed:"; tail -5 "$work/wine32-apt.log"; return 1
  fi
  local deb
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$wine32_root"; done
  WINEPREFIX="$WINEPREFIX32" /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
  mkdir -p "$WINEPREFIX32/drive_c/windows/syswow64"
  cp "$wine32_root"/usr/lib/i386-linux-gnu/wine/i386-windows/* /usr/i686-w64-mingw32/lib/zlib1.dll \
     "$WINEPREFIX32/drive_c/windows/syswow64/"
  # It stays until wine32_stop ends it (its status tells nothing: it goes
  # to the background).
  WINEPREFIX="$WINEPREFIX32" /usr/lib/wine/wineserver64 -p || true
  # The first program of a server's session starts wineboot to begin it,
  # and the session ends with its last program. A 32-bit program under qemu
  # cannot start wineboot (its process would be an i386 program the kernel
  # cannot run: "failed to start wineboot.exe" on its standard error), so a
  # 64-bit program begins the session here and keeps it until wine32_stop:
  # a command prompt reading a FIFO that this shell holds open.
  # It is started from a subshell, so it is no job of this shell's for a
  # later `wait` to wait on.
  # A 32-bit program that starts another (the launcher) has Wine start it
  # through WINELOADER: qemu again, since the kernel cannot run the loader.
  printf '#!/bin/sh\nexec qemu-i386 -L "%s" "%s/usr/lib/wine/wine" "$@"\n' "$wine32_root" "$wine32_root" \
    >"$work/wine32-loader"
  chmod 755 "$work/wine32-loader"
  mkfifo "$work/wine32-session"
  (WINEPREFIX="$WINEPREFIX32" WINEDEBUG=-all /usr/lib/wine/wine64 cmd.exe <"$work/wine32-session" >/dev/null 2>&1 &)
  exec 9>"$work/wine32-session"
}

# wine32_stop: ends the session and the server wine32_prepare started.
wine32_stop() {
  exec 9>&-
  [ -n "${WINEPREFIX32:-}" ] && WINEPREFIX="$WINEPREFIX32" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
}

# wine32_command: the command that runs a 32-bit Windows program, as one
# line for a shell.
wine32_command() {
  printf "env WINEPREFIX='%s' WINEDEBUG=-all WINELOADERNOEXEC=1 WINELOADER='%s' qemu-i386 -L '%s' '%s/usr/lib/wine/wine'" \
    "$WINEPREFIX32" "$work/wine32-loader" "$wine32_root" "$wine32_root"
}

# wine32_run DIR PROGRAM [ARGUMENT...]: runs a 32-bit Windows PROGRAM in a new
# DIR, as run_piped (tools/lib/checks.sh) does.
wine32_run() {
  local dir=$1
  shift
  run_piped "$dir" env WINEPREFIX="$WINEPREFIX32" WINEDEBUG=-all WINELOADERNOEXEC=1 WINELOADER="$work/wine32-loader" \
    qemu-i386 -L "$wine32_root" "$wine32_root/usr/lib/wine/wine" "$@"
}

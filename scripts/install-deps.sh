#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are left alone.
set -euo pipefail

export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

native_pkgs=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev liblz4-dev lz4 android-liblog-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  tshark wireshark-common tcpdump ppp
  g++-aarch64-linux-gnu qemu-user
  clang libclang-rt-14-dev
  libc++-dev libc++abi-dev googletest
  nodejs python3
)
arm64_pkgs=(
  libc6:arm64 libstdc++6:arm64
  zlib1g-dev:arm64 liblz4-dev:arm64 libgtest-dev:arm64 android-liblog-dev:arm64
)

missing() {
  local out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
  done
  echo "${out[@]:-}"
}

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi

need="$(missing "${native_pkgs[@]}" "${arm64_pkgs[@]}")"
if [ -n "$need" ]; then
  $SUDO apt-get update
  # tshark asks whether non-root users may capture; answer no.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $need
fi

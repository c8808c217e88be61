# Debian packages the project needs, and an installer for the missing ones.
# Sourced by scripts/test and scripts/run.

ZENVARO_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev
  libboost1.81-dev libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev libidn2-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libcpp-httplib-dev zlib1g-dev
  librsvg2-bin desktop-file-utils appstream
)

# The fuzzing build (scripts/fuzz): clang and its libFuzzer and sanitizer runtimes.
ZENVARO_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What scripts/package needs besides the build's packages.
ZENVARO_PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian)

# What the sandbox needs to run the program and its end-to-end tests.
ZENVARO_RUNTIME_PACKAGES=(
  minisign openssl ca-certificates util-linux iproute2 procps curl jq x11-utils
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools libnotify-bin notification-daemon
  libglib2.0-bin glib-networking tinyproxy
  python3 python3-dbus python3-gi gir1.2-glib-2.0 at-spi2-core gir1.2-atspi-2.0
  x11-apps imagemagick xdotool
  openbox wmctrl weston
  chromium libnss3-tools
  python3-matplotlib
)

zenvaro_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing Debian packages (run as root to install them): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

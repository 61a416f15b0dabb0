# Debian packages the project builds against; sourced by the other scripts.
QUORVEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev libfmt-dev
  libbullet-dev libsdl2-dev libsndfile1-dev libcurl4-openssl-dev
  libfreetype-dev fonts-dejavu-core
  libcpp-httplib-dev
  libepoxy-dev libpng-dev
  xvfb libgl1-mesa-dri
)

quorvel_missing_packages() {
  local missing=()
  for p in "${QUORVEL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

# Installs what is missing when we are root; otherwise prints the one line to run and fails.
quorvel_install_deps() {
  local missing
  missing=$(quorvel_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
}

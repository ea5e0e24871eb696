# Sourced by test.sh and run.sh: installs the Debian packages Sonvale needs, only those missing.
# fonts-liberation gives the fonts the layout was drawn for (Liberation Sans and Serif, also in
# place of Arial and Times New Roman through fontconfig); xvfb and xauth let the tests run the
# windows on an X server of their own as well.
SONVALE_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev libgtest-dev libgmock-dev
                  libbenchmark-dev fonts-dejavu-core fonts-liberation fontconfig xvfb xauth)

sonvale_install_packages() {
    local missing=() p
    for p in "${SONVALE_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

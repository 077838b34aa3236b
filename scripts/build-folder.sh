# Sourced by scripts/setup and scripts/test: generates a build folder with
# Ninja when it needs it, so a build with nothing to do runs no CMake step.
#   configure_build <folder> [-DNAME=VALUE ...]
# The folder is generated afresh when it has no Ninja build yet (a folder
# made with another generator loses its cache: CMake refuses to switch) or
# when its cache holds another value for one of the options given.
# CI=true adds -DZORV_WERROR=ON: there a warning fails the build.

configure_build() {
  local folder=$1
  shift
  local options=("$@")
  [ "${CI:-}" = true ] && options+=(-DZORV_WERROR=ON)
  local cache="$folder/CMakeCache.txt" fresh=no
  if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    echo "build: $folder was made with another generator; generating it with Ninja"
    rm -rf "$cache" "$folder/CMakeFiles"
  fi
  if [ ! -f "$folder/build.ninja" ] || [ ! -f "$cache" ]; then
    fresh=yes
  else
    local option name value
    for option in "${options[@]}"; do
      name=${option#-D}
      value=${name#*=}
      name=${name%%=*}
      # The cache holds a compiler by its path.
      case $name in *_COMPILER) value=$(command -v "$value" || echo "$value") ;; esac
      grep -qx "$name:[A-Z]*=$value" "$cache" || fresh=yes
    done
  fi
  if [ "$fresh" = yes ]; then
    cmake -S "$top" -B "$folder" -G Ninja "${options[@]}" >/dev/null
  fi
}

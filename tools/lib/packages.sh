# SPDX-FileCopyrightText: 2026 The nolt01 Authors
# SPDX-License-Identifier: Apache-2.0
#
# Installs the Debian packages that a script of ours needs, where missing.
# Sourced by tools/run-tests.sh and tools/release.sh.
#
#   need_packages GROUP PACKAGE...   declares a group of packages
#   install_needed                   one apt-get update, then apt-get install
#                                    of what is missing, group by group
#   group_ok GROUP                   true when every package of GROUP is there
#   group_missing GROUP              what GROUP still lacks
#
# Packages of another architecture (name:i386, name:arm64) add that
# architecture to dpkg first. Installing needs root and apt-get; without
# them nothing is installed and the groups report what they lack.

declare -A _nolt_group_packages=()
_nolt_groups=()

need_packages() {
  local group=$1
  shift
  _nolt_groups+=("$group")
  _nolt_group_packages[$group]="$*"
}

_nolt_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

group_missing() {
  # shellcheck disable=SC2086  # a group is a list of words
  _nolt_missing ${_nolt_group_packages[$1]} | tr '\n' ' ' | sed 's/ $//'
}

group_ok() { [ -z "$(group_missing "$1")" ]; }

install_needed() {
  local group missing all=""
  for group in "${_nolt_groups[@]}"; do all+="$(group_missing "$group") "; done
  [ -n "${all// /}" ] || return 0
  if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
    echo "not root or no apt-get: installing nothing; missing: $all" >&2
    return 0
  fi
  local arch added=no
  for arch in $(echo "$all" | tr ' ' '\n' | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] &&
       ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
      added=yes
    fi
  done
  # One update a run, unless a new architecture needs its lists.
  if [ -z "${_nolt_updated:-}" ] || [ "$added" = yes ]; then
    apt-get update -q || echo "apt-get update failed" >&2
    _nolt_updated=yes
  fi
  for group in "${_nolt_groups[@]}"; do
    missing=$(group_missing "$group")
    if [ -n "$missing" ]; then
      # shellcheck disable=SC2086
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing ||
        echo "could not install the packages of '$group': $missing" >&2
    fi
  done
}

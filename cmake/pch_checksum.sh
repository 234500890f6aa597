#!/usr/bin/env bash
# Compiler launcher of a precompiled header made by clang: pch_checksum.sh <tree> <command...>.
# Runs the compile, then writes beside the header it made the checksum the compiler cache keys
# every user of the header on ("<header>.sum", read with the cache's pch_external_checksum).
# clang writes the absolute paths of its inputs into the header, so the header's bytes differ
# in every clone and, hashed as they are, no clone could reuse another's compiles of the tests.
# The checksum is taken from what decides the header's meaning instead: the compiler, the
# options with the tree's path taken out, and the header preprocessed with every macro.
set -uo pipefail
tree=$1
shift
out=""
emit=0
plain=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  arg=${args[i]}
  if [ "$arg" = -o ]; then
    out=${args[i + 1]}
    i=$((i + 1))
  elif [ "$arg" = -Xclang ] && [ "${args[i + 1]:-}" = -emit-pch ]; then
    emit=1
    i=$((i + 1))
  elif [ "$arg" = -MF ] || [ "$arg" = -MT ]; then
    i=$((i + 1))
  elif [ "$arg" != -MD ]; then
    plain+=("$arg")
  fi
done
[ "$emit" = 1 ] && [ -n "$out" ] && rm -f "$out.sum"
"$@" || exit
[ "$emit" = 1 ] && [ -n "$out" ] || exit 0
# The preprocessing runs the compiler itself, not through the cache that launches it.
case "$(basename "${plain[0]}")" in ccache*) plain=("${plain[@]:1}") ;; esac
# Without the checksum the cache hashes the header itself: every compile still right, only
# no other clone's to reuse.
if ! {
  "${plain[0]}" --version
  printf '%s\n' "${plain[@]//"$tree"/@}"
  "${plain[@]}" -E -dD -P -o -
} | md5sum >"$out.sum.new"; then
  echo "warning: no checksum of the precompiled header $out" >&2
  rm -f "$out.sum.new"
  exit 0
fi
mv "$out.sum.new" "$out.sum"

#!/usr/bin/env bash
# Compiler launcher of a precompiled header: pch_checksum.sh <tree> <command...>. Runs the
# compile, then writes beside the header it made the checksum the compiler cache keys every
# user of the header on ("<header>.sum", read with the cache's pch_external_checksum). Hashed
# as it is, the header costs every test compile, hit or not, a read of 25 to 115 MB; and
# clang's holds the absolute paths of its inputs, so its bytes differ in every clone and no
# clone could reuse another's compiles of the tests. The checksum is taken from what decides
# the header's meaning instead: the compiler, the options with the tree's path taken out, and
# the header preprocessed with every macro.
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
case "$out" in *.gch) emit=1 ;; esac
[ "$emit" = 1 ] && [ -n "$out" ] && rm -f "$out.sum"
# The header itself is compiled in every clone: clang writes the absolute path of the header it
# was made from into the compiled header and checks that file at every use, so a compiled header
# taken from another clone's compile fails once that clone is gone. Its users still hit, keyed on
# the checksum below.
"$@" || exit
[ "$emit" = 1 ] && [ -n "$out" ] || exit 0
# The preprocessing runs the compiler itself, not through the launcher (the cache, its
# settings set by env) that runs it.
if [ "$(basename "${plain[0]}")" = env ]; then
  plain=("${plain[@]:1}")
  while [[ ${plain[0]} == [A-Za-z_]*=* ]]; do plain=("${plain[@]:1}"); done
fi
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

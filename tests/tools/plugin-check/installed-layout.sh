#!/bin/sh
# Runs the checker on the instrument installed as scripts/run installs it, in a home folder of
# its own: the VST3 bundle in ~/.vst3 with the data link Trommelux.data.lnk in it, the VST2 file
# in ~/.vst with the data folder beside it (scripts/install-data). Removes the home afterwards.
# Usage: installed-layout.sh SOURCE_ROOT CHECKER BUNDLE VST2_FILE [checker arguments...]
set -eu
root=$1 checker=$2 bundle=$3 vst2=$4
shift 4
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.vst"
cp -R "$bundle" "$home/.vst3/Trommelux.vst3"
cp "$vst2" "$home/.vst/Trommelux.so"
HOME=$home "$root/scripts/install-data" "$home/.vst" "$home/.vst3/Trommelux.vst3/Contents/x86_64-linux" >/dev/null
HOME=$home "$checker" --vst3 "$home/.vst3/Trommelux.vst3" --vst2 "$home/.vst/Trommelux.so" "$@"

#!/bin/bash
# brevik-cli build of 24 full slots (every slot's WAV file exactly fills its capacity) against
# the least any tool can do for the same durable, atomic image: cat of the 24 WAV files into a
# temporary file beside the target, fsync of that file (coreutils 9: sync FILE), rename over
# the target. The two run in turn, PAIRS times after one pair that warms the caches; printed
# are each side's median wall time and the median of the pair ratios.
#
#   bench/build_floor.sh BREVIK_CLI [PAIRS] [FOLDER]
set -eu
cli=$1
pairs=${2:-41}
dir=${3:-${TMPDIR:-/tmp}/brevik-build-floor}
rm -rf "$dir"
mkdir -p "$dir/out"

# The kit: raw u-law bytes turned into 16-bit WAV files by brevik-cli itself, so a slot of
# C bytes gets C/2 random bytes and its WAV file holds exactly C bytes of samples.
# Fields of "brevik-cli slots", counted from the end: BYTES IMAGE FIRST-WORD END-WORD.
project="$dir/kit.ini"
echo "[WAV_FILES]" >"$project"
files=()
while read -r order key bytes; do
    head -c $((bytes / 2)) /dev/urandom >"$dir/$key.raw"
    "$cli" import-ulaw "$dir/$key.raw" --rate 31250 -o "$dir/$key.wav" >/dev/null
    rm "$dir/$key.raw"
    echo "$key=$dir/$key.wav" >>"$project"
    files+=("$dir/$key.wav")  # in image order, as the builder lays them out
done < <("$cli" slots | tail -n +2 | awk '{ print $(NF-2), $1, $(NF-3) }' | sort -n)

results="$dir/pairs.txt"
: >"$results"
for ((i = 0; i <= pairs; i++)); do
    t0=$EPOCHREALTIME
    "$cli" build "$project" -o "$dir/out/image.bin" >/dev/null
    t1=$EPOCHREALTIME
    cat "${files[@]}" >"$dir/out/.tmp" && sync "$dir/out/.tmp" && mv "$dir/out/.tmp" "$dir/out/floor.bin"
    t2=$EPOCHREALTIME
    ((i > 0)) && echo "$t0 $t1 $t2" >>"$results"
done
awk 'function median(a, n,   i, j, t) {
         for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t }
         return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
     }
     { b[NR] = $2 - $1; f[NR] = $3 - $2; r[NR] = b[NR] / f[NR] }
     END { printf "pairs %d  build %.2f ms  floor %.2f ms  median ratio build/floor %.3f\n",
                  NR, median(b, NR) * 1e3, median(f, NR) * 1e3, median(r, NR) }' "$results"

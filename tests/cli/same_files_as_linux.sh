#!/usr/bin/env bash
# brevik-cli.exe under Wine writes the same bytes as the Linux brevik-cli for the same inputs:
# import-ulaw, build, to-wav and vastbank, on names with blanks and letters beyond ASCII,
# given as relative paths, with "\" and with a drive letter. Exit statuses and what each run
# prints to standard output (UTF-8) agree too.
#
# usage: same_files_as_linux.sh LINUX_CLI WINDOWS_EXE EMULATOR...
set -euo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8

built_linux_cli=$1
built_windows_exe=$2
shift 2
emulator=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"
# Each program runs from a folder of its own, named beyond ASCII: a bare slot name is looked
# up there.
program_folder="Programm für R100"
mkdir -p "$work/linux-program/$program_folder" "$work/windows-program/$program_folder"
cp "$built_linux_cli" "$work/linux-program/$program_folder/brevik-cli"
cp "$built_windows_exe" "$work/windows-program/$program_folder/brevik-cli.exe"
linux_cli=$work/linux-program/$program_folder/brevik-cli
windows_exe=$work/windows-program/$program_folder/brevik-cli.exe
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Raw u-law bytes: count, then a step that makes them differ from file to file.
ulaw_bytes() {
  LC_ALL=C awk -v n="$1" -v step="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%c", (i * step + 7) % 256 }'
}

# The inputs, identical on both sides.
for side in linux windows; do
  d=$work/$side
  mkdir -p "$d/Klänge für R100" "$d/Out put"
  ulaw_bytes 6000 37 > "$d/Klänge für R100/Bass Drum ä.OBJ"
  ulaw_bytes 20000 11 > "$d/Snare ß 1.bin"
  ulaw_bytes 90000 5 > "$d/Klänge für R100/Crash é.obj"
done

# The Windows side spells the same paths with "\" or with its drive letter (Wine's Z: is /).
to_backslashes() { printf '%s' "${1//\//\\}"; }
windows_absolute() { printf 'Z:%s' "$(to_backslashes "$work/windows/$1")"; }

step=0
# run ARGS...: the same command on both sides. A "@" before a path makes the Windows side spell
# it with "\"; "@@" with the drive letter and "\" (inputs only: outputs are printed).
run() {
  step=$((step + 1))
  local linux_args=() windows_args=() a
  for a in "$@"; do
    case $a in
      @@*) linux_args+=("${a#@@}"); windows_args+=("$(windows_absolute "${a#@@}")") ;;
      @*) linux_args+=("${a#@}"); windows_args+=("$(to_backslashes "${a#@}")") ;;
      *) linux_args+=("$a"); windows_args+=("$a") ;;
    esac
  done
  local linux_status=0 windows_status=0
  (cd "$work/linux" && "$linux_cli" "${linux_args[@]}") > "$work/out-linux-$step" 2> "$work/err-linux-$step" ||
    linux_status=$?
  (cd "$work/windows" && "${emulator[@]}" "$windows_exe" "${windows_args[@]}") \
    > "$work/out-windows-$step" 2> "$work/err-windows-$step" || windows_status=$?
  if [[ $linux_status != "$windows_status" ]]; then
    fail "$* exits $linux_status on Linux, $windows_status on Windows"
    cat "$work/err-linux-$step" "$work/err-windows-$step" >&2
  fi
  # The Windows console stream ends its lines with CR LF and names paths as they were given.
  local linux_out windows_out
  linux_out=$(cat "$work/out-linux-$step")
  windows_out=$(tr -d '\r' < "$work/out-windows-$step" | tr '\\' '/')
  if [[ $linux_out != "$windows_out" ]]; then
    fail "$* prints '$linux_out' on Linux, '$windows_out' on Windows"
  fi
  return 0
}

run import-ulaw "@Klänge für R100/Bass Drum ä.OBJ"
run import-ulaw "Snare ß 1.bin" --rate 31250 -o "@Klänge für R100/Snare ß 1.wav"
run import-ulaw "@@Klänge für R100/Crash é.obj" --rate 44100 -o "@Klänge für R100/Crash é.wav"

for side in linux windows; do
  cp "$work/$side/Klänge für R100/Snare ß 1.wav" "$work/$side-program/$program_folder/Neben dem Programm.wav"
done

# Project files as the desktop program writes them; the Windows one names its sounds in the
# Windows way. BD2 is found in the program's folder. One slot names a file that does not
# exist: the image is written all the same, and both exit with 1.
write_project() {
  local side=$1 file=$2 bd1=$3 sd1=$4 crs1=$5
  printf '[WAV_FILES]\nBD1=%s\nBD2=%s\nBD3=\nSD1=%s\nSD2=\nSD3=%s\nCrs1=%s\n' \
    "$bd1" "Neben dem Programm.wav" "$sd1" "Klänge für R100/fehlt.wav" "$crs1" > "$work/$side/$file"
}
write_project linux "Projekt für R100.ini" \
  "Klänge für R100/Bass Drum ä.wav" "Klänge für R100/Snare ß 1.wav" \
  "$work/linux/Klänge für R100/Crash é.wav"
write_project windows "Projekt für R100.ini" \
  "Klänge für R100\\Bass Drum ä.wav" "Klänge für R100/Snare ß 1.wav" \
  "$(windows_absolute "Klänge für R100/Crash é.wav")"
printf '[WAV_FILES]\nBD1=%s\nHHCL=%s\n' "Klänge für R100/Snare ß 1.wav" "Klänge für R100/Bass Drum ä.wav" \
  > "$work/linux/zweites.ini"
printf '[WAV_FILES]\r\nBD1=%s\r\nHHCL=%s\r\n' "Klänge für R100\\Snare ß 1.wav" "Klänge für R100\\Bass Drum ä.wav" \
  > "$work/windows/zweites.ini"

run build "Projekt für R100.ini" -o "Bild für R100 ß.bin"
run build "@@zweites.ini" -o "@Out put/Zweites Bild.BIN"
run build "zweites.ini" -o "Bild für R100 ß.bin"  # replaces the first image
run build "Projekt für R100.ini" -o "Bild für R100 ß.bin"  # and back
run to-wav "Bild für R100 ß.bin"
run to-wav "@@Out put/Zweites Bild.BIN" -o "@Out put/zweites Bild.wav"
run vastbank "Bild für R100 ß.bin" "@Out put/Zweites Bild.BIN" "@@Bild für R100 ß.bin" \
  "@Out put/Zweites Bild.BIN" -o "@Out put/Vastbank 27C160 ü.bin"

# A slot file found nowhere is named as the project writes it: a relative one also as it was
# looked for beside the program, one from a drive never after the program's folder.
run build "Projekt für R100.ini" -o "Bild für R100 ß.bin"
if ! grep -qF "Could not open Klänge für R100/fehlt.wav: " "$work/err-windows-$step" ||
  ! grep -qF "nor beside the program as " "$work/err-windows-$step"; then
  fail "a missing relative slot file is named otherwise: $(cat "$work/err-windows-$step")"
fi
printf '[WAV_FILES]\nBD1=/nowhere/kick.wav\n' > "$work/linux/fehlend.ini"
printf '[WAV_FILES]\r\nBD1=C:\\nowhere\\kick.wav\r\n' > "$work/windows/fehlend.ini"
run build "fehlend.ini" -o "fehlend.bin"
if ! grep -qF 'Could not open C:\nowhere\kick.wav: ' "$work/err-windows-$step" ||
  grep -qF 'Z:' "$work/err-windows-$step"; then
  fail "a missing slot file on a drive is named otherwise: $(cat "$work/err-windows-$step")"
fi

# -o - sends the image to standard output byte for byte (in text mode every LF byte would
# gain a CR) and the report to standard error.
stdout_status=0
(cd "$work/windows" && "${emulator[@]}" "$windows_exe" build "Projekt für R100.ini" -o -) \
  > "$work/stdout-image" 2> "$work/stdout-err" || stdout_status=$?
[[ $stdout_status == 1 ]] || fail "build -o - exits $stdout_status, not 1 as with a missing slot file"
cmp "$work/stdout-image" "$work/windows/Bild für R100 ß.bin" ||
  fail "build -o - gives other bytes than build into a file"
grep -qF "wrote standard output" "$work/stdout-err" ||
  fail "build -o - does not say on standard error what it wrote: $(cat "$work/stdout-err")"

# The same files on both sides (no temporary file left anywhere), and every output the same
# bytes.
linux_files=$(cd "$work/linux" && find . -type f | LC_ALL=C sort)
windows_files=$(cd "$work/windows" && find . -type f | LC_ALL=C sort)
if [[ $linux_files != "$windows_files" ]]; then
  fail "different files written"
  diff <(echo "$linux_files") <(echo "$windows_files") >&2 || true
fi
outputs=(
  "Klänge für R100/Bass Drum ä.wav" "Klänge für R100/Snare ß 1.wav" "Klänge für R100/Crash é.wav"
  "Bild für R100 ß.bin" "Out put/Zweites Bild.BIN" "Bild für R100 ß.wav" "Out put/zweites Bild.wav"
  "Out put/Vastbank 27C160 ü.bin" "fehlend.bin"
)
for f in "${outputs[@]}"; do
  if [[ ! -f $work/linux/$f || ! -f $work/windows/$f ]]; then
    fail "$f was not written on both sides"
  elif ! cmp "$work/linux/$f" "$work/windows/$f"; then
    fail "$f differs"
  fi
done

if [[ $failures -gt 0 ]]; then
  echo "$failures difference(s) between the Linux and the Windows brevik-cli" >&2
  exit 1
fi
echo "brevik-cli.exe under Wine wrote ${#outputs[@]} files byte for byte as the Linux brevik-cli"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# saver_test.sh - globesaver headless, as its settings page runs it: each
# choice of the page shows what the program it stands for shows on its own,
# a picture as rawconv converts it, converted once and again only when it
# changes or its kept pair is not what its stamp says, whatever cut its
# conversion short; a picture that cannot be shown leaves the Earth with a
# line that says why; the frame rate paces the globe as GLOBE_FPS does; the
# window it is given goes to the program, --window-id's over the
# screensaver's; bad options get one line and a status, and --help names
# every option the page uses.
# Usage: saver_test.sh BIN_DIR GLOBESAVER SOURCE_DIR
set -euo pipefail
bin=$1
saver=$2
src=$3
page=$src/saver/globesaver.xml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export GLOBE_VIDEO=none GLOBE_CLOCK=virtual GLOBE_TIME=1766200000 XDG_CACHE_HOME=$work/cache
unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW GLOBE_FPS GLOBE_SCALE GLOBE_RECORD GLOBE_SCREENSHOT GLOBE_KEYS
cd "$work"
cp "$src/docs/plasmaglobe.png" photo.png

# The screen after 60 frames of a command: GLOBE_FRAMES ends the run.
shot() {   # OUT.png COMMAND...
  local out=$1
  shift
  rm -f "$out"
  GLOBE_FRAMES=60 GLOBE_SCREENSHOT="$out" "$@" </dev/null >/dev/null 2>"$work/err" || fail "$*: status $?: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "$* said: $(cat "$work/err")"
}
# The settings page's arguments for a choice of what the globe shows.
choice() { xmllint --xpath "string(//select[@id='show']/option[@id='$1']/@arg-set)" "$page"; }

"$bin/rawconv" photo.png photo-ref
shot plasma.png "$bin/plasmaglobe"
shot earth.png "$bin/rawglobe" "$src/assets/earth"
shot photo-ref.png "$bin/rawglobe" photo-ref

# --- Each choice of the page, with the page's arguments, against the
# program it stands for. Each case: the page's option, the picture field,
# the reference screen, why.
cases=(
  "plasma||plasma.png|the default choice"
  "plasma|photo.png|plasma.png|a picture chosen earlier stays unused"
  "earth||earth.png|the installed Earth"
  "picture|photo.png|photo-ref.png|a picture, as rawconv converts it"
  "picture|$src/assets/earth.raw|earth.png|a pair, given by its .raw"
  "picture|$src/assets/earth|earth.png|a pair, given by its NAME"
)
for c in "${cases[@]}"; do
  IFS='|' read -r option picture reference why <<<"$c"
  args=$(choice "$option")
  [ -n "$args" ] || fail "the settings page has no choice $option"
  [ -n "$picture" ] && args+=" --picture $picture"
  # shellcheck disable=SC2086  # the page's arguments are words
  shot out.png "$saver" $args
  cmp -s out.png "$reference" || fail "globesaver $args ($why) does not show $reference"
done
# --- A picture chosen that cannot be shown: the Earth, with a line at the
# screen's foot that says why, the whole of it on standard error, and
# status 0, which a screensaver takes for no crash. Each case: the picture
# field, the line on the screen, why.
mkdir folder
head -c 100 "$src/assets/earth.raw" >cut.raw
cp "$src/assets/earth.pal" cut.pal
printf 'not a picture\n' >notes.txt
cases=(
  "|No picture was chosen|the page's choice with no file given"
  "no-such.png|no-such.png: No such file or directory|a file that is not there"
  "$work/folder|folder: not a regular file|a folder, by its full path"
  "notes.txt|notes.txt: it is not a PNG, JPEG...|not a picture, the line cut between words to the screen's width"
  "cut|cut.raw is 100 bytes long, not the 4...|a pair cut short, given by its NAME"
  "a-photo-with-a-name-longer-than-a-line-of-the-screen.jpg|a-photo-with-a-name-longer-than-a-lin...|a name longer than the line, cut within it"
  "$work/caf$(printf '\303\251').png|caf??.png: No such file or directory|a name of characters the VGA's ASCII lacks"
)
for c in "${cases[@]}"; do
  IFS='|' read -r picture note why <<<"$c"
  args="$(choice picture)${picture:+ --picture $picture}"
  rm -f out.png
  # shellcheck disable=SC2086
  GLOBE_FRAMES=60 GLOBE_SCREENSHOT=out.png "$saver" $args </dev/null >/dev/null 2>err || fail "globesaver $args ($why): status $?: $(cat err)"
  [ "$(wc -l <err)" = 1 ] && grep -q '; the Earth is shown instead$' err || fail "globesaver $args ($why) said: $(cat err)"
  shot noted.png env GLOBE_NOTE="$note" "$bin/rawglobe" "$src/assets/earth"
  cmp -s out.png noted.png || fail "globesaver $args ($why) does not show the Earth with '$note'"
done
cmp -s noted.png earth.png && fail "the Earth with a line at its foot is the Earth alone"

# Without the page's --show: a picture given is the picture shown.
shot out.png "$saver" --picture photo.png
cmp -s out.png photo-ref.png || fail "globesaver --picture photo.png does not show the picture"

# --- The converted picture: rawconv's pair, kept, and made again only when
# the picture changes.
pair=$work/cache/globesaver/picture
cmp -s "$pair.raw" photo-ref.raw && cmp -s "$pair.pal" photo-ref.pal || fail "the kept pair is not rawconv's"
touch -d 2000-01-01 "$pair.raw" "$pair.pal"   # a pair made again would have another time
before=$(stat -c '%i %Y' "$pair.raw" "$pair.pal")
shot out.png "$saver" --picture "$work/photo.png"
[ "$(stat -c '%i %Y' "$pair.raw" "$pair.pal")" = "$before" ] || fail "the same picture was converted again"
cp "$src/docs/rawglobe.png" photo.png
"$bin/rawconv" photo.png changed-ref
shot changed-ref.png "$bin/rawglobe" changed-ref
shot out.png "$saver" --picture photo.png
cmp -s out.png changed-ref.png || fail "a changed picture is not converted again"
[ -z "$(find "$work/cache" -name '*.??????')" ] || fail "temporary files left: $(find "$work/cache")"

# --- The kept pair repairs itself: one that does not load, or is not what
# its stamp says, is converted again; links planted in the cache are not
# followed; the cache is its owner's alone, also one made before with the
# umask's mode. Each case: what is done to the cache, why.
cache=$work/cache/globesaver
cp "$src/docs/plasmaglobe.png" a.png
cp "$src/docs/rawglobe.png" b.png
"$bin/rawconv" a.png a-ref && shot a-ref.png "$bin/rawglobe" a-ref
"$bin/rawconv" b.png b-ref && shot b-ref.png "$bin/rawglobe" b-ref
mkdir -p elsewhere && printf 'yours\n' >elsewhere/own-file
cases=(
  "truncate -s 100 $pair.raw|a picture.raw cut short"
  "truncate -s 700 $pair.pal|a picture.pal cut short"
  "cp b-ref.pal $pair.pal|another picture's palette, loading well, under the stamp"
  "cp $pair.raw $pair.pal elsewhere/ && ln -sf $work/elsewhere/picture.raw $pair.raw && ln -sf $work/elsewhere/picture.pal $pair.pal|links to the very pair the stamp names"
  "ln -sf $work/elsewhere/own-file $pair.from|a link at the stamp"
  "rm $pair.raw|no picture.raw"
)
for c in "${cases[@]}"; do
  IFS='|' read -r damage why <<<"$c"
  shot out.png "$saver" --picture a.png
  sh -c "$damage"
  shot out.png "$saver" --picture a.png
  cmp -s out.png a-ref.png || fail "after $why, globesaver does not show the picture"
  for f in "$pair.raw" "$pair.pal" "$pair.from"; do
    [ -f "$f" ] && [ ! -L "$f" ] || fail "after $why, $f is not a file of the cache's own"
  done
  [ "$(cat elsewhere/own-file)" = yours ] || fail "after $why, a file a link named was written"
  rm -f elsewhere/picture.*
done
[ "$(stat -c %a "$cache")" = 700 ] || fail "the cache folder is open to others: $(stat -c %a "$cache")"
chmod 755 "$cache"
shot out.png "$saver" --picture a.png
[ "$(stat -c %a "$cache")" = 700 ] || fail "a cache folder made open to others stays so"
rm -rf "$work/cache"
shot out.png "$saver" --picture a.png
[ "$(stat -c %a "$work/cache") $(stat -c %a "$cache")" = "700 700" ] || fail "the cache's folders are made open to others"

# --- Faults while the kept pair is replaced: each rename failing with a
# full disk, or the run killed there, then the stamp's write failing. The
# stamp goes before the pair is replaced and comes back after, naming what
# the pair holds, so no half-changed cache is taken as current: the next
# run shows its own picture, having finished or converted again what was
# cut short in one line, and leaves no temporary file.
if ! strace -o /dev/null true 2>/dev/null; then
  echo "SKIP: the faults while the kept pair is replaced: strace cannot trace here"
else
  # The leak checker of a sanitized build cannot work under a tracer. (In a
  # subshell of its own, whose word on a run it saw killed is not wanted.)
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  traced() { (strace -f -qq -o /dev/null "$@" </dev/null >/dev/null 2>"$work/err"; exit $?) 2>/dev/null; }
  # The screen after 60 frames, with the line that may say what was put right.
  shot_mended() {   # OUT.png ARGS...
    local out=$1
    shift
    rm -f "$out"
    GLOBE_FRAMES=60 GLOBE_SCREENSHOT="$out" "$saver" "$@" </dev/null >/dev/null 2>"$work/err" ||
      fail "globesaver $*: status $?: $(cat "$work/err")"
    [ ! -s "$work/err" ] || grep -qx "globesaver: $pair.raw and $pair.pal were left half placed by a run cut short: finished, both are the new ones" "$work/err" ||
      fail "globesaver $* said: $(cat "$work/err")"
  }
  rm -rf "$work/cache"
  shot out.png "$saver" --picture a.png
  GLOBE_FRAMES=1 strace -f -qq -o renames.log -e trace=rename,renameat,renameat2 "$saver" --picture b.png </dev/null >/dev/null 2>&1
  mapfile -t renames < <(grep -o 'rename[a-z0-9]*(' renames.log | tr -d '(')
  [ "${#renames[@]}" -ge 2 ] || fail "a conversion made ${#renames[@]} renames: $(cat renames.log)"
  declare -A seen=()
  for name in "${renames[@]}"; do
    seen[$name]=$((${seen[$name]-0} + 1))
    for fault in error=ENOSPC signal=KILL; do
      at="$fault at $name ${seen[$name]}"
      shot_mended out.png --picture a.png
      GLOBE_FRAMES=1 traced -e "inject=$name:$fault:when=${seen[$name]}" "$saver" --picture b.png || true
      shot_mended out.png --picture a.png
      cmp -s out.png a-ref.png || fail "after $at while b.png was converted, a.png's picture is not shown"
      shot_mended out.png --picture b.png
      cmp -s out.png b-ref.png || fail "after $at, b.png's picture is not shown"
      [ -z "$(find "$cache" -name '*.??????' -o -name '*.placing')" ] || fail "after $at, files are left: $(ls "$cache")"
    done
  done
  # The stamp cannot be written: said in one line, the picture shown, and
  # converted again next time.
  shot out.png "$saver" --picture a.png
  rm out.png
  GLOBE_FRAMES=60 GLOBE_SCREENSHOT=out.png traced -P "$pair.from" -e inject=write:error=ENOSPC "$saver" --picture b.png ||
    fail "globesaver with its stamp unwritten: status $?: $(cat "$work/err")"
  cmp -s out.png b-ref.png || fail "with its stamp unwritten, globesaver does not show the picture"
  [ "$(cat "$work/err")" = "globesaver: cannot write $pair.from: No space left on device; the picture is converted again next time" ] ||
    fail "with its stamp unwritten, globesaver said: $(cat "$work/err")"
  shot out.png "$saver" --picture a.png
  cmp -s out.png a-ref.png || fail "after its stamp was left unwritten, globesaver shows another picture"
fi

# --- The frame rate: the page's range and default, pacing the globe as
# GLOBE_FPS does (a recording plays for as long as the frames took). Each
# case: the page's value, the environment's GLOBE_FPS, the same run by
# GLOBE_FPS alone.
seconds() { "$bin/gifdelays" "$1" | awk '{ t += $1 } END { print t / 100 }'; }
recorded() {   # OUT.gif COMMAND...
  local out=$1
  shift
  GLOBE_FRAMES=70 GLOBE_RECORD="$out" "$@" </dev/null >/dev/null 2>"$work/err" || fail "$*: status $?: $(cat "$work/err")"
}
rate=$(xmllint --xpath "string(//number[@id='rate']/@arg)" "$page")
[[ $rate == "--frame-rate %" ]] || fail "the page's frame rate is set by '$rate'"
for value in low high default; do
  fps=$(xmllint --xpath "string(//number[@id='rate']/@$value)" "$page")
  [ -n "$fps" ] || fail "the page's frame rate has no $value"
  GLOBE_FPS=$((fps == 70 ? 35 : 70)) recorded saver.gif "$saver" --frame-rate "$fps"
  GLOBE_FPS=$fps recorded program.gif "$bin/plasmaglobe"
  cmp -s saver.gif program.gif || fail "--frame-rate $fps ($value) runs as GLOBE_FPS=$fps does not: $(seconds saver.gif) s, not $(seconds program.gif) s"
done
recorded fast.gif "$saver"
recorded slow.gif "$saver" --frame-rate 35
awk -v fast="$(seconds fast.gif)" -v slow="$(seconds slow.gif)" 'BEGIN { exit !(fast > 0.9 && slow > 1.9 * fast) }' ||
  fail "70 frames took $(seconds fast.gif) s by default and $(seconds slow.gif) s at --frame-rate 35"

# --- What is refused, with its status and the line that says why. Each
# case: the arguments, the status, a part of the line.
cases=(
  "--show mars|2|--show takes plasma, earth or picture, not mars"
  "--window-id|2|--window-id needs a value"
  "--frobnicate|2|unknown option --frobnicate"
  "photo.png|2|no argument photo.png is taken"
  "--frame-rate fast|2|GLOBE_FPS"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args status part <<<"$c"
  got=0
  # shellcheck disable=SC2086
  GLOBE_FRAMES=1 "$saver" $args </dev/null >out 2>err || got=$?
  [ "$got" = "$status" ] || fail "globesaver $args: status $got, not $status: $(cat err)"
  [ "$(wc -l <err)" = 1 ] && grep -qF -- "$part" err || fail "globesaver $args said: $(cat err)"
  grep -q '^Texture map' out && fail "globesaver $args ran a program"
done

# --- The window the program is handed: --window-id's, else the one
# XSCREENSAVER_WINDOW names, else the whole screen with --root, else a
# window of its own. A copy of globesaver, in a tree laid out as the build
# lays it out, runs a stand-in plasmaglobe that tells what it was handed.
# Each case: the arguments, XSCREENSAVER_WINDOW ("-" unset), GLOBE_VIDEO
# and GLOBE_WINDOW as the program gets them ("-" unset).
tree=$work/tree
hack=$(realpath --relative-to="$(dirname "$bin")" "$(dirname "$saver")")
mkdir -p "$tree/bin" "$tree/$hack"
cp "$saver" "$tree/$hack/globesaver"
cat >"$tree/bin/plasmaglobe" <<'STANDIN'
#!/bin/sh
echo "${GLOBE_VIDEO--} ${GLOBE_WINDOW--}"
STANDIN
chmod +x "$tree/bin/plasmaglobe"
cases=(
  "|-|- -"
  "|0x51|window 0x51"
  "||- -"
  "--root|-|window root"
  "--root|0x51|window 0x51"
  "--root||window root"
  "--window-id 0x77|-|window 0x77"
  "--window-id 0x77|0x51|window 0x77"
  "--window-id=0x77 --root|0x51|window 0x77"
  "-window-id 99|0x51|window 99"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args given handed <<<"$c"
  environment=(env -u GLOBE_VIDEO -u XSCREENSAVER_WINDOW)
  [ "$given" = - ] || environment+=("XSCREENSAVER_WINDOW=$given")
  # shellcheck disable=SC2086
  got=$("${environment[@]}" "$tree/$hack/globesaver" $args </dev/null 2>err) || fail "globesaver $args: status $?: $(cat err)"
  told=${given:-empty}
  [ "$got" = "$handed" ] ||
    fail "globesaver ${args:-without options}, XSCREENSAVER_WINDOW ${told/#-/unset}: the program was handed '$got' (GLOBE_VIDEO GLOBE_WINDOW), not '$handed'"
done

# --- --help: every option the page sets, and status 0.
"$saver" --help >help || fail "--help: status $?"
for option in $(xmllint --xpath '//@arg | //@arg-set' "$page" | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" help || fail "--help leaves out $option, which the settings page sets"
done
echo "saver test passed"

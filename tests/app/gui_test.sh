#!/usr/bin/env bash
# Drives the dialog program on a display of its own: Xvfb, a private HOME and profile, xdotool for
# the user's hands and a stand-in parent window for the notification.
#
#   gui_test.sh VEK7Q_IMPORT FAKE_PARENT SCREENSHOT SAMPLE.wrl SCREENS_DIR
#
# Prints "N passed, N failed"; exits non-zero when a case failed or Xvfb or xdotool is missing.
set -u
app=$1 parent=$2 shot=$3 sample=$4 screens=$5
passed=0 failed=0
pass() { passed=$((passed + 1)); echo "PASS: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1${2:+ ($2)}"; }
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    fail "$tool is installed"
    finish
  fi
done

work=$(mktemp -d /tmp/vek7q-gui.XXXXXX)
mkdir -p "$screens" "$work/home/.local/share" "$work/models"
xvfb_pid="" app_pid="" parent_pid="" started=""
cleanup() {
  for pid in $started $xvfb_pid; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number that no other server holds.
display=""
for n in $(seq 71 120); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
[ -n "$display" ] || { fail "a free display number"; finish; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display HOME=$work/home
# The importer lives until the process ends, by design; sanitizer builds report errors, not leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
unset XDG_CONFIG_HOME
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
  fail "Xvfb starts" "$(tail -3 "$work/xvfb.log")"
  finish
fi

# The toolkit's own file chooser, the same on every machine, rather than GTK's where it is present;
# gtk_chooser_case switches to the default (GTK) chooser for its run.
use_gtk_chooser() {  # 0 or 1
  mkdir -p "$HOME/.fltk/fltk.org"
  printf '; FLTK preferences file format 1.0\n; vendor: fltk.org\n; application: fltk\n\n[.]\n\n[./options]\nFNFCUsesGTK:%s\n' \
    "$1" >"$HOME/.fltk/fltk.org/fltk.prefs"
}
use_gtk_chooser 0

profile_dir="$HOME/.config/Vek.7Q"
mkdir -p "$profile_dir"
write_profile() {  # IMPFILE PARENT_CLASS
  printf '[Settings]\r\nModelsPath = %s\r\n[Processes]\r\nImpFile = %s\r\nvek7Q = %s\r\n' \
    "$work/models" "$1" "$2" >"$profile_dir/Vek.7Q Trellune.ini"
}

# Waits up to $2 seconds (default 10) for the command $1 to succeed.
wait_for() {
  local limit=$(( ${2:-10} * 10 ))
  for _ in $(seq "$limit"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
alive() { kill -0 "$1" 2>/dev/null; }
# Windows of the program (by the process id the toolkit records), newest last.
app_windows() { xdotool search --all --onlyvisible --pid "$app_pid" --name "$1" 2>/dev/null; }
snap() { "$shot" "$screens/$1.png" || echo "note: screenshot $1 failed"; }
# Clicks at a point given in a window's dialog units (WIDTH_UNITS x HEIGHT_UNITS in all), whatever
# the font's pixel size.
click_units() {  # WINDOW X Y WIDTH_UNITS HEIGHT_UNITS [BUTTON]
  local wid=$1 ux=$2 uy=$3 uw=$4 uh=$5 button=${6:-1}
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((ux * WIDTH / uw)) $((uy * HEIGHT / uh)) click "$button"
}
click_dialog() { click_units "$1" "$2" "$3" 211 98 "${4:-1}"; }
start_parent() {  # CLASS [--no-ack]
  # One parent at a time: a parent that does not answer stays until it is ended here.
  [ -n "$parent_pid" ] && kill "$parent_pid" 2>/dev/null && wait "$parent_pid" 2>/dev/null
  rm -f "$work/parent.out" "$work/parent.out.ready"
  "$parent" "$1" "$work/parent.out" 60 ${2:-} &
  parent_pid=$!
  started="$started $parent_pid"
  wait_for "[ -e '$work/parent.out.ready' ]"
}
parent_word() { wait_for "[ -s '$work/parent.out' ]" 10 && sed -n 's/^word=\([0-9]*\).*/\1/p' "$work/parent.out"; }
start_app() {
  (cd "$work" && exec "$app" "$@") >>"$work/app.log" 2>&1 &
  app_pid=$!
  started="$started $app_pid"
}
ended_within() { wait_for "! alive $app_pid" "$1"; }

# What a dialog that did not appear leaves to go on: whether the program runs, its windows, its log.
startup_state() {
  local state=ended
  alive "$app_pid" && state=running
  echo "program $state; its windows: $(xdotool search --all --pid "$app_pid" --name '' 2>/dev/null \
    | while read -r w; do printf '[%s] ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done);" \
    "log: $(tail -5 "$work/app.log" 2>/dev/null | tr '\n' ' ')"
}

# --- manual: choose a file, Import, about box, Escape ------------------------------------------
manual_case() {
  cp "$sample" "$work/models/house.wrl"
  write_profile "" ""
  start_app
  # The first start on a display pays for cold library, font and server caches: it gets longer.
  if ! wait_for "[ -n \"\$(app_windows 'Vek.7Q VRML Import')\" ]" 60; then
    fail "manual: dialog appears" "$(startup_state)"
    return
  fi
  local wid
  wid=$(app_windows 'Vek.7Q VRML Import' | head -1)
  sleep 0.5
  snap manual-start
  click_dialog "$wid" 134 25
  if ! wait_for "xdotool search --onlyvisible --name 'Select VRML file' >/dev/null 2>&1" 15; then
    fail "manual: the input file dialog opens"
    return
  fi
  local chooser
  chooser=$(xdotool search --onlyvisible --name 'Select VRML file' | tail -1)
  sleep 1
  snap manual-file-dialog
  # The chooser opens in "Settings"/"ModelsPath" with that folder in its name field.
  xdotool windowfocus --sync "$chooser" 2>/dev/null
  xdotool type --delay 30 "house.wrl"
  sleep 0.3
  xdotool key Return
  wait_for "! xdotool search --onlyvisible --name 'Select VRML file' >/dev/null 2>&1" 10
  sleep 0.5
  snap manual-chosen
  # An output file chosen in the Save As dialog is only shown; the file goes next to the input.
  click_dialog "$wid" 134 55
  if wait_for "xdotool search --onlyvisible --name 'Select vek7Q output file' >/dev/null 2>&1" 15; then
    chooser=$(xdotool search --onlyvisible --name 'Select vek7Q output file' | tail -1)
    sleep 1
    xdotool windowfocus --sync "$chooser" 2>/dev/null
    xdotool type --delay 30 "other"
    sleep 0.3
    xdotool key Return
    wait_for "! xdotool search --onlyvisible --name 'Select vek7Q output file' >/dev/null 2>&1" 10
    sleep 0.5
    snap manual-output-chosen
  else
    fail "manual: the output file dialog opens"
  fi
  # The Enter key gives the OK command, here with the focus in the input path field.
  click_dialog "$wid" 60 25
  xdotool key Return
  if wait_for "[ -s '$work/models/house.vek7q' ]" 20; then pass "manual: Enter imports and writes house.vek7q"
  else fail "manual: Enter imports and writes house.vek7q" "$(cat "$work/app.log")"; fi
  # The Save As dialog started in the input's folder, where the Open dialog left the process.
  if [ -z "$(find "$work" -name 'other*' -print -quit)" ]; then pass "manual: the chosen output file is only shown"
  else fail "manual: the chosen output file is only shown"; fi
  sleep 0.5
  snap manual-done
  click_dialog "$wid" 100 60 3
  sleep 0.5
  snap manual-popup
  xdotool key Down Return
  if wait_for "[ -n \"\$(app_windows 'About Vek.7Q VRML Import')\" ]" 5; then
    sleep 0.5
    snap about
    click_units "$(app_windows 'About Vek.7Q VRML Import' | head -1)" 203 14 235 55
    wait_for "[ -z \"\$(app_windows 'About Vek.7Q VRML Import')\" ]" 5 && pass "manual: about box opens and closes" \
      || fail "manual: about box closes"
  else
    fail "manual: about box opens from the popup menu"
  fi
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Escape
  if ended_within 10; then pass "manual: Escape ends the program"; else fail "manual: Escape ends the program"; fi
}

# --- the default (GTK) chooser: Save As starts in the input's folder and takes a typed name ------
# Each attempt selects the whole entry before typing, so that a repeated attempt types the same
# text; a chooser that refuses the name stays open through every attempt.
chooser_enter() {  # TITLE TEXT [LOCATION_KEY]
  local title=$1 text=$2 key=${3:-} chooser
  wait_for "xdotool search --onlyvisible --name '$title' >/dev/null 2>&1" 15 || return 1
  chooser=$(xdotool search --onlyvisible --name "$title" | tail -1)
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$chooser" 2>/dev/null
    [ -n "$key" ] && xdotool key "$key"
    xdotool key ctrl+a
    xdotool type --delay 20 "$text"
    xdotool key Return
    wait_for "! xdotool search --onlyvisible --name '$title' >/dev/null 2>&1" 3 && return 0
  done
  return 1
}
gtk_chooser_case() {
  if ! ldconfig -p | grep -qE 'libgtk-(x11-2\.0|3)\.so'; then
    echo "note: no GTK library, the default chooser run is skipped"
    return
  fi
  use_gtk_chooser 1
  cp "$sample" "$work/models/gtk.wrl"
  write_profile "" ""
  start_app
  wait_for "[ -n \"\$(app_windows 'Vek.7Q VRML Import')\" ]" 15 || { fail "gtk: dialog appears"; use_gtk_chooser 0; return; }
  local wid
  wid=$(app_windows 'Vek.7Q VRML Import' | head -1)
  click_dialog "$wid" 134 25
  if chooser_enter 'Select VRML file' "$work/models/gtk.wrl" ctrl+l; then pass "gtk: the Open dialog takes a path"
  else fail "gtk: the Open dialog takes a path"; fi
  click_dialog "$wid" 134 55
  snap gtk-save-as
  if chooser_enter 'Select vek7Q output file' "gtk-other"; then pass "gtk: the Save As dialog takes a typed name"
  else fail "gtk: the Save As dialog takes a typed name"; snap gtk-save-as-refused; fi
  local refused
  refused=$(xdotool search --onlyvisible --name 'Select vek7Q output file' 2>/dev/null | tail -1)
  if [ -n "$refused" ]; then
    xdotool windowfocus --sync "$refused" 2>/dev/null
    xdotool key Escape
    wait_for "! xdotool search --onlyvisible --name 'Select vek7Q output file' >/dev/null 2>&1" 5
  fi
  click_dialog "$wid" 179 25
  if wait_for "[ -s '$work/models/gtk.vek7q' ]" 20; then pass "gtk: Import writes gtk.vek7q"
  else fail "gtk: Import writes gtk.vek7q" "$(tail -3 "$work/app.log")"; fi
  [ -z "$(find "$work" -name 'gtk-other*' -print -quit)" ] && pass "gtk: the chosen output file is only shown" \
    || fail "gtk: the chosen output file is only shown"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Escape
  ended_within 10 || fail "gtk: Escape ends the program"
  use_gtk_chooser 0
}

# --- the README's sample profile, as it stands with its folder replaced -------------------------
readme_case() {
  local readme
  readme="$(dirname "$0")/../../README.md"
  # The sample: the indented lines from "[Settings]" to the "vek7Q" value.
  sed -n '/^ *\[Settings\] *$/,/^ *vek7Q *=/p' "$readme" | sed "s#/home/me/models#$work/models#g" \
    >"$profile_dir/Vek.7Q Trellune.ini"
  if ! grep -q 'ImpFile' "$profile_dir/Vek.7Q Trellune.ini"; then fail "readme: the sample profile is found"; return; fi
  local class
  class=$(sed -n 's/^ *vek7Q *= *//p' "$profile_dir/Vek.7Q Trellune.ini")
  cp "$sample" "$work/models/boat.wrl"
  start_parent "$class"
  start_app -c
  if ended_within 30; then pass "readme: the sample's automatic run closes by itself"
  else fail "readme: the sample's automatic run closes by itself"; return; fi
  [ -s "$work/models/boat.vek7q" ] && pass "readme: boat.vek7q written" || fail "readme: boat.vek7q written"
  [ "$(parent_word)" = "0" ] && pass "readme: the parent ($class) receives 0" \
    || fail "readme: the parent ($class) receives 0" "$(cat "$work/parent.out" 2>/dev/null)"
}

# --- the wait for the parent's answer shows the bar back at 0 -----------------------------------
bar_reset_case() {
  cp "$sample" "$work/models/bar.wrl"
  write_profile "$work/models/bar.wrl" "VekParentWnd"
  start_parent "VekParentWnd" --no-ack
  start_app -c
  # Once the parent holds the message the program waits up to 5 s for an answer that never comes.
  if ! wait_for "[ -s '$work/parent.out' ]" 20; then fail "bar reset: the parent receives the message"; return; fi
  local wid count="" seen="no window"
  wid=$(app_windows 'Vek.7Q VRML Import' | head -1)
  # The bar's fill colour is (40, 90, 180); the dialog is still shown during the wait.
  for _ in $(seq 30); do
    [ -n "$wid" ] && count=$("$shot" --count 285AB4 "$wid" 2>/dev/null) || count=""
    [ -n "$count" ] && seen="$count bar pixels"
    [ "$count" = "0" ] && break
    sleep 0.1
  done
  snap bar-reset-wait
  [ "$count" = "0" ] && pass "bar reset: the bar is empty during the wait" \
    || fail "bar reset: the bar is empty during the wait" "$seen"
  ended_within 15 || fail "bar reset: the run ends after the wait"
}

# --- manual, no file: the notice once, then Import does nothing ---------------------------------
notice_case() {
  write_profile "" ""
  start_app
  wait_for "[ -n \"\$(app_windows 'Vek.7Q VRML Import')\" ]" 15 || { fail "notice: dialog appears"; return; }
  local wid
  wid=$(app_windows 'Vek.7Q VRML Import' | head -1)
  sleep 0.3
  click_dialog "$wid" 179 25
  if wait_for "[ -n \"\$(app_windows '^Message\$')\" ]" 10; then
    pass "notice: Import without a file shows the notice"
  else
    fail "notice: Import without a file shows the notice"
    return
  fi
  sleep 0.5
  snap notice
  xdotool windowfocus --sync "$(app_windows '^Message$' | head -1)" 2>/dev/null
  xdotool key Return
  wait_for "[ -z \"\$(app_windows '^Message\$')\" ]" 5 || fail "notice: Return closes the notice"
  click_dialog "$wid" 179 25
  sleep 1
  [ -z "$(app_windows '^Message$')" ] && pass "notice: a second press does nothing" \
    || fail "notice: a second press does nothing"
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool key Escape
  ended_within 10 || fail "notice: Escape ends the program"
}

# --- automatic on a larger scene: the bar moves while the import runs ---------------------------
progress_case() {
  # Large enough that the run lasts past the screenshot, which would otherwise show an empty screen.
  awk -v n=400 'BEGIN {
    print "#VRML V2.0 utf8"; print "Shape { geometry IndexedFaceSet { coord Coordinate { point [";
    for (y = 0; y < n; ++y) for (x = 0; x < n; ++x) printf "%d %d %.3f,\n", x, y, (x * y % 7) / 10.0;
    print "] } coordIndex [";
    for (y = 0; y + 1 < n; ++y) for (x = 0; x + 1 < n; ++x)
      printf "%d %d %d %d -1,\n", y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x;
    print "] } }" }' >"$work/models/grid.wrl"
  write_profile "$work/models/grid.wrl" "NoSuchClass"
  start_app -c
  wait_for "[ -n \"\$(app_windows 'Vek.7Q VRML Import')\" ]" 15
  sleep 0.3
  snap automatic-progress
  if ended_within 120; then pass "progress: a larger automatic run closes by itself"
  else fail "progress: a larger automatic run closes by itself"; fi
  [ -s "$work/models/grid.vek7q" ] && pass "progress: grid.vek7q written" || fail "progress: grid.vek7q written"
}

# --- automatic: -c converts, closes by itself and tells the parent 0 ---------------------------
automatic_case() {
  cp "$sample" "$work/models/auto.wrl"
  write_profile "$work/models/auto.wrl" "VekParentWnd"
  start_parent "vekparentwnd"
  start_app -c
  if ended_within 30; then pass "automatic: the dialog closes by itself"; else fail "automatic: the dialog closes by itself"; return; fi
  [ -s "$work/models/auto.vek7q" ] && pass "automatic: auto.vek7q written" || fail "automatic: auto.vek7q written"
  local word
  word=$(parent_word)
  [ "$word" = "0" ] && grep -q 'data=Hello Vek.7Q format=8' "$work/parent.out" \
    && pass "automatic: the parent receives 0 and the greeting" || fail "automatic: the parent receives 0" "got '$word'"
}

# --- automatic, failing: the error box holds the run; Return closes it; the parent gets 1 --------
automatic_failure_case() {
  printf '#VRML V1.0 ascii\nSeparator { }\n' >"$work/models/old.wrl"
  write_profile "$work/models/old.wrl" "VekParentWnd"
  start_parent "VekParentWnd"
  start_app -c
  if ! wait_for "[ \$(app_windows 'Vek.7Q VRML Import' | wc -l) -ge 2 ]" 15; then
    fail "automatic failure: the error box appears"
    return
  fi
  sleep 1
  snap automatic-error
  if alive "$app_pid" && [ ! -e "$work/parent.out" ]; then pass "automatic failure: the error box holds the run"
  else fail "automatic failure: the error box holds the run"; fi
  xdotool windowfocus --sync "$(app_windows 'Vek.7Q VRML Import' | tail -1)" 2>/dev/null
  xdotool key Return
  if ended_within 15; then pass "automatic failure: Return closes the box and the dialog"
  else fail "automatic failure: Return closes the box and the dialog"; return; fi
  local word
  word=$(parent_word)
  [ "$word" = "1" ] && pass "automatic failure: the parent receives 1" || fail "automatic failure: the parent receives 1" "got '$word'"
  [ ! -e "$work/models/old.vek7q" ] && pass "automatic failure: no output file" || fail "automatic failure: no output file"
}

# --- a failure that names a long path: the error box stays on the screen ------------------------
long_path_case() {
  local dir
  dir="$work/models/$(printf 'folder_%02d_of_a_deep_tree/' $(seq 1 12))"
  mkdir -p "$dir"
  printf '#VRML V2.0 utf8\nShape {\n' >"${dir}open.wrl"
  write_profile "${dir}open.wrl" "NoSuchClass"
  start_app -c
  if ! wait_for "[ \$(app_windows 'Vek.7Q VRML Import' | wc -l) -ge 2 ]" 15; then
    fail "long path: the error box appears"
    return
  fi
  sleep 0.5
  snap long-path-error
  local box screen_width
  box=$(app_windows 'Vek.7Q VRML Import' | tail -1)
  screen_width=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  if [ "$X" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_width" ]; then pass "long path: the error box fits the screen"
  else fail "long path: the error box fits the screen" "x=$X width=$WIDTH"; fi
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  ended_within 15 || fail "long path: Return closes the box and the dialog"
}

# --- silent: -C with a missing file: no box, an empty output file, the parent gets 1 ------------
silent_case() {
  write_profile "$work/models/missing.wrl" "VekParentWnd"
  start_parent "VekParentWnd"
  start_app -C
  if ended_within 20; then pass "silent: the run ends without a box"; else fail "silent: the run ends without a box"; return; fi
  [ -f "$work/models/missing.vek7q" ] && [ ! -s "$work/models/missing.vek7q" ] \
    && pass "silent: an empty missing.vek7q is left" || fail "silent: an empty missing.vek7q is left"
  local word
  word=$(parent_word)
  [ "$word" = "1" ] && pass "silent: the parent receives 1" || fail "silent: the parent receives 1" "got '$word'"
}

# --- a parent that never acknowledges: the wait is bounded -------------------------------------
silent_parent_case() {
  cp "$sample" "$work/models/mute.wrl"
  write_profile "$work/models/mute.wrl" "VekParentWnd"
  start_parent "VekParentWnd" --no-ack
  start_app -c
  if ended_within 30; then pass "no acknowledgement: the automatic run still closes"
  else fail "no acknowledgement: the automatic run still closes"; fi
  [ "$(parent_word)" = "0" ] && pass "no acknowledgement: the parent received 0" \
    || fail "no acknowledgement: the parent received 0"
}

# --- no parent window: the automatic run still closes ------------------------------------------
no_parent_case() {
  cp "$sample" "$work/models/alone.wrl"
  write_profile "$work/models/alone.wrl" "NoSuchClass"
  start_app -c
  if ended_within 20; then pass "no parent: the automatic run still closes"; else fail "no parent: the automatic run still closes"; fi
}

# GUI_CASES picks cases by name (for example "readme_case bar_reset_case"); all by default.
for case in ${GUI_CASES:-manual_case notice_case gtk_chooser_case readme_case automatic_case
    automatic_failure_case long_path_case silent_case silent_parent_case bar_reset_case no_parent_case
    progress_case}; do
  "$case"
done
if grep -qE 'AddressSanitizer|runtime error|UndefinedBehaviorSanitizer' "$work/app.log"; then
  fail "no sanitizer reports" "$(grep -m3 -E 'AddressSanitizer|runtime error' "$work/app.log")"
else
  pass "no sanitizer reports"
fi
finish

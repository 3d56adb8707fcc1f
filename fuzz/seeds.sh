#!/usr/bin/env bash
# Builds the seed corpora of the fuzz targets from the real-BBS fixtures:
# fuzz/seeds.sh OUT_DIR gives OUT_DIR/<target>/ for every target. A seed is
# a bundle of sections (fuzz/fuzz_door.h): the options, then the files.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
fixtures=${TOLVEX_FIXTURES_DIR:-$here/../tests/fixtures}/real-bbs
separator=$'\n--next-file--\n'

# seed TARGET NAME SECTION... where a section is @file for a file's bytes or
# plain text.
seed() {
  local target=$1 name=$2
  shift 2
  mkdir -p "$out/$target"
  {
    local first=1
    for section in "$@"; do
      [ $first -eq 1 ] || printf '%s' "$separator"
      first=0
      if [[ $section == @* ]]; then cat "${section#@}"; else printf '%b' "$section"; fi
    done
  } >"$out/$target/$name"
}

# Options: \x00 returns to the BBS, \x01 logs the caller off.
both_ends() {
  local target=$1 name=$2
  shift 2
  seed "$target" "$name-return" '\x00' "$@"
  seed "$target" "$name-logoff" '\x01' "$@"
}

door_sys=$fixtures/door-sys/02-sbbs-gap31-com2-115200/input/SBBS/NODE3/DOOR.SYS
wildcat=$fixtures/userinfo/01-wildcat3-com1-38400/input/WC30/WCWORK/NODE1
both_ends fuzz_door_sys sbbs "@$door_sys"
both_ends fuzz_door_sys wildcat "@$wildcat/DOOR.SYS"
both_ends fuzz_callinfo wwiv "@$fixtures/callinfo/04-wwiv-31-lines-bare-port/input/WWIV/E/1/TEMP/callinfo.bbs"
both_ends fuzz_dorinfo wwiv "@$fixtures/dorinfo/04-wwiv-alias-dorinfo1-lowercase/input/WWIV/E/1/TEMP/dorinfo1.def"
both_ends fuzz_sfdoors spitfire "@$fixtures/sfdoors/02-spitfire-local-39-lines/input/SF/SFDOORS.DAT"
both_ends fuzz_userinfo wildcat "@$wildcat/USERINFO.DAT" "@$wildcat/DOOR.SYS"
both_ends fuzz_gtuser gt "@$fixtures/gtuser/01-gt-com1-ansi/input/GT/GTUSER.BBS"
both_ends fuzz_tribbs sbbs "@$fixtures/tribbs/02-sbbs-com1-115200-19-lines/input/SBBS/NODE1/TRIBBS.SYS"

# DOOR32.SYS as six BBSes write it (the door's own test fixtures).
for dir in "$here"/../tests/fixtures/door32/*/; do
  file=$(find "$dir/input" -iname door32.sys | head -n 1)
  both_ends fuzz_door32 "$(basename "$dir")" "@$file"
done

pcb=$fixtures/pcboard-sys/02-pcb145-single-node-local/input/PCB
both_ends fuzz_pcboard_sys pcb145 "@$pcb/PCBOARD.SYS" "@$pcb/PCBOARD.DAT" "@$pcb/MAIN/USERS"

node=$fixtures/users-sys/01-pcb152-node1-com1-alias/input/PCB
both_ends fuzz_users_sys pcb152 "@$node/NODE1/USERS.SYS" "@$node/NODE1/PCBOARD.SYS" "@$node/NODE1/PCBOARD.DAT" \
  "@$node/MAIN/USERS" "@$node/MAIN/CALLER1"
# The layout before version 1500: 258 bytes and no alias.
older=$(mktemp)
trap 'rm -f "$older"' EXIT
{ printf '\x78\x05'; tail -c +3 "$node/NODE1/USERS.SYS" | head -c 256; } >"$older"
both_ends fuzz_users_sys pcb140 "@$older" "@$node/NODE1/PCBOARD.SYS" "@$node/NODE1/PCBOARD.DAT" \
  "@$node/MAIN/USERS" "@$node/MAIN/CALLER1"

# Start-up: every real node's configuration and drop file, under the
# command-line switches.
for dir in "$fixtures"/*/*/ "$here"/../tests/fixtures/door32/*/; do
  name=$(basename "$(dirname "$dir")")-$(basename "$dir")
  drop=$(head -n 1 "$dir/door.cfg" | tr -d '\r' | sed 's/^C://; s/\\/\//g')
  file=$(find "$dir/input" -ipath "*$drop" | head -n 1)
  [ -n "$file" ] || continue
  seed fuzz_startup "$name" 'C:\\DOOR.CFG' "@$dir/door.cfg" "@$file"
  seed fuzz_startup "$name-fd" 'C:\\DOOR.CFG\0/FD' "@$dir/door.cfg" "@$file"
  seed fuzz_startup "$name-irq" 'C:\\DOOR.CFG\0%IRQ%\0/3' "@$dir/door.cfg" "@$file" '5'
done
seed fuzz_startup local 'LOCAL'

# The account file: each node's tolvex.dat with its caller, and the keys
# that stop a countdown and answer the menu.
stop_then() { printf '\x28%s' "$1"; }  # a key four seconds in
seed fuzz_account sbbs "@$fixtures/door-sys/02-sbbs-gap31-com2-115200/tolvex.dat" \
  "$(sed -n 10p "$door_sys" | tr -d '\r')"
for answer in C Q L; do
  seed fuzz_account "menu-$answer" "@$fixtures/door-sys/02-sbbs-gap31-com2-115200/tolvex.dat" \
    "$(sed -n 10p "$door_sys" | tr -d '\r')" "$(printf '\x05x\x05%s\x05\r\x05\r' "$answer")"
done
seed fuzz_account quoted '"Smith, John",10\r\nNIGHTHAWK ,"11"\r\n' 'NIGHTHAWK '

# The input engine. Arguments: maxLength 10, time-out 30 s, echo 15 on 0,
# return at the limit 0, prompt 11 on 0 at the cursor, echo on; then the
# clock at 10:00:00, a remote caller, display, ANSI requested and active, no
# FOSSIL, inactivity 240 s, 60 minutes left, none deducted, security 100,
# 5 calls, no error correction, kind 5, no PCBoard flag, cursor 5,1, no
# hang-up.
input_args='\x0a\x00\x1e\x00\x00\x00\x0f\x00\x00\x00\x00\x00\x0b\x00\x00\x00\x00\x00\x00\x00\x01\x00'
input_args+='\x0a\x00\x00\x00\x01\x01\x01\x00\xf0\x00\x3c\x00\x00\x00\x64\x00\x00\x00\x05\x00\x00\x00\x00\x00'
input_args+='\x04\x00\x00\x00'
seed fuzz_input caller-types "$input_args" 'Name? ' '\x05H\x00e\x00l\x00l\x00o\x02\x08\x02o\x05\r'
seed fuzz_input long-line "$input_args" '' "$(for i in $(seq 1 90); do printf '\x01w'; [ $((i % 7)) -eq 0 ] && printf '\x01 '; done)"
seed fuzz_input sysop-keys "$input_args" '' '' '\x05\x1b\x00[\x00A\x05\x1b\x00[\x00B\x05\x1b\x00[\x00C\x05\x1b\x00[\x00D\x05\x1b\x00[\x001\x00~'
seed fuzz_input chat "$input_args" '' '\x30h\x01i\x01\r' '\x05\x1b\x00[\x002\x001\x00~\x05h\x01o\x01\r\x20\x1b'
seed fuzz_input shell "$input_args" '' '' '\x05\x1b\x00[\x001\x005\x00~\x05\r'
seed fuzz_input hang-up "${input_args%\\x04\\x00\\x00\\x00}"'\x04\x00\x32\x00' 'Name? '

# colourOutput. Arguments: colour 14 on 0, no blink, no bell, at the cursor,
# a line end, centred, case kept, codes on; then ANSI requested and active,
# the display on, a remote caller, cursor 1,1.
colour_args='\x0e\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x00\x00\x00\x01\x00'
colour_args+='\x01\x01\x01\x00\x01\x00\x01\x00\x00'
for text in 'Thank you for using ^Tolvex^' ' Press <%}ENTER}> to Continue ' \
  'Please wait while |Prairie Fire BBS| reloads.' '*@x@ %^y^ %*{z{ *%}w} `a` ~b~'; do
  seed fuzz_colour_output "$(printf '%s' "$text" | tr -c 'A-Za-z' '_' | head -c 24)" "$colour_args" "$text"
done

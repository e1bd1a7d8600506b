#!/usr/bin/env bash
# Runs the blocks of README.md that are marked for it, so that what the
# README tells a person to type keeps working. ctest runs it (label readme):
# readme.markers checks the marks, readme.<group> runs a group's blocks.
#
#   scripts/test-readme.sh README.md --markers
#   scripts/test-readme.sh README.md GROUP BUILD_DIR
#
# Every block of the README is fenced with ``` at the start of a line (the
# check refuses other code blocks) and marked by an HTML comment (which the
# rendered page does not show) on the line just before its opening fence:
#
#   <!-- README test: GROUP -->              commands of the group GROUP
#   <!-- README test: GROUP, file PATH -->   the content of the file PATH,
#                                            written before the commands run
#   <!-- README test: GROUP, program -->     commands that start the desktop
#                                            program in the foreground
#   <!-- README test: not run, REASON -->    a block no test can run
#
# A program block may add "finds a module" (the program is to find the
# simulated module the group started) and "no display" (it is run as on a
# machine without a display: DISPLAY unset).
#
# A group's commands run in their order in one bash that stops at the first
# command that fails, in a fresh folder that stands for the top of the source
# tree (`build` in it leads to BUILD_DIR), with HOME and TMPDIR fresh folders
# too. A group with a program block runs on a virtual display of its own, with
# SARVIK_LOG_LEVEL=1 (the program then logs "Found device in ..." when its
# device search has found a module): once the program has found the module,
# or has run for a few seconds when it is to find none, it is ended with
# SIGTERM as a person closing its window would end it, and the group's
# remaining commands run. The group passes when all its commands succeed.
set -euo pipefail

readme="$1"
mode="$2"
marker_pattern='^<!-- README test: (.*) -->$'
other_fence_pattern='^[[:space:]]*(```|~~~)'

fail() {
  echo "test-readme: $*" >&2
  exit 1
}

# Reads the README's blocks; for each block calls block <line> <mark> <content>
# (the mark: what follows "README test: ").
each_block() {
  local lines i line marker="" marker_line=-1 block_marker="" content="" in_block=0 block_line=0
  mapfile -t lines <"$readme"
  for ((i = 0; i < ${#lines[@]}; i++)); do
    line="${lines[i]}"
    if ((in_block)); then
      if [[ "$line" == '```'* ]]; then
        in_block=0
        block "$block_line" "$block_marker" "$content"
      else
        content+="$line"$'\n'
      fi
      continue
    fi
    if [[ "$line" =~ $marker_pattern ]]; then
      [ -z "$marker" ] || fail "$readme:$((marker_line + 1)): the mark is not followed by a block"
      marker="${BASH_REMATCH[1]}"
      marker_line=$i
      continue
    fi
    if [[ "$line" == '```'* ]]; then
      if [ -z "$marker" ] || ((marker_line != i - 1)); then
        fail "$readme:$((i + 1)): a block without a mark on the line before it (see scripts/test-readme.sh)"
      fi
      in_block=1
      block_line=$((i + 1))
      block_marker="$marker"
      marker=""
      content=""
      continue
    fi
    [ -z "$marker" ] || fail "$readme:$((marker_line + 1)): the mark is not followed by a block"
    # An indented code block, or a block fenced otherwise (indented, as in a
    # list item, or with tildes), would go unmarked and untested.
    if ((i > 0)) && [ -z "${lines[i - 1]}" ] && [[ "$line" == "    "* || "$line" == $'\t'* ]]; then
      fail "$readme:$((i + 1)): an indented block; fence it (\`\`\`) and mark it"
    fi
    if [[ "$line" =~ $other_fence_pattern ]]; then
      fail "$readme:$((i + 1)): a block fenced otherwise than with \`\`\` at the line's start; fence it so and mark it"
    fi
  done
  ((in_block == 0)) || fail "$readme:$block_line: the block does not end"
  [ -z "$marker" ] || fail "$readme:$((marker_line + 1)): the mark is not followed by a block"
}

# The group of a mark, and its options (comma-separated after the group).
group_of() { echo "${1%%,*}"; }
options_of() {
  local rest
  [[ "$1" == *,* ]] || return 0
  rest="${1#*,}"
  tr ',' '\n' <<<"$rest" | sed 's/^ *//; s/ *$//'
}

if [ "$mode" = --markers ]; then
  block() {
    local line="$1" group option
    group="$(group_of "$2")"
    [[ "$group" =~ ^[a-z0-9-]+$ || "$group" == "not run" ]] ||
      fail "$readme:$line: a group is named in lower-case letters, digits and '-' (\"$group\")"
    if [ "$group" = "not run" ]; then
      [ -n "$(options_of "$2")" ] || fail "$readme:$line: a block not run says why"
      return
    fi
    while IFS= read -r option; do
      case "$option" in
        "file "?* | program | "finds a module" | "no display") ;;
        *) fail "$readme:$line: unknown option \"$option\"" ;;
      esac
    done < <(options_of "$2")
    marked=$((marked + 1))
  }
  marked=0
  each_block
  # The pictures and files it shows or links to are there.
  while IFS= read -r path; do
    [ -e "$(dirname "$readme")/$path" ] || fail "$readme names $path, which is not there"
  done < <(grep -oE '(src="|\]\()[^")#:]+' "$readme" | sed -E 's/^(src="|\]\()//')
  echo "test-readme: every block of $readme is marked; $marked run in tests"
  exit 0
fi

group="$mode"
build_dir="$(cd "$3" && pwd)"
work="$(mktemp -d)"
session=""
cleanup() {
  local status=$?
  # The group's processes (a simulated module left running, the program, a
  # virtual display) end with the test.
  if [ -n "$session" ]; then
    kill -- -"$session" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
mkdir -p "$work/top" "$work/home" "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
ln -s "$build_dir" "$work/top/build"
script="$work/commands.sh"
: >"$script"

program=0
finds_module=0
display=1
blocks=0
block() {
  local line="$1" option file=""
  [ "$(group_of "$2")" = "$group" ] || return 0
  blocks=$((blocks + 1))
  while IFS= read -r option; do
    case "$option" in
      "file "*) file="${option#file }" ;;
      program) program=1 ;;
      "finds a module") finds_module=1 ;;
      "no display") display=0 ;;
    esac
  done < <(options_of "$2")
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$work/top/$file")"
    printf '%s' "$3" >"$work/top/$file"
  else
    printf '# %s:%s\n%s' "$readme" "$line" "$3" >>"$script"
  fi
}
each_block
((blocks > 0)) || fail "no block of $readme is in the group \"$group\""

echo "== the commands of the group \"$group\", in a folder standing for the source tree's top:"
cat "$script"
echo "=="

cd "$work/top"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
output="$work/output.txt"
run=(bash -e "$script")
if ((program)); then
  export SARVIK_LOG_LEVEL=1
  if ((display)); then
    run=(xvfb-run -a -s "-screen 0 1600x1000x24" "${run[@]}")
  else
    run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${run[@]}")
  fi
fi
# A session of its own, so that everything the commands started can be ended.
setsid "${run[@]}" >"$output" 2>&1 </dev/null &
runner=$!
session=$runner

# The output without the library's trace lines, which the log level adds.
show_output() {
  echo "== output (without the library's trace lines):"
  grep -v '^[0-9.]* : ' "$output" | tail -n 60 || true
}
# Waits up to $1 seconds for the runner to end; its status in $status.
wait_runner() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$runner" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
  status=0
  wait "$runner" || status=$?
}

if ((program)); then
  # The program, once it runs: the process of that name in the session.
  deadline=$((SECONDS + 60))
  pid=""
  while [ -z "$pid" ]; do
    pid="$(pgrep -s "$session" -x SarvikZiruvavo | head -n 1 || true)"
    if [ -z "$pid" ]; then
      kill -0 "$runner" 2>/dev/null || { show_output; fail "the commands ended before the program ran"; }
      ((SECONDS < deadline)) || { show_output; fail "the program did not start within 60 s"; }
      sleep 0.2
    fi
  done
  if ((finds_module)); then
    until grep -q '^Found device in ' "$output"; do
      kill -0 "$pid" 2>/dev/null || { show_output; fail "the program ended before it found the module"; }
      ((SECONDS < deadline)) || { show_output; fail "the program did not find the module within 60 s"; }
      sleep 0.2
    done
    echo "the program found the module: $(grep -m 1 '^Found device in ' "$output")"
  else
    sleep 3
  fi
  kill -0 "$pid" 2>/dev/null || { show_output; fail "the program did not keep running"; }
  ! grep -q 'failed to load component' "$output" || { show_output; fail "the program's window did not load"; }
  echo "the program runs; ending it with SIGTERM"
  kill -TERM "$pid"
fi
if ! wait_runner 120; then
  show_output
  fail "the commands did not end within 120 s"
fi
show_output
((status == 0)) || fail "the commands failed (status $status)"
echo "test-readme: the group \"$group\" ran"

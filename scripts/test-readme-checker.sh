#!/usr/bin/env bash
# Feeds the README's mark check (scripts/test-readme.sh --markers) small
# READMEs, one per row: every form of block that would go untested must be
# refused, a README whose blocks are all marked accepted. ctest runs it
# (readme.checker, label docs).
set -euo pipefail
checker="$(cd "$(dirname "$0")" && pwd)/test-readme.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fence='```'
mark='<!-- README test: group -->'

# Each row: the verdict expected, what the README shows, the README.
rows=(
  accepted "a marked block" "$mark"$'\n'"$fence"$'sh\ntrue\n'"$fence"$'\n'
  accepted "a block not run, with its reason" $'<!-- README test: not run, it builds -->\n'"$fence"$'sh\nmake\n'"$fence"$'\n'
  refused "a block without a mark" $'Text.\n\n'"$fence"$'sh\ntrue\n'"$fence"$'\n'
  refused "a mark a blank line above its block" "$mark"$'\n\n'"$fence"$'sh\ntrue\n'"$fence"$'\n'
  refused "a mark without a block" "$mark"$'\nText.\n'
  refused "a block not run without a reason" $'<!-- README test: not run -->\n'"$fence"$'sh\nmake\n'"$fence"$'\n'
  refused "an unknown option" $'<!-- README test: group, quickly -->\n'"$fence"$'sh\ntrue\n'"$fence"$'\n'
  refused "a block that does not end" "$mark"$'\n'"$fence"$'sh\ntrue\n'
  refused "an indented code block" $'Text.\n\n    true\n'
  refused "a block fenced with tildes" $'Text.\n\n~~~sh\ntrue\n~~~\n'
  refused "a fenced block in a list item" $'- Item:\n\n  '"$fence"$'sh\n  true\n  '"$fence"$'\n'
  refused "a picture that is not there" $'<img src="missing.png" alt="missing">\n'
)

failures=0
for ((i = 0; i < ${#rows[@]}; i += 3)); do
  expected="${rows[i]}" name="${rows[i + 1]}"
  printf '%s' "${rows[i + 2]}" >"$dir/README.md"
  if "$checker" "$dir/README.md" --markers >"$dir/output.txt" 2>&1; then
    verdict=accepted
  else
    verdict=refused
  fi
  if [ "$verdict" = "$expected" ]; then
    echo "ok: $name $verdict ($(tail -n 1 "$dir/output.txt"))"
  else
    echo "FAILED: $name $verdict, expected $expected"
    failures=$((failures + 1))
  fi
done
((failures == 0))

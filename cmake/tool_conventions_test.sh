#!/usr/bin/env bash
# tool_conventions_test.sh BIN_DIR SOURCE_DIR TOOL...: each tool behaves as a
# Unix tool does, as one reader of command lines makes it: --help on standard
# output with exit 0, --version, a bad option named on standard error before
# the usage with exit 2, --opt=value as --opt value, -- ending the options;
# and every option its --help names is in its manual page and its bash
# completion.
set -uo pipefail

bin=$1
src=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A machine of the test's own, set up on first use.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share VELA_MACHINE=$work/machine.ini
mkdir -p "$HOME"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# run TOOL ARGS...: sets status, out and err.
run() {
  "$bin/$1" "${@:2}" > "$work/out" 2> "$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for tool in "$@"; do
  run "$tool" --help
  [ "$status" -eq 0 ] && [[ $out == Usage:* ]] && [ -z "$err" ] ||
    fail "$tool --help: exit $status, stdout '${out:0:40}', stderr '$err'"
  help=$out

  run "$tool" --version
  [ "$status" -eq 0 ] && [[ $out == "$tool (Vela Diskpack) "* ]] || fail "$tool --version: exit $status, '$out'"

  run "$tool" show --no-such-option x
  first=${err%%$'\n'*}
  rest=${err#*$'\n'}
  [ "$status" -eq 2 ] && [ -z "$out" ] && [ "$first" = "$tool: unknown option --no-such-option" ] &&
    [[ $rest == Usage:* ]] || fail "$tool with a bad option: exit $status, stderr '${err:0:80}'"

  # A value joined by = is the value given apart.
  case $tool in
    vela-settings) option=--out value=$work/out.exe rest=(set "$work/none.exe" --delay 5) ;;
    dosbatch) option=--profile value=$work/none.ini rest=('C:\X.BAT') ;;
    *) option=--profile value=$work/none.ini rest=('C:\X.DPK' "$work/set") ;;
  esac
  run "$tool" "$option" "$value" "${rest[@]}"
  apart="$status $err"
  run "$tool" "$option=$value" "${rest[@]}"
  joined="$status $err"
  [ "$apart" = "$joined" ] && [ "$status" -ne 2 ] ||
    fail "$tool: $option=VALUE ($joined) is not $option VALUE ($apart)"

  # After -- an option's name is an operand: no usage, the name in the fault.
  run "$tool" show -- --help x
  [ "$status" -ne 0 ] && [[ $out != *Usage:* ]] || fail "$tool -- --help x: exit $status, stdout '${out:0:40}'"

  # Every option of --help in the manual page and the completion.
  page=$(mandoc -Tascii "$src/docs/man/$tool.1" | col -b)
  completion=$(cat "$src/docs/completions/$tool")
  options=$(grep -o -- '--[a-z][a-z-]*' <<< "$help" | sort -u)
  [ -n "$options" ] || fail "$tool --help names no option"
  for option in $options; do
    grep -q -- "$option" <<< "$page" || fail "$tool: $option is not in its manual page"
    grep -qw -- "$option" <<< "$completion" || fail "$tool: $option is not in its bash completion"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the tools' command lines failed"
  exit 1
fi
echo "the tools' command lines are as documented"

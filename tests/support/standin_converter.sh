#!/bin/sh
# Stands in for Convert.dll in the tests of the window's batch run, the run engine and the
# command. It keeps the converter's contract where the tests look (staged files removed when
# stopped, commit by OutputIntent, exit codes, error lines, progress, password on standard input)
# and behaves by the name of its input file:
#   exit3     fails with exit code 3 and an error line
#   noisy     fails with an error line amid other lines
#   nooutput  exits 0 without writing
#   crash     dies by SIGSEGV
#   pages     prints three progress lines, then writes
#   progress  prints the program folder's progress.txt, then works like slow
#   slow      stages its output and waits to be stopped: SIGTERM removes the staged file and
#             ends it by that signal, as the converter does
#   stubborn  like slow, but ignores SIGTERM: it has to be killed and leaves its staged file and
#             record
#   forks     starts a child that would write "late" long after (and ignores SIGTERM when the
#             program folder holds "child-ignores-term")
#   taken     another writer takes its name just before it commits: once, or every time for
#             "always"
#   late      the first time: blocks, before it looks at its output name, until a line arrives
#             on the FIFO "go" in the program folder (a converter that starts late on a busy
#             machine)
#   wait      takes a moment (so that several run at once)
#   locked    needs the password "secret" on standard input
# Every start appends "---" and its arguments, one a line, to calls.log in the program folder,
# and its process id to pids; with "record-starts" there it also keeps its command line,
# environment and standard input as cmdline-N, environ-N and stdin-N.
dir=$(dirname "$0")
# Held under a lock: starts that run at once (one per core) would interleave their lines.
{
  flock 8
  { echo ---; for a in "$@"; do printf '%s\n' "$a"; done; } >&8
} 8>>"$dir/calls.log"
echo $$ >> "$dir/pids"
if [ -e "$dir/record-starts" ]; then
  n=$(ls "$dir" | grep -c '^cmdline-')
  cat /proc/$$/cmdline > "$dir/cmdline-$n"
  cat /proc/$$/environ > "$dir/environ-$n"
  readlink /proc/$$/fd/0 > "$dir/stdin-$n"
fi
intent=unstated
for a in "$@"; do
  case "$a" in OutputIntent=*) intent=${a#OutputIntent=} ;; esac
done
target=$3
if [ "$1" = IMAGE ]; then
  case "${16}" in PNG) e=png ;; GIF) e=gif ;; BMP) e=bmp ;; TIFF) e=tif ;; *) e=jpg ;; esac
  target=${3%.IMAGE}.$e
fi
folder=$(dirname "$target")
# Staged as the converter stages: a file named .pdfbatch-<16 letters or digits>.part, listed by
# device and inode in the run's record beside it, which the run holds locked while it lives.
id=$(printf 'S%015d' $$)
staged="$folder/.pdfbatch-$id.part"
record="$folder/.pdfbatch-$id.run"
stage() {
  exec 9>>"$record"
  flock 9
  printf 'pdfbatch run record 1\n' >&9
  printf '%s' "$1" > "$staged"
  printf 'file %s %s\n' "$(stat -c '%d %i' "$staged")" "$(basename "$staged")" >&9
}

case "$2" in
  *late*) if [ ! -e "$dir/late-once" ]; then : > "$dir/late-once"; read -r go < "$dir/go"; fi ;;
esac
mkdir -p "$folder"   # as the converter creates missing folders
existed=no
if [ -e "$target" ] || [ -L "$target" ]; then existed=yes; fi

wait_to_be_stopped() {
  stage partial
  sleep 60 9>&- &
  echo $! >> "$dir/pids"
  wait
  exit 0
}

case "$2" in
  *exit3*) echo "starting"; echo "error: cannot write output" >&2; exit 3 ;;
  *noisy*) echo "libpng error: Write Error" >&2
           echo 'error: <font color=red size=7>disk full</font>' >&2
           for i in 1 2 3 4 5 6 7 8 9 10; do echo "warning: page $i: odd font" >&2; done; exit 3 ;;
  *nooutput*) exit 0 ;;
  *crash*) kill -SEGV $$ ;;
  *pages*) for i in 1 2 3; do echo "progress: $i/3"; done ;;
  *forks*) ( if [ -e "$dir/child-ignores-term" ]; then trap '' TERM; fi
             sleep 30; : > "$dir/late" ) &
           echo $! > "$dir/child.pid"
           trap 'exit 0' TERM; : > "$3"; sleep 30 & wait; exit 0 ;;
  *progress*|*slow*)
    [ -e "$dir/progress.txt" ] && [ -z "${2##*progress*}" ] && cat "$dir/progress.txt"
    trap 'rm -f "$staged" "$record"; kill $! 2>/dev/null; touch "$dir/terminated"; trap - TERM; kill -TERM $$' TERM
    wait_to_be_stopped ;;
  *stubborn*) trap '' TERM; wait_to_be_stopped ;;
  *taken*) if [ ! -e "$dir/taken-once" ] || [ -z "${2##*always*}" ]; then
             : > "$dir/taken-once"; printf theirs > "$target"
           fi ;;
  *wait*) sleep 0.3 ;;
  *locked*) IFS= read -r password
            if [ "$password" != secret ]; then
              if [ -z "$password" ]; then echo "error: the document needs a password" >&2
              else echo "error: the password is wrong" >&2; fi
              exit 4
            fi ;;
esac

# Commit as the converter does: a name chosen as new is never replaced, whatever is there.
stage "$2"
replace=no
case "$intent" in
  replace) replace=yes ;;
  unstated) replace=$existed ;;
esac
if [ "$replace" = yes ]; then mv -f "$staged" "$target"; rm -f "$record"; exit 0; fi
if ln -T "$staged" "$target" 2>/dev/null; then rm -f "$staged" "$record"; exit 0; fi
rm -f "$staged" "$record"
echo "error: cannot write \"$target\": the name was taken by another run meanwhile" >&2
exit 5

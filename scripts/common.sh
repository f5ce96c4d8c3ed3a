# Sourced by scripts/test and scripts/run: what every build of this project shares.

# trx_help <script> [its arguments...]: given -h or --help first, prints the script's header
# comment (what it does, its usage and variables) and exits, before the script does any work.
trx_help() {
  case ${2:-} in
    -h | --help) ;;
    *) return 0 ;;
  esac
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$1"
  exit 0
}

# The compiler cache hits for a clone in any folder: paths under the project root are hashed
# relative to it (CMakeLists.txt maps them in the objects too), and the working folder is not
# hashed.
trx_cache_setup() {
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=1
  # A cold CI build fills about 1 GB; leave room for two build kinds of several commits.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  # Precompiled headers (cmake/TrommeluxHelpers.cmake): without these the cache never hits for a
  # file that uses one (their macros and times, and a header file made during the build).
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
}

# trx_build <cmake --build arguments...>: builds with glibc's malloc asking the kernel for large
# (transparent huge) pages for the compilers' and the linker's heaps, where the machine gives them
# on request; elsewhere nothing changes. A clang compile otherwise takes a page fault per 4 KiB
# page it grows by, hundreds of thousands, dear on a virtual machine: on this one its CPU time
# fell by 5 to 13 % (library batches) and 20 to 40 % (test batches) (docs/PERFORMANCE.md, CI
# times).
# Only the builds: the programs the tests run keep the memory they had.
trx_build() {
  GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 cmake --build "$@"
}

# trx_install_ardour: installs Debian's Ardour, the outside host of scripts/test-hosts, unless it
# is there.
trx_install_ardour() {
  if command -v ardour7-lua >/dev/null && command -v ardour7-export >/dev/null; then return 0; fi
  echo "installing Debian's ardour"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  # Package lists older than the mirror's files make the first try fail: refresh them once.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ardour ||
    { $sudo apt-get update -q &&
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ardour; }
}

# The targets each stage of the optimised build needs (scripts/test-hosts, scripts/check-release,
# scripts/check-sounds), so that scripts/test can build all of them ahead of those stages.
trx_hosts_targets=(trommelux_vst2 trommelux_vst3 trommelux-host trommelux-gui)
trx_release_check_targets=(trommelux-check trx_planted_faults)
trx_sounds_targets=(factory_presets_tests)

# trx_stage <name> <command...>: runs a command and records how long it took; trx_stage_report
# prints every stage's time, also when a stage fails, so a slow stage shows in every CI log.
trx_stages=()
trx_cache_counts() {
  command -v ccache >/dev/null || { echo "0 0"; return; }
  # A run with a stats log of its own (scripts/test) counts only its own compiles; the totals of
  # a cache shared with other builds on the machine count theirs too.
  if [ -n "${CCACHE_STATSLOG:-}" ]; then
    awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h++ }
      $1 == "cache_miss" { m++ } END { printf "%d %d\n", h, m }' "$CCACHE_STATSLOG" 2>/dev/null ||
      echo "0 0"
    return
  fi
  ccache --print-stats 2>/dev/null | awk -F'\t' '
    $1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2}
    $1=="cache_miss"{m+=$2}
    END{printf "%d %d\n", h, m}'
}
trx_stage() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  echo "== stage $name"
  "$@" || status=$?
  trx_stages+=("$(printf '%-12s %5d s%s' "$name" $(($(date +%s) - start)) \
    "$([ $status -ne 0 ] && echo "  (failed: $status)")")")
  return $status
}
trx_stage_report() {
  [ ${#trx_stages[@]} -eq 0 ] && return 0
  echo "== stage times"
  printf '   %s\n' "${trx_stages[@]}"
  local now
  now=$(trx_cache_counts)
  set -- ${trx_cache_start:-$now} $now
  echo "   compiler cache: $(($3 - $1)) hits, $(($4 - $2)) misses"
}

# trx_build_report <build folder>...: each build's ten slowest compile steps and its slowest links,
# with the totals, from ninja's log (the last entry of each output: a rebuild replaces it).
# Wall-clock times: on a loaded machine each step takes longer than its CPU time.
trx_build_report() {
  local dir
  for dir in "$@"; do
    [ -f "$dir/.ninja_log" ] || continue
    echo "== $dir: ten slowest compile steps, five slowest links (seconds)"
    awk -F'\t' 'NR > 1 { t[$4] = ($2 - $1) / 1000 }
      END {
        for (o in t) {
          if (o ~ /\.o$/) { nc++; sc += t[o]; print "c", t[o], o }
          else if (o !~ /(\.a|\.gch|\.ninja_log|verify_globs)$/ && o !~ /^CMakeFiles\//) {
            nl++; sl += t[o]; print "l", t[o], o
          }
        }
        printf "t %d compile steps %.0f s, %d links and other steps %.0f s\n", nc, sc, nl, sl
      }' "$dir/.ninja_log" |
      sort -k2,2 -g -r |
      awk '$1 == "c" && c < 10 { c++; printf "   %8.1f  %s\n", $2, $3 }
           $1 == "l" && l < 5 { l++; printf "   %8.1f  %s (link)\n", $2, $3 }
           $1 == "t" { $1 = ""; total = $0 }
           END { print "   total:" total }'
  done
}

#!/usr/bin/env bash
# Prints how many compilers a build may run at once: one a core, but no more
# than the free memory holds (an optimised C++ unit of ours takes up to ~700 MB),
# so builds beside others on a shared machine slow down instead of being killed.
mem_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
jobs=$(nproc)
by_mem=$(( ${mem_mb:-0} / 700 ))
[ "$by_mem" -lt "$jobs" ] && jobs=$by_mem
[ "$jobs" -lt 1 ] && jobs=1
echo "$jobs"

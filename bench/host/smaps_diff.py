#!/usr/bin/env python3
"""Where one process's memory differs from another's, mapping by mapping.

    bench/host/smaps_diff.py OURS.smaps ANCHOR.smaps [ROWS]

Reads two /proc/PID/smaps copies (against_bare.sh keeps them with PROBE_DIR)
and prints, per mapping name, PSS in MiB for both and their difference, the
largest differences first, with the anonymous memory resident in those
mappings (smaps gives it per mapping as resident, not proportional, size). Libraries are named by their
file, system fonts count as one row ("[fonts]"), unnamed anonymous mappings
as "[anon]".
"""
import collections
import re
import sys

HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$")


def row_name(path):
    if not path:
        return "[anon]"
    if path.startswith("/usr/share/fonts/"):
        return "[fonts]"
    if path.startswith(("/usr/lib/", "/lib/")):
        return path.rsplit("/", 1)[-1]
    return path


def by_mapping(path):
    rows = collections.defaultdict(collections.Counter)
    name = None
    with open(path) as f:
        for line in f:
            header = HEADER.match(line)
            if header:
                name = row_name(header.group(1).strip())
                continue
            field, _, value = line.partition(":")
            if name and field in ("Pss", "Anonymous"):
                rows[name][field] += int(value.split()[0])
    return rows


def main():
    ours, anchor = by_mapping(sys.argv[1]), by_mapping(sys.argv[2])
    limit = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    mib = lambda kib: kib / 1024
    total = lambda rows, field: mib(sum(r[field] for r in rows.values()))
    print(f"PSS {total(ours, 'Pss'):.1f} against {total(anchor, 'Pss'):.1f} MiB "
          f"(anonymous {total(ours, 'Anonymous'):.1f} against {total(anchor, 'Anonymous'):.1f})")
    print(f"{'diff':>7} {'ours':>7} {'anchor':>7} {'anon':>7} {'anchor':>7}  mapping")
    names = sorted(set(ours) | set(anchor), key=lambda n: -(ours[n]["Pss"] - anchor[n]["Pss"]))
    for name in names[:limit]:
        a, b = ours[name], anchor[name]
        print(f"{mib(a['Pss'] - b['Pss']):7.2f} {mib(a['Pss']):7.2f} {mib(b['Pss']):7.2f} "
              f"{mib(a['Anonymous']):7.2f} {mib(b['Anonymous']):7.2f}  {name}")


if __name__ == "__main__":
    main()

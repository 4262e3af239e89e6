#!/usr/bin/env python3
"""The outside yardstick for the CSV import: Python's csv module reads the poem list and its
sqlite3 module upserts the rows by title key (the same key rule; unique index on the key) in
one transaction, the date cell kept as written (no date parsing, so the yardstick is lean),
into a new database file and then once more into the same one (all updates).

Usage: peer.py LIST.csv WORKDIR RUNS
Prints one line per run: "<seconds first> <seconds again>".
"""
import csv
import datetime
import os
import re
import sqlite3
import sys
import time
import uuid

NOT_KEY = re.compile(r"[^\w \t]|_", re.UNICODE)
BLANKS = re.compile(r" {2,}")


def title_key(title):
    key = title.lower().strip()
    for a, b in (("ä", "ae"), ("ö", "oe"), ("ü", "ue"), ("ß", "ss")):
        key = key.replace(a, b)
    return BLANKS.sub(" ", NOT_KEY.sub(" ", key)).strip()


def flag(text):
    return text.strip().lower() in ("1", "true", "yes", "ja", "j", "x")


def run(path, db_path):
    started = time.perf_counter()
    with open(path, newline="", encoding="utf-8-sig") as f:
        reader = csv.reader(f, delimiter=";")
        header = [h.strip().lower() for h in next(reader)]
        col = {name: header.index(name) for name in header}
        rows = [r for r in reader if any(c.strip() for c in r)]
    con = sqlite3.connect(db_path)
    con.execute("PRAGMA journal_mode = WAL")
    con.execute("PRAGMA synchronous = FULL")
    con.execute("CREATE TABLE IF NOT EXISTS poem (id TEXT, title TEXT, title_key TEXT, category TEXT,"
                " date TEXT, published INTEGER, podcast INTEGER, created TEXT, updated TEXT)")
    con.execute("CREATE UNIQUE INDEX IF NOT EXISTS poem_key ON poem (title_key)")
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    with con:
        con.executemany(
            "INSERT INTO poem VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (title_key) DO UPDATE SET"
            " title = excluded.title, category = excluded.category, date = excluded.date,"
            " published = excluded.published, podcast = excluded.podcast, updated = excluded.updated",
            ((str(uuid.uuid4()).upper(), r[col["titel"]].strip(), title_key(r[col["titel"]]),
              r[col["kategorie"]].strip().rstrip(","), r[col["datum"]].strip(), flag(r[col["veröffentlicht"]]),
              flag(r[col["podcast"]]), now, now) for r in rows))
    con.close()
    return time.perf_counter() - started


def main():
    path, workdir, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    for i in range(runs):
        db = os.path.join(workdir, "peer-%d.sqlite" % i)
        first = run(path, db)
        again = run(path, db)
        print("%.6f %.6f" % (first, again), flush=True)


main()

#!/usr/bin/env python3
"""The yardstick for the CSV import, timed inside this process (the interpreter start is not
counted): Python's csv module reads the poem list, every row's title key, category, flags and
date are worked out (the date cell parsed: German month words, spreadsheet day numbers,
dd.mm.yyyy, dd.mm.yy and yyyy-mm-dd), and its sqlite3 module upserts the rows into the store's
own table (same schema, WAL, synchronous = FULL, bound parameters, one transaction): the poems
outside the trash are looked up by title key from a SELECT, the others inserted. First into a
new database file, then once more into the same one (all updates).

What it leaves out that the import does: detecting the encoding and the delimiter, the
fallback parser, the diagnostics, the full title-key rule (it lower-cases, spells out umlauts
and keeps letters, digits and blanks) and the fifteen formatter patterns.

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

SCHEMA = ("CREATE TABLE IF NOT EXISTS Poem (pk INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB, title TEXT,"
          " titleNormalized TEXT, text TEXT, writerNotes TEXT, category TEXT, externalId TEXT, date INTEGER,"
          " createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER, isPublished INTEGER NOT NULL DEFAULT 0,"
          " inPodcast INTEGER NOT NULL DEFAULT 0, richTextData BLOB)")
NOT_KEY = re.compile(r"[^\w \t]|_", re.UNICODE)
BLANKS = re.compile(r" {2,}")
GERMAN = re.compile(r"^(\d{1,2})\.\s*([A-Za-zÄÖÜäöü]{3,})\.?\s*(\d{2}|\d{4})$")
MONTHS = {"jan": 1, "januar": 1, "feb": 2, "februar": 2, "mae": 3, "maer": 3, "maerz": 3, "mrz": 3,
          "apr": 4, "april": 4, "mai": 5, "jun": 6, "juni": 6, "jul": 7, "juli": 7, "aug": 8, "august": 8,
          "sep": 9, "sept": 9, "september": 9, "okt": 10, "oktober": 10, "nov": 11, "november": 11,
          "dez": 12, "dezember": 12}
UTC = datetime.timezone.utc
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=UTC)


def title_key(title):
    key = title.lower().strip()
    for a, b in (("ä", "ae"), ("ö", "oe"), ("ü", "ue"), ("ß", "ss")):
        key = key.replace(a, b)
    return BLANKS.sub(" ", NOT_KEY.sub(" ", key)).strip()


def flag(text):
    return text.strip().lower() in ("1", "true", "yes", "ja", "j", "x")


def millis(day):
    return int((datetime.datetime(day.year, day.month, day.day, tzinfo=UTC) - EPOCH).total_seconds() * 1000)


def parse_date(text):
    text = text.strip()
    if not text:
        return None
    m = GERMAN.match(text)
    if m:
        month = MONTHS.get(m.group(2).lower().replace(".", "").replace("ä", "ae").replace("ö", "oe").replace("ü", "ue"))
        if month:
            year = int(m.group(3))
            if year < 100:
                year += 1900 if year >= 70 else 2000
            return millis(datetime.date(year, month, 1) + datetime.timedelta(days=int(m.group(1)) - 1))
    try:
        n = float(text.replace(",", "."))
        if 2000 < n < 80000:
            return millis(datetime.date(1899, 12, 30) + datetime.timedelta(days=int(n)))
    except ValueError:
        pass
    for pattern in ("%d.%m.%Y", "%d.%m.%y", "%Y-%m-%d"):
        try:
            return millis(datetime.datetime.strptime(text, pattern).date())
        except ValueError:
            pass
    return None


def run(path, db_path):
    con = sqlite3.connect(db_path)
    con.execute("PRAGMA journal_mode = WAL")
    con.execute("PRAGMA synchronous = FULL")
    con.execute(SCHEMA)
    con.commit()
    started = time.perf_counter()
    with open(path, newline="", encoding="utf-8-sig") as f:
        reader = csv.reader(f, delimiter=";")
        header = [h.strip().lower() for h in next(reader)]
        col = {name: header.index(name) for name in header}
        rows = [r for r in reader if any(c.strip() for c in r)]
    existing = {}
    for pk, key, updated in con.execute(
            "SELECT pk, titleNormalized, updatedAt FROM Poem WHERE deletedAt IS NULL AND titleNormalized IS NOT NULL"):
        if key not in existing or (updated or 0) > existing[key][1]:
            existing[key] = (pk, updated or 0)
    now = int(time.time() * 1000)
    inserts, updates = [], []
    for r in rows:
        title = r[col["titel"]].strip()
        if not title:
            continue
        key = title_key(title)
        category = r[col["kategorie"]].strip().rstrip(",").strip() or None
        date = parse_date(r[col["datum"]])
        published = flag(r[col["veröffentlicht"]])
        podcast = r[col["podcast"]].strip()
        found = existing.get(key) if key else None
        if found:
            updates.append((title, key, category, date, int(published), int(bool(podcast)), int(flag(podcast)), now,
                            found[0]))
        else:
            inserts.append((uuid.uuid4().bytes, title, key, category, date, int(bool(podcast) and flag(podcast)),
                            int(published), now, now))
    with con:
        con.executemany("INSERT INTO Poem (id, title, titleNormalized, category, date, inPodcast, isPublished,"
                        " createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", inserts)
        con.executemany("UPDATE Poem SET title = ?, titleNormalized = ?, category = ?, date = ?, isPublished = ?,"
                        " inPodcast = CASE WHEN ? THEN ? ELSE inPodcast END, updatedAt = ? WHERE pk = ?", updates)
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

#!/usr/bin/env python3
"""The yardstick for the poem store: Python's sqlite3 module on the same poems, timed inside
this process (the interpreter start is not counted). Same table as the store, WAL journal,
synchronous = FULL, one transaction, bound parameters; otherwise SQLite's defaults (a 2 MB
page cache, the automatic checkpoint within the commit).

  insert:  executemany over row tuples built before the clock starts, into a new database;
  restore: json.load of the backup file, building the records (UUIDs, dates, base64 bytes)
           and inserting them into a new database (no matching against an archive, no
           checks beyond what json and base64 do);
  fetch:   connecting to the archive and fetchall() of every record outside the trash but its
           rich text, newest change first (ORDER BY in SQL).

Usage: peer.py BACKUP.json ARCHIVE.sqlite WORKDIR RUNS
Prints one line per run: "<seconds insert> <seconds restore> <seconds fetch>".
"""
import base64
import datetime
import json
import os
import sqlite3
import sys
import time
import uuid

SCHEMA = ("CREATE TABLE Poem (pk INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB, title TEXT, titleNormalized TEXT,"
          " text TEXT, writerNotes TEXT, category TEXT, externalId TEXT, date INTEGER, createdAt INTEGER,"
          " updatedAt INTEGER, deletedAt INTEGER, isPublished INTEGER NOT NULL DEFAULT 0,"
          " inPodcast INTEGER NOT NULL DEFAULT 0, richTextData BLOB)")
INSERT = ("INSERT INTO Poem (id, title, titleNormalized, text, writerNotes, category, externalId, date,"
          " createdAt, updatedAt, deletedAt, isPublished, inPodcast, richTextData)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
FETCH = ("SELECT pk, id, title, titleNormalized, text, writerNotes, category, externalId, date, createdAt,"
         " updatedAt, deletedAt, isPublished, inPodcast FROM Poem WHERE deletedAt IS NULL ORDER BY updatedAt DESC")


def millis(text):
    if text is None:
        return None
    return int(datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp() * 1000)


def rows(document):
    for p in document["poems"]:
        rich = p.get("richTextData")
        yield (uuid.UUID(p["id"]).bytes if p.get("id") is not None else None, p.get("title"),
               p.get("titleNormalized"), p.get("text"), p.get("writerNotes"), p.get("category"),
               p.get("externalId"), millis(p.get("date")), millis(p.get("createdAt")), millis(p.get("updatedAt")),
               millis(p.get("deletedAt")), int(p["isPublished"]), int(p["inPodcast"]),
               base64.b64decode(rich, validate=True) if rich is not None else None)


def new_database(path):
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
    con = sqlite3.connect(path)
    con.execute("PRAGMA journal_mode = WAL")
    con.execute("PRAGMA synchronous = FULL")
    con.execute(SCHEMA)
    con.commit()
    return con


def main():
    backup, archive, workdir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(backup, "rb") as f:
        table = list(rows(json.load(f)))
    for run in range(runs):
        con = new_database(os.path.join(workdir, "peer-insert.sqlite"))
        started = time.perf_counter()
        with con:
            con.executemany(INSERT, table)
        inserted = time.perf_counter() - started
        con.close()

        con = new_database(os.path.join(workdir, "peer-restore.sqlite"))
        started = time.perf_counter()
        with open(backup, "rb") as f:
            records = list(rows(json.load(f)))
        with con:
            con.executemany(INSERT, records)
        restored = time.perf_counter() - started
        con.close()

        started = time.perf_counter()
        con = sqlite3.connect(archive)
        fetched = con.execute(FETCH).fetchall()
        con.close()
        elapsed = time.perf_counter() - started
        if not fetched:
            sys.exit("the archive is empty")
        print("%.6f %.6f %.6f" % (inserted, restored, elapsed), flush=True)


main()

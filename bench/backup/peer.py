#!/usr/bin/env python3
"""The outside yardstick for the backup: Python's json and sqlite3 modules on the poems of a
backup file.

  dump:    json.dump of the records (bytes, dates and UUIDs converted by the encoder's default
           hook) with sorted keys and indentation into a file, synced to disk as ours is;
  load:    json.load of the file plus building the same records (UUIDs, dates, decoded bytes);
  insert:  sqlite3 inserting the same rows, made before the clock starts (the store's table,
           WAL, synchronous = FULL, otherwise SQLite's defaults) into a new database file in
           one transaction.

Usage: peer.py BACKUP.json WORKDIR RUNS
Prints one line per run: "<seconds dump> <seconds load> <seconds insert>".
"""
import base64
import datetime
import json
import os
import sqlite3
import sys
import time
import uuid

DATES = ("date", "createdAt", "updatedAt", "deletedAt")


def parse_date(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


def build(document):
    poems = []
    for p in document["poems"]:
        record = {"objectURI": p["objectURI"], "inPodcast": p["inPodcast"], "isPublished": p["isPublished"]}
        if p.get("id") is not None:
            record["id"] = uuid.UUID(p["id"])
        for key in ("title", "titleNormalized", "category", "text", "writerNotes", "externalId"):
            if p.get(key) is not None:
                record[key] = p[key]
        for key in DATES:
            if p.get(key) is not None:
                record[key] = parse_date(p[key])
        if p.get("richTextData") is not None:
            record["richTextData"] = base64.b64decode(p["richTextData"], validate=True)
        poems.append(record)
    return {"app": document["app"], "schemaVersion": document["schemaVersion"],
            "exportedAt": parse_date(document["exportedAt"]), "poemCount": document["poemCount"], "poems": poems}


def encode_default(value):
    if isinstance(value, bytes):
        return base64.b64encode(value).decode("ascii")
    if isinstance(value, datetime.datetime):
        return value.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    if isinstance(value, uuid.UUID):
        return str(value).upper()
    raise TypeError(value)


def millis(value):
    return None if value is None else int(value.timestamp() * 1000)


def rows(backup):
    for p in backup["poems"]:
        yield (p["id"].bytes if "id" in p else None, p.get("title"), p.get("titleNormalized"), p.get("text"),
               p.get("writerNotes"), p.get("category"), p.get("externalId"), millis(p.get("date")),
               millis(p.get("createdAt")), millis(p.get("updatedAt")), millis(p.get("deletedAt")),
               int(p["isPublished"]), int(p["inPodcast"]), p.get("richTextData"))


def main():
    path, workdir, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(path, "rb") as f:
        backup = build(json.load(f))
    table = list(rows(backup))
    for run in range(runs):
        out = os.path.join(workdir, "peer-%d.json" % run)
        started = time.perf_counter()
        with open(out, "w", encoding="utf-8") as f:
            json.dump(backup, f, sort_keys=True, indent=2, ensure_ascii=False, default=encode_default)
            f.flush()
            os.fsync(f.fileno())
        dumped = time.perf_counter() - started
        os.remove(out)

        started = time.perf_counter()
        with open(path, "rb") as f:
            build(json.load(f))
        loaded = time.perf_counter() - started

        # The database is opened and its table made before the clock starts, as the store is.
        db = os.path.join(workdir, "peer-%d.sqlite" % run)
        con = sqlite3.connect(db)
        con.execute("PRAGMA journal_mode = WAL")
        con.execute("PRAGMA synchronous = FULL")
        con.execute("CREATE TABLE Poem (pk INTEGER PRIMARY KEY AUTOINCREMENT, id BLOB, title TEXT, titleNormalized TEXT,"
                    " text TEXT, writerNotes TEXT, category TEXT, externalId TEXT, date INTEGER, createdAt INTEGER,"
                    " updatedAt INTEGER, deletedAt INTEGER, isPublished INTEGER NOT NULL DEFAULT 0,"
                    " inPodcast INTEGER NOT NULL DEFAULT 0, richTextData BLOB)")
        started = time.perf_counter()
        with con:
            con.executemany("INSERT INTO Poem (id, title, titleNormalized, text, writerNotes, category, externalId, date,"
                            " createdAt, updatedAt, deletedAt, isPublished, inPodcast, richTextData)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", table)
        inserted = time.perf_counter() - started
        con.close()
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(db + suffix):
                os.remove(db + suffix)
        print("%.6f %.6f %.6f" % (dumped, loaded, inserted), flush=True)


if __name__ == "__main__":
    main()

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Die Datei braucht zum Lesen mehr als %1 GB Arbeitsspeicher.</source>
        <translation>Reading the file needs more than %1 GB of memory.</translation>
    </message>
    <message>
        <source>Text und Bilder der Datei sind zusammen größer als %1 MB.</source>
        <translation>The file’s text and pictures together are larger than %1 MB.</translation>
    </message>
</context>
</TS>

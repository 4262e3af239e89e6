<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Gedichte</source>
        <translation>Poems</translation>
    </message>
    <message>
        <source>Über quillStead</source>
        <translation>About quillStead</translation>
    </message>
</context>
</TS>

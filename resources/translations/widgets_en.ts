<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Dieser Titel ist zu lang, um ihn hier zu bearbeiten.</source>
        <translation>This title is too long to be edited here.</translation>
    </message>
</context>
</TS>

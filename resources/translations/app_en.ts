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
    <message>
        <source>Die Gedichtablage konnte nicht geöffnet werden.</source>
        <translation>The poem archive could not be opened.</translation>
    </message>
    <message>
        <source>Die Datei ist keine Gedichtablage von quillStead.</source>
        <translation>The file is not a quillStead poem archive.</translation>
    </message>
    <message>
        <source>Die Gedichtablage stammt von einer neueren Version von quillStead.</source>
        <translation>The poem archive was written by a newer version of quillStead.</translation>
    </message>
    <message>
        <source>Die Gedichtablage konnte nicht aktualisiert werden.</source>
        <translation>The poem archive could not be upgraded.</translation>
    </message>
    <message>
        <source>Die Gedichtablage konnte nicht gelesen werden: %@</source>
        <translation>The poem archive could not be read: %@</translation>
    </message>
    <message>
        <source>Die Änderungen konnten nicht gesichert werden: %@</source>
        <translation>The changes could not be saved: %@</translation>
    </message>
    <message>
        <source>Das Gedicht existiert nicht mehr.</source>
        <translation>The poem no longer exists.</translation>
    </message>
    <message>
        <source>quillStead läuft bereits.</source>
        <translation>quillStead is already running.</translation>
    </message>
</context>
</TS>

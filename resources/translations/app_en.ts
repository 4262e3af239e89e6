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
        <source>Ein anderes Programm schreibt gerade in die Gedichtablage.</source>
        <translation>Another program is writing to the poem archive.</translation>
    </message>
    <message>
        <source>Der Datenträger ist voll.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>Der Datenträger meldet einen Schreibfehler.</source>
        <translation>The disk reports a write error.</translation>
    </message>
    <message>
        <source>Die Gedichtablage ist schreibgeschützt.</source>
        <translation>The poem archive is read-only.</translation>
    </message>
    <message>
        <source>Die Gedichtablage ist beschädigt.</source>
        <translation>The poem archive is damaged.</translation>
    </message>
    <message>
        <source>quillStead läuft bereits.</source>
        <translation>quillStead is already running.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Zuletzt geändert</source>
        <translation>Last modified</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Kategorie</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Ohne Text zuerst</source>
        <translation>Without text first</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Alles</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Archiv</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Ohne Text</source>
        <translation>Without text</translation>
    </message>
    <message>
        <source>Veröffentlicht</source>
        <translation>Published</translation>
    </message>
    <message>
        <source>Podcast</source>
        <translation>Podcast</translation>
    </message>
    <message>
        <source>Ohne Kategorie</source>
        <translation>No category</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Noch kein Gedichttext hinterlegt.</source>
        <translation>No poem text yet.</translation>
    </message>
    <message>
        <source>Entwurf</source>
        <translation>Draft</translation>
    </message>
    <message>
        <source>%d von %d Gedichte gefunden</source>
        <translation>%d of %d poems found</translation>
    </message>
    <message>
        <source>%d von %d Gedicht gefunden</source>
        <translation>%d of %d poem found</translation>
    </message>
    <message>
        <source>%d Gedichte gefunden</source>
        <translation>%d poems found</translation>
    </message>
    <message>
        <source>%d Gedicht gefunden</source>
        <translation>%d poem found</translation>
    </message>
    <message>
        <source>%d Gedichte in %@</source>
        <translation>%d poems in %@</translation>
    </message>
    <message>
        <source>%d Gedicht in %@</source>
        <translation>%d poem in %@</translation>
    </message>
    <message>
        <source>%d Gedichte ohne Text</source>
        <translation>%d poems without text</translation>
    </message>
    <message>
        <source>%d Gedicht ohne Text</source>
        <translation>%d poem without text</translation>
    </message>
    <message>
        <source>%d veröffentlichte Gedichte</source>
        <translation>%d published poems</translation>
    </message>
    <message>
        <source>%d veröffentlichte Gedicht</source>
        <translation>%d published poem</translation>
    </message>
    <message>
        <source>%d Podcast-Gedichte</source>
        <translation>%d podcast poems</translation>
    </message>
    <message>
        <source>%d Podcast-Gedicht</source>
        <translation>%d podcast poem</translation>
    </message>
    <message>
        <source>%d Gedichte</source>
        <translation>%d poems</translation>
    </message>
    <message>
        <source>%d Einträge</source>
        <translation>%d entries</translation>
    </message>
    <message>
        <source>Hauptnavigation</source>
        <translation>Main navigation</translation>
    </message>
    <message>
        <source>Bibliothek</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Kategorien</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>Alle Kategorien</source>
        <translation>All categories</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Scan läuft...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>Im Dateimanager zeigen</source>
        <translation>Show in File Manager</translation>
    </message>
    <message>
        <source>Gedichtbibliothek</source>
        <translation>Poem library</translation>
    </message>
    <message>
        <source>Suche</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Sortierung</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Titel oder Text suchen</source>
        <translation>Search title or text</translation>
    </message>
    <message>
        <source>Suche löschen</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Texte ergänzen</source>
        <translation>Add texts</translation>
    </message>
    <message>
        <source>Diese Ansicht zeigt nur Gedichte ohne hinterlegten Text. Nutze „Ordner scan“ für mehrere Dateien oder „Text importieren“ am Gedicht.</source>
        <translation>This view shows only poems without a stored text. Use “Folder scan” for several files or “Import text” on the poem.</translation>
    </message>
    <message>
        <source>(ohne Titel)</source>
        <translation>(untitled)</translation>
    </message>
    <message>
        <source>Gedicht ohne Titel</source>
        <translation>Untitled poem</translation>
    </message>
    <message>
        <source>kein Text</source>
        <translation>no text</translation>
    </message>
    <message>
        <source>Duplizieren</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>In Papierkorb</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>Gedicht konnte nicht geladen werden.</source>
        <translation>The poem could not be loaded.</translation>
    </message>
    <message>
        <source>Neues Gedicht</source>
        <translation>New Poem</translation>
    </message>
    <message>
        <source>Gedicht</source>
        <translation>Poem</translation>
    </message>
    <message>
        <source>%@ Kopie</source>
        <translation>%@ Copy</translation>
    </message>
    <message>
        <source>Gedicht dupliziert: %@</source>
        <translation>Poem duplicated: %@</translation>
    </message>
    <message>
        <source>Gedicht in den Papierkorb verschoben: %@</source>
        <translation>Poem moved to the trash: %@</translation>
    </message>
    <message>
        <source>Speichern fehlgeschlagen: %@</source>
        <translation>Saving failed: %@</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Sicherheitsbackup wird erstellt…</source>
        <translation>Creating safety backup…</translation>
    </message>
    <message>
        <source>CSV wird importiert…</source>
        <translation>Importing the CSV…</translation>
    </message>
    <message>
        <source>Zuletzt geändert</source>
        <translation>Last modified</translation>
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
        <source>Ohne Kategorie</source>
        <translation>No category</translation>
    </message>
    <message>
        <source>Noch kein Gedichttext hinterlegt.</source>
        <translation>No poem text yet.</translation>
    </message>
    <message>
        <source>Entwurf</source>
        <translation>Draft</translation>
    </message>
    <message numerus="yes">
        <source>%d von %d Gedichte gefunden</source>
        <translation>
            <numerusform>%d of %d poem found</numerusform>
            <numerusform>%d of %d poems found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d von %d Gedicht gefunden</source>
        <translation>
            <numerusform>%d of %d poem found</numerusform>
            <numerusform>%d of %d poems found</numerusform>
        </translation>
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
    <message numerus="yes">
        <source>%d Gedichte</source>
        <translation>
            <numerusform>%d poem</numerusform>
            <numerusform>%d poems</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d Einträge</source>
        <translation>
            <numerusform>%d entry</numerusform>
            <numerusform>%d entries</numerusform>
        </translation>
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
        <source>Gedicht ohne Titel</source>
        <translation>Untitled poem</translation>
    </message>
    <message>
        <source>kein Text</source>
        <translation>no text</translation>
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
    <message>
        <source>Wähle ein Gedicht.</source>
        <translation>Choose a poem.</translation>
    </message>
    <message>
        <source>Werkzeuge</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>CSV laden</source>
        <translation>Load CSV</translation>
    </message>
    <message>
        <source>Ordner scan</source>
        <translation>Folder scan</translation>
    </message>
    <message>
        <source>DOCX/PDF zuordnen</source>
        <translation>Assign DOCX/PDF</translation>
    </message>
    <message>
        <source>Bilder importieren</source>
        <translation>Import pictures</translation>
    </message>
    <message>
        <source>PNG/JPG zuordnen</source>
        <translation>Assign PNG/JPG</translation>
    </message>
    <message>
        <source>Importbericht</source>
        <translation>Import report</translation>
    </message>
    <message>
        <source>Ergebnisse</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>Sicherung</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Backup erstellen</source>
        <translation>Create backup</translation>
    </message>
    <message>
        <source>Reader-Paket</source>
        <translation>Reader package</translation>
    </message>
    <message>
        <source>Für iPhone/iPad</source>
        <translation>For iPhone/iPad</translation>
    </message>
    <message>
        <source>Wiederherstellen</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Backup laden</source>
        <translation>Load backup</translation>
    </message>
    <message>
        <source>Import rückgängig</source>
        <translation>Undo import</translation>
    </message>
    <message>
        <source>Text-/Bildimport</source>
        <translation>Text/picture import</translation>
    </message>
    <message>
        <source>Duplikate</source>
        <translation>Duplicates</translation>
    </message>
    <message>
        <source>Titel prüfen</source>
        <translation>Check titles</translation>
    </message>
    <message>
        <source>Statistik</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>Archiv auswerten</source>
        <translation>Analyse archive</translation>
    </message>
    <message>
        <source>Papierkorb</source>
        <translation>Trash</translation>
    </message>
    <message>
        <source>%d gelöscht</source>
        <translation>%d deleted</translation>
    </message>
    <message numerus="yes">
        <source>%d gelöschte Gedichte</source>
        <translation>
            <numerusform>%d deleted poem</numerusform>
            <numerusform>%d deleted poems</numerusform>
        </translation>
    </message>
    <message>
        <source>Papierkorb leeren…</source>
        <translation>Empty Trash…</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Papierkorb ist leer</source>
        <translation>The trash is empty</translation>
    </message>
    <message>
        <source>Gelöschte Gedichte erscheinen hier und können später wiederhergestellt werden.</source>
        <translation>Deleted poems appear here and can be restored later.</translation>
    </message>
    <message>
        <source>Gelöschte Gedichte bleiben hier erhalten, bis du sie endgültig entfernst.</source>
        <translation>Deleted poems stay here until you remove them for good.</translation>
    </message>
    <message>
        <source>Du kannst einzelne Gedichte wiederherstellen oder dauerhaft löschen.</source>
        <translation>You can restore single poems or delete them permanently.</translation>
    </message>
    <message>
        <source>Gelöscht: %@</source>
        <translation>Deleted: %@</translation>
    </message>
    <message>
        <source>Endgültig löschen</source>
        <translation>Delete Permanently</translation>
    </message>
    <message>
        <source>Gedicht endgültig löschen?</source>
        <translation>Delete the poem permanently?</translation>
    </message>
    <message>
        <source>„%@“ wird dauerhaft gelöscht und kann nicht über den Papierkorb wiederhergestellt werden.</source>
        <translation>“%@” will be deleted permanently and cannot be restored from the trash.</translation>
    </message>
    <message>
        <source>Papierkorb leeren?</source>
        <translation>Empty the trash?</translation>
    </message>
    <message numerus="yes">
        <source>%d gelöschte Gedichte werden dauerhaft entfernt.</source>
        <translation>
            <numerusform>%d deleted poem will be removed permanently.</numerusform>
            <numerusform>%d deleted poems will be removed permanently.</numerusform>
        </translation>
    </message>
    <message>
        <source>Papierkorb endgültig leeren</source>
        <translation>Empty Trash Permanently</translation>
    </message>
    <message>
        <source>Gedicht wiederhergestellt: %@</source>
        <translation>Poem restored: %@</translation>
    </message>
    <message>
        <source>Gedicht endgültig gelöscht: %@</source>
        <translation>Poem deleted permanently: %@</translation>
    </message>
    <message>
        <source>Papierkorb geleert: %d Gedicht endgültig gelöscht.</source>
        <translation>Trash emptied: %d poem deleted permanently.</translation>
    </message>
    <message>
        <source>Papierkorb geleert: %d Gedichte endgültig gelöscht.</source>
        <translation>Trash emptied: %d poems deleted permanently.</translation>
    </message>
    <message>
        <source>Papierkorb-Aktion fehlgeschlagen: %@</source>
        <translation>Trash action failed: %@</translation>
    </message>
    <message>
        <source>CSV-Datei importieren</source>
        <translation>Import CSV File</translation>
    </message>
    <message>
        <source>CSV-Dateien (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Textdateien (*.txt *.tsv *.text)</source>
        <translation>Text files (*.txt *.tsv *.text)</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>CSV-Auswahl abgebrochen.</source>
        <translation>CSV selection cancelled.</translation>
    </message>
    <message>
        <source>CSV-Import abgebrochen: Sicherheitsbackup fehlgeschlagen (%@)</source>
        <translation>CSV import cancelled: safety backup failed (%@)</translation>
    </message>
    <message>
        <source>CSV Fehler: %@ | %@</source>
        <translation>CSV error: %@ | %@</translation>
    </message>
    <message>
        <source>CSV Import: %d neu, %d aktualisiert, %d übersprungen. Zeilen: %d, Spalten: %d, Trennzeichen: %@. Sicherheitsbackup: %@. %@</source>
        <translation>CSV import: %d new, %d updated, %d skipped. Rows: %d, columns: %d, delimiter: %@. Safety backup: %@. %@</translation>
    </message>
</context>
</TS>

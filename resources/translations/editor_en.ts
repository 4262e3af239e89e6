<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Gespeichert</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Speichern fehlgeschlagen</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>(ohne Titel)</source>
        <translation>(untitled)</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Kategorie</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>Keine Kategorie</source>
        <translation>No Category</translation>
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
        <source>Gedicht</source>
        <translation>Poem</translation>
    </message>
    <message>
        <source>Lesemodus</source>
        <translation>Reading mode</translation>
    </message>
    <message>
        <source>Notizen</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Notizen zum Gedicht</source>
        <translation>Notes on the poem</translation>
    </message>
    <message>
        <source>Wörter</source>
        <translation>Words</translation>
    </message>
    <message>
        <source>Zeichen</source>
        <translation>Characters</translation>
    </message>
    <message>
        <source>Zeilen</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>Strophen</source>
        <translation>Stanzas</translation>
    </message>
    <message>
        <source>Liste</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Bearbeiten an/aus</source>
        <translation>Edit on/off</translation>
    </message>
    <message>
        <source>Writer-Modus ein/aus</source>
        <translation>Writer mode on/off</translation>
    </message>
    <message>
        <source>Duplizieren</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Gedicht als neue Variante duplizieren</source>
        <translation>Duplicate poem as a new variant</translation>
    </message>
    <message>
        <source>In Papierkorb</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Klein</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>Mittel</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Seitenbreite</source>
        <translation>Page width</translation>
    </message>
    <message>
        <source>Bildunterschrift</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>Keine Vorschläge</source>
        <translation>No suggestions</translation>
    </message>
    <message>
        <source>Zum Wörterbuch hinzufügen</source>
        <translation>Add to Dictionary</translation>
    </message>
    <message>
        <source>Gedicht exportieren</source>
        <translation>Export Poem</translation>
    </message>
    <message>
        <source>ja</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>no</translation>
    </message>
    <message>
        <source>— kein Text —</source>
        <translation>— no text —</translation>
    </message>
    <message>
        <source>Exportiert: %@</source>
        <translation>Exported: %@</translation>
    </message>
    <message>
        <source>Export fehlgeschlagen: %@</source>
        <translation>Export failed: %@</translation>
    </message>
    <message>
        <source>Die Exportdatei wurde nicht korrekt geschrieben: %@</source>
        <translation>The export file was not written correctly: %@</translation>
    </message>
    <message>
        <source>Die Datei „%@“ konnte nicht geöffnet werden, da sie nicht existiert.</source>
        <translation>The file “%@” couldn’t be opened because there is no such file.</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Druckvorschau</source>
        <translation>Print Preview</translation>
    </message>
    <message>
        <source>Drucken</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>TXT: Rohtext speichern</source>
        <translation>TXT: Save Plain Text</translation>
    </message>
    <message>
        <source>DOCX: Word-Dokument</source>
        <translation>DOCX: Word Document</translation>
    </message>
    <message>
        <source>PDF: Druckfertig</source>
        <translation>PDF: Print-Ready</translation>
    </message>
    <message>
        <source>Text importieren…</source>
        <translation>Import Text…</translation>
    </message>
    <message>
        <source>Druckdialog konnte nicht geöffnet werden.</source>
        <translation>The print dialog could not be opened.</translation>
    </message>
    <message>
        <source>Der Drucker hat den Auftrag nicht angenommen.</source>
        <translation>The printer did not accept the job.</translation>
    </message>
    <message>
        <source>Drucken fehlgeschlagen: %@</source>
        <translation>Printing failed: %@</translation>
    </message>
    <message>
        <source>Druckvorschau fehlgeschlagen: %@</source>
        <translation>Print preview failed: %@</translation>
    </message>
    <message>
        <source>In Vorschau öffnen</source>
        <translation>Open in Viewer</translation>
    </message>
    <message>
        <source>Der temporäre Ordner konnte nicht angelegt werden.</source>
        <translation>The temporary folder could not be created.</translation>
    </message>
    <message>
        <source>Kein Gedicht ausgewählt.</source>
        <translation>No poem selected.</translation>
    </message>
    <message>
        <source>Wähle eine DOCX- oder PDF-Datei für dieses Gedicht.</source>
        <translation>Choose a DOCX or PDF file for this poem.</translation>
    </message>
    <message>
        <source>Wähle die DOCX- oder PDF-Datei für „%@“.</source>
        <translation>Choose the DOCX or PDF file for “%@”.</translation>
    </message>
    <message>
        <source>Text für Gedicht importieren</source>
        <translation>Import Text for Poem</translation>
    </message>
    <message>
        <source>Textimport abgebrochen. Vorhandener Text bleibt unverändert.</source>
        <translation>Text import cancelled. The existing text stays unchanged.</translation>
    </message>
    <message>
        <source>Vorhandenen Gedichttext ersetzen?</source>
        <translation>Replace the existing poem text?</translation>
    </message>
    <message>
        <source>Dieses Gedicht enthält bereits Text. Der Einzelimport würde den aktuellen Text überschreiben.</source>
        <translation>This poem already contains text. The import would overwrite the current text.</translation>
    </message>
    <message>
        <source>Ersetzen</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Textimport fehlgeschlagen: %@</source>
        <translation>Text import failed: %@</translation>
    </message>
    <message>
        <source>Text importiert aus %@. Rückgängig ist im Hauptfenster verfügbar.</source>
        <translation>Text imported from %@. Undo is available in the main window.</translation>
    </message>
    <message>
        <source>Text importiert aus %@.</source>
        <translation>Text imported from %@.</translation>
    </message>
    <message>
        <source>Die Rückgängig-Datei konnte nicht gelesen werden.</source>
        <translation>The undo file could not be read.</translation>
    </message>
</context>
</TS>

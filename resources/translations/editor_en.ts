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
    <message numerus="yes">
        <source>Wörter</source>
        <translation>
            <numerusform>Word</numerusform>
            <numerusform>Words</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Zeichen</source>
        <translation>
            <numerusform>Character</numerusform>
            <numerusform>Characters</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Zeilen</source>
        <translation>
            <numerusform>Line</numerusform>
            <numerusform>Lines</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Strophen</source>
        <translation>
            <numerusform>Stanza</numerusform>
            <numerusform>Stanzas</numerusform>
        </translation>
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
        <source>Die Datei „%@“ konnte nicht gelesen werden.</source>
        <translation>The file “%@” could not be read.</translation>
    </message>
    <message>
        <source>Das Wort konnte nicht ins Wörterbuch aufgenommen werden.</source>
        <translation>The word could not be added to the dictionary.</translation>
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
        <source>Grün</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Ersetzen durch</source>
        <translation>Replace with</translation>
    </message>
    <message>
        <source>Vorheriger Treffer</source>
        <translation>Previous Match</translation>
    </message>
    <message>
        <source>Nächster Treffer</source>
        <translation>Next Match</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Suchen/Ersetzen schließen</source>
        <translation>Close Find/Replace</translation>
    </message>
    <message>
        <source>Kein Suchbegriff</source>
        <translation>No search term</translation>
    </message>
    <message>
        <source>Nicht gefunden</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>Ersetzt</source>
        <translation>Replaced</translation>
    </message>
    <message>
        <source>1 Treffer ersetzt</source>
        <translation>1 match replaced</translation>
    </message>
    <message>
        <source>%d Treffer ersetzt</source>
        <translation>%d matches replaced</translation>
    </message>
    <message>
        <source>Rückgängig</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Wiederholen</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Fett</source>
        <translation>Bold</translation>
    </message>
    <message>
        <source>Kursiv</source>
        <translation>Italic</translation>
    </message>
    <message>
        <source>Unterstrichen</source>
        <translation>Underline</translation>
    </message>
    <message>
        <source>Schrift kleiner</source>
        <translation>Smaller Font</translation>
    </message>
    <message>
        <source>Schrift größer</source>
        <translation>Larger Font</translation>
    </message>
    <message>
        <source>Linksbündig</source>
        <translation>Align Left</translation>
    </message>
    <message>
        <source>Zentriert</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>Rechtsbündig</source>
        <translation>Align Right</translation>
    </message>
    <message>
        <source>Formatierung entfernen</source>
        <translation>Remove Formatting</translation>
    </message>
    <message>
        <source>Rechtschreibung prüfen</source>
        <translation>Check Spelling</translation>
    </message>
    <message>
        <source>Suchen und ersetzen</source>
        <translation>Find and Replace</translation>
    </message>
    <message>
        <source>Im Gedicht suchen und ersetzen</source>
        <translation>Find and replace in the poem</translation>
    </message>
    <message>
        <source>Standardabschluss einfügen</source>
        <translation>Insert Standard Closing</translation>
    </message>
    <message>
        <source>Bild einfügen</source>
        <translation>Insert Picture</translation>
    </message>
    <message>
        <source>Wähle ein Bild, das an der aktuellen Cursorposition eingefügt werden soll.</source>
        <translation>Choose a picture to insert at the current cursor position.</translation>
    </message>
    <message>
        <source>Bild in das Gedicht einfügen</source>
        <translation>Insert a picture into the poem</translation>
    </message>
    <message>
        <source>Bildunterschrift einfügen</source>
        <translation>Insert Caption</translation>
    </message>
    <message>
        <source>Abschnittsmarke einfügen</source>
        <translation>Insert Section Break</translation>
    </message>
    <message>
        <source>Zeilen- und Absatzabstand</source>
        <translation>Line and Paragraph Spacing</translation>
    </message>
    <message>
        <source>Schriftfarbe</source>
        <translation>Text Colour</translation>
    </message>
    <message>
        <source>Weitere Werkzeuge</source>
        <translation>More Tools</translation>
    </message>
    <message>
        <source>Textformatierung</source>
        <translation>Text Formatting</translation>
    </message>
    <message>
        <source>Bildgröße</source>
        <translation>Picture Size</translation>
    </message>
    <message>
        <source>Bildgröße ändern</source>
        <translation>Change Picture Size</translation>
    </message>
    <message>
        <source>Reime…</source>
        <translation>Rhymes…</translation>
    </message>
    <message>
        <source>Reime zum markierten Wort suchen</source>
        <translation>Find rhymes for the selected word</translation>
    </message>
    <message>
        <source>Mit %@ suchen</source>
        <translation>Search with %@</translation>
    </message>
    <message>
        <source>Reime suchen</source>
        <translation>Find Rhymes</translation>
    </message>
    <message>
        <source>Gib ein Wort ein, zu dem quillStead Reime suchen soll.</source>
        <translation>Enter a word for which quillStead should find rhymes.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wort</source>
        <translation>Word</translation>
    </message>
    <message>
        <source>Bilder</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Das Bild konnte nicht eingefügt werden.</source>
        <translation>The picture could not be inserted.</translation>
    </message>
    <message>
        <source>Bild konnte nicht gespeichert werden: %@</source>
        <translation>Picture could not be saved: %@</translation>
    </message>
    <message>
        <source>Exportieren...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Vollbild</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Notizen ausblenden</source>
        <translation>Hide Notes</translation>
    </message>
    <message>
        <source>Notizen anzeigen</source>
        <translation>Show Notes</translation>
    </message>
    <message>
        <source>Werkzeuge ausblenden</source>
        <translation>Hide Tools</translation>
    </message>
    <message>
        <source>Werkzeuge anzeigen</source>
        <translation>Show Tools</translation>
    </message>
    <message>
        <source>Gedichttext</source>
        <translation>Poem text</translation>
    </message>
    <message>
        <source>Gedichttext (nur lesen)</source>
        <translation>Poem text (read only)</translation>
    </message>
    <message>
        <source>Lese Text aus „%@“…</source>
        <translation>Reading text from “%@”…</translation>
    </message>
    <message>
        <source>Textimport abgebrochen: anderes Gedicht gewählt</source>
        <translation>Text import cancelled: another poem was chosen</translation>
    </message>
    <message>
        <source>Textimport abgebrochen: Gedicht geschlossen</source>
        <translation>Text import cancelled: the poem was closed</translation>
    </message>
    <message>
        <source>Text wird eingefügt…</source>
        <translation>Pasting text…</translation>
    </message>
    <message>
        <source>Text wird geändert…</source>
        <translation>Changing the text…</translation>
    </message>
    <message>
        <source>Einfügen abgebrochen. Vorhandener Text bleibt unverändert.</source>
        <translation>Paste cancelled. The existing text stays unchanged.</translation>
    </message>
    <message>
        <source>Änderungen am Text wurden zurückgenommen.</source>
        <translation>Changes to the text were taken back.</translation>
    </message>
    <message>
        <source>Der Text ist zu groß zum Einfügen.</source>
        <translation>The text is too large to paste.</translation>
    </message>
    <message>
        <source>Es können höchstens %@ Millionen Zeichen auf einmal eingefügt werden.</source>
        <translation>At most %@ million characters can be pasted at once.</translation>
    </message>
</context>
</TS>

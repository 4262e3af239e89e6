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
</context>
</TS>

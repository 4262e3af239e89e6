<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Gesamt</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Mit Text</source>
        <translation>With Text</translation>
    </message>
    <message>
        <source>Mit Datum</source>
        <translation>With Date</translation>
    </message>
    <message>
        <source>Ohne Datum</source>
        <translation>Without Date</translation>
    </message>
    <message>
        <source>Nicht veröffentlicht</source>
        <translation>Not Published</translation>
    </message>
    <message>
        <source>Nicht Podcast</source>
        <translation>Not in Podcast</translation>
    </message>
    <message>
        <source>Aufgaben</source>
        <translation>Tasks</translation>
    </message>
    <message>
        <source>Alle Gedichte haben Text und Datum.</source>
        <translation>All poems have text and date.</translation>
    </message>
    <message>
        <source>%d ohne Text</source>
        <translation>%d without text</translation>
    </message>
    <message>
        <source>%d ohne Datum</source>
        <translation>%d without date</translation>
    </message>
    <message>
        <source>%@: %d gesamt, %d mit Text, %d ohne Text, %d ohne Datum</source>
        <translation>%@: %d total, %d with text, %d without text, %d without date</translation>
    </message>
    <message>
        <source>quillStead Statistik</source>
        <translation>quillStead Statistics</translation>
    </message>
    <message>
        <source>Erstellt</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Statistik als JSON speichern</source>
        <translation>Save Statistics as JSON</translation>
    </message>
    <message>
        <source>Statistik als PDF speichern</source>
        <translation>Save Statistics as PDF</translation>
    </message>
    <message>
        <source>Statistik gespeichert: %@</source>
        <translation>Statistics saved: %@</translation>
    </message>
    <message>
        <source>Statistik konnte nicht gespeichert werden: %@</source>
        <translation>Statistics could not be saved: %@</translation>
    </message>
    <message>
        <source>Statistik-PDF gespeichert: %@</source>
        <translation>Statistics PDF saved: %@</translation>
    </message>
    <message>
        <source>Statistik-PDF konnte nicht gespeichert werden: %@</source>
        <translation>Statistics PDF could not be saved: %@</translation>
    </message>
    <message>
        <source>Alles vollständig</source>
        <translation>All Complete</translation>
    </message>
    <message>
        <source>Noch zu erledigen</source>
        <translation>Still to Do</translation>
    </message>
    <message numerus="yes">
        <source>%d Bereiche</source>
        <translation>
            <numerusform>%d section</numerusform>
            <numerusform>%d sections</numerusform>
        </translation>
    </message>
    <message>
        <source>%@: %d von %d</source>
        <translation>%@: %d of %d</translation>
    </message>
    <message>
        <source>%@: %d (%@)</source>
        <translation>%@: %d (%@)</translation>
    </message>
    <message>
        <source>Duplikatprüfung: %d gleiche Titel, %d ähnliche Titel gefunden.</source>
        <translation>Duplicate check finished. Identical titles: %d, similar titles: %d.</translation>
    </message>
    <message>
        <source>Duplikate prüfen</source>
        <translation>Check Duplicates</translation>
    </message>
    <message>
        <source>%d Gedichte geprüft. %d gleiche Titel, %d ähnliche Titel gefunden. Es wurde nichts verändert.</source>
        <translation>Poems checked: %d. Identical titles: %d, similar titles: %d. Nothing was changed.</translation>
    </message>
    <message>
        <source>Keine Auffälligkeiten gefunden</source>
        <translation>Nothing Unusual Found</translation>
    </message>
    <message>
        <source>Die Prüfung hat keine gleichen oder sehr ähnlichen Titel gefunden.</source>
        <translation>The check found no identical or very similar titles.</translation>
    </message>
    <message>
        <source>Gleicher Titel</source>
        <translation>Identical Title</translation>
    </message>
    <message>
        <source>Ähnliche Titel</source>
        <translation>Similar Titles</translation>
    </message>
    <message>
        <source>%.0f%% ähnlich</source>
        <translation>%.0f%% similar</translation>
    </message>
    <message>
        <source>Gedichte konnten nicht geladen werden: %@</source>
        <translation>Poems could not be loaded: %@</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Wartet auf den Textimport…</source>
        <translation>Waiting for the text import…</translation>
    </message>
    <message>
        <source>Der Textimport aus „%@“ läuft noch. Die Wiederherstellung beginnt, wenn er endet.</source>
        <translation>The text import from “%@” is still running. The restore begins when it ends.</translation>
    </message>
    <message>
        <source>Das Archiv hat sich geändert, seit diese Vorschau erstellt wurde. Sie ist neu erstellt: bitte prüfe sie und wähle noch einmal.</source>
        <translation>The archive has changed since this preview was made. It has been made again: please check it and choose again.</translation>
    </message>
    <message>
        <source>Backup wiederherstellen</source>
        <translation>Restore Backup</translation>
    </message>
    <message>
        <source>Nur fehlende ergänzen</source>
        <translation>Add Missing Only</translation>
    </message>
    <message>
        <source>Ergänzen und aktualisieren</source>
        <translation>Add and Update</translation>
    </message>
    <message>
        <source>Sicherheitskopie erstellen</source>
        <translation>Create Safety Copy</translation>
    </message>
    <message>
        <source>Sicherheitsbackup wird erstellt…</source>
        <translation>Creating safety backup…</translation>
    </message>
    <message>
        <source>Keine Änderungen nötig</source>
        <translation>No Changes Needed</translation>
    </message>
    <message>
        <source>Backup prüfen</source>
        <translation>Check Backup</translation>
    </message>
    <message>
        <source>Wiederherstellung bereit</source>
        <translation>Ready to Restore</translation>
    </message>
    <message>
        <source>Dieses Backup entspricht bereits deinem aktuellen Archiv.</source>
        <translation>This backup already matches your current archive.</translation>
    </message>
    <message>
        <source>Das Backup ist älter als mindestens eine lokale Änderung. Lokale Gedichte werden nicht gelöscht.</source>
        <translation>The backup is older than at least one local change. Local poems will not be deleted.</translation>
    </message>
    <message>
        <source>quillStead kann fehlende Gedichte ergänzen und vorhandene Einträge aktualisieren.</source>
        <translation>quillStead can add missing poems and update existing entries.</translation>
    </message>
    <message>
        <source>Erstellt am %@</source>
        <translation>Created on %@</translation>
    </message>
    <message>
        <source>Im Backup</source>
        <translation>In Backup</translation>
    </message>
    <message>
        <source>%d im Papierkorb</source>
        <translation>%d in Trash</translation>
    </message>
    <message>
        <source>Aktuell</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Neu</source>
        <translation>New</translation>
    </message>
    <message>
        <source>würden ergänzt</source>
        <translation>would be added</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>würden geändert</source>
        <translation>would be changed</translation>
    </message>
    <message>
        <source>Abgleich</source>
        <translation>Comparison</translation>
    </message>
    <message>
        <source>Identisch</source>
        <translation>Identical</translation>
    </message>
    <message>
        <source>Nur lokal</source>
        <translation>Local Only</translation>
    </message>
    <message>
        <source>Vor jeder Wiederherstellung legt quillStead automatisch eine Sicherheitskopie deines aktuellen Archivs an.</source>
        <translation>Before every restore, quillStead automatically creates a safety copy of your current archive.</translation>
    </message>
    <message>
        <source>quillStead-Backup speichern</source>
        <translation>Save quillStead Backup</translation>
    </message>
    <message>
        <source>quillStead-Backup auswählen</source>
        <translation>Choose quillStead Backup</translation>
    </message>
    <message>
        <source>quillStead Reader-Paket speichern</source>
        <translation>Save quillStead Reader Package</translation>
    </message>
    <message>
        <source>Backup abgebrochen.</source>
        <translation>Backup cancelled.</translation>
    </message>
    <message>
        <source>Backup-Wiederherstellung abgebrochen.</source>
        <translation>Backup restore cancelled.</translation>
    </message>
    <message>
        <source>Reader-Paket abgebrochen.</source>
        <translation>Reader package cancelled.</translation>
    </message>
    <message numerus="yes">
        <source>Sicherung erstellt: %d Gedichte gespeichert. Datei: %@</source>
        <translation>
            <numerusform>Backup created: %d poem saved. File: %@</numerusform>
            <numerusform>Backup created: %d poems saved. File: %@</numerusform>
        </translation>
    </message>
    <message>
        <source>Sicherung konnte nicht erstellt werden: %@</source>
        <translation>Backup could not be created: %@</translation>
    </message>
    <message>
        <source>Backup konnte nicht gelesen werden: %@</source>
        <translation>Backup could not be read: %@</translation>
    </message>
    <message>
        <source>Wiederherstellung abgeschlossen: %d neu ergänzt, %d aktualisiert. Sicherheitskopie: %@</source>
        <translation>Restore complete: %d added, %d updated. Safety copy: %@</translation>
    </message>
    <message>
        <source>Wiederherstellung abgebrochen: Die Sicherheitskopie oder das Einspielen ist fehlgeschlagen (%@)</source>
        <translation>Restore cancelled: the safety copy or the import failed (%@)</translation>
    </message>
    <message numerus="yes">
        <source>Reader-Paket erstellt: %d Gedichte gespeichert. Datei: %@</source>
        <translation>
            <numerusform>Reader package created: %d poem saved. File: %@</numerusform>
            <numerusform>Reader package created: %d poems saved. File: %@</numerusform>
        </translation>
    </message>
    <message>
        <source>Reader-Paket konnte nicht erstellt werden: %@</source>
        <translation>Reader package could not be created: %@</translation>
    </message>
    <message numerus="yes">
        <source>Automatische Tagessicherung erstellt: %d Gedichte gespeichert. Datei: %@</source>
        <translation>
            <numerusform>Automatic daily backup created: %d poem saved. File: %@</numerusform>
            <numerusform>Automatic daily backup created: %d poems saved. File: %@</numerusform>
        </translation>
    </message>
    <message>
        <source>Automatische Tagessicherung fehlgeschlagen: %@</source>
        <translation>Automatic daily backup failed: %@</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>Die Datei enthält kein JSON-Objekt.</source>
        <translation>The file doesn’t contain a JSON object.</translation>
    </message>
    <message>
        <source>%1 ist kein JSON-Objekt, sondern %2.</source>
        <translation>%1 is not a JSON object but %2.</translation>
    </message>
    <message>
        <source>Der Schlüssel „%1“ fehlt in %2.</source>
        <translation>The key “%1” is missing in %2.</translation>
    </message>
    <message>
        <source>%1 muss %2 sein, ist aber %3.</source>
        <translation>%1 must be %2 but is %3.</translation>
    </message>
    <message>
        <source>%1 darf nicht null sein.</source>
        <translation>%1 must not be null.</translation>
    </message>
    <message>
        <source>%1 muss eine ganze Zahl sein: %2.</source>
        <translation>%1 must be a whole number: %2.</translation>
    </message>
    <message>
        <source>%1 ist kein gültiges Base64.</source>
        <translation>%1 is not valid Base64.</translation>
    </message>
    <message>
        <source>%1 ist kein Datum der Form 2024-05-17T14:03:22Z: „%2“.</source>
        <translation>%1 is not a date of the form 2024-05-17T14:03:22Z: “%2”.</translation>
    </message>
    <message>
        <source>%1 ist keine gültige UUID: „%2“.</source>
        <translation>%1 is not a valid UUID: “%2”.</translation>
    </message>
    <message>
        <source>Gedicht %1</source>
        <translation>poem %1</translation>
    </message>
    <message>
        <source>Die Datei „%1“ wurde nicht gefunden.</source>
        <translation>The file “%1” was not found.</translation>
    </message>
    <message>
        <source>„richTextData“ in Gedicht %1 %2</source>
        <translation>“richTextData” in poem %1 %2</translation>
    </message>
    <message>
        <source>kann nicht gelesen werden: Die Datei „%1“ wurde seit dem Lesen verändert.</source>
        <translation>can’t be read: the file “%1” has changed since it was read.</translation>
    </message>
    <message>
        <source>ist kein gültiges Base64.</source>
        <translation>is not valid Base64.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Die Rückgängig-Datei konnte nicht als verwendet markiert werden, weil die Einstellungen nicht gespeichert werden konnten. Es wurde nichts geändert.</source>
        <translation>The undo file could not be marked as used because the settings could not be saved. Nothing was changed.</translation>
    </message>
    <message>
        <source>Die Rückgängig-Liste des letzten Imports</source>
        <translation>The undo list of the last import</translation>
    </message>
    <message>
        <source>Die Datei</source>
        <translation>The file</translation>
    </message>
    <message>
        <source>Ein Eintrag</source>
        <translation>An entry</translation>
    </message>
    <message>
        <source>Der Importbericht</source>
        <translation>The import report</translation>
    </message>
    <message>
        <source>Der Bericht</source>
        <translation>The report</translation>
    </message>
    <message>
        <source>Unbekannter Status „%1“.</source>
        <translation>Unknown status “%1”.</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht gelöscht werden: %2</source>
        <translation>The file “%1” could not be deleted: %2</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht beiseitegelegt werden: %2</source>
        <translation>The file “%1” could not be set aside: %2</translation>
    </message>
    <message>
        <source>Die Rückgängig-Datei konnte nicht gelesen werden.</source>
        <translation>The undo file could not be read.</translation>
    </message>
</context>
</TS>

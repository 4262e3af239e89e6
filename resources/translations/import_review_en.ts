<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Für diesen Import gibt es kein Rückgängig: Die Rückgängig-Datei konnte nicht geschrieben werden (%@).</source>
        <translation>This import cannot be undone: the undo file could not be written (%@).</translation>
    </message>
    <message>
        <source>Die Rückgängig-Datei konnte nicht geschrieben werden (%@): Texte ohne Rückgängig wurden nicht übernommen.</source>
        <translation>The undo file could not be written (%@): texts without an undo were not imported.</translation>
    </message>
    <message>
        <source>Import prüfen</source>
        <translation>Review Import</translation>
    </message>
    <message>
        <source>Scan: %d | Vorschläge: %d</source>
        <translation>Scan: %d | Proposals: %d</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Offen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Unsicher</source>
        <translation>Uncertain</translation>
    </message>
    <message>
        <source>Zugeordnet</source>
        <translation>Assigned</translation>
    </message>
    <message>
        <source>Anzeige: %d</source>
        <translation>Showing: %d</translation>
    </message>
    <message>
        <source>DOCX</source>
        <translation>DOCX</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Nur wenn Gedichttext leer</source>
        <translation>Only if poem text is empty</translation>
    </message>
    <message>
        <source>DOCX zuerst, PDF nur noch wenn danach leer</source>
        <translation>DOCX first, PDF only if still empty afterwards</translation>
    </message>
    <message>
        <source>PDF Mindestscore:</source>
        <translation>PDF minimum score:</translation>
    </message>
    <message>
        <source>PDF Margin:</source>
        <translation>PDF margin:</translation>
    </message>
    <message>
        <source>Timeout DOCX: %ds</source>
        <translation>Timeout DOCX: %ds</translation>
    </message>
    <message>
        <source>Timeout PDF: %ds</source>
        <translation>Timeout PDF: %ds</translation>
    </message>
    <message>
        <source>PDF import: Score ≥ Mindestscore UND (best - zweitbest) ≥ Margin.</source>
        <translation>PDF import: score ≥ minimum score AND (best - second best) ≥ margin.</translation>
    </message>
    <message>
        <source>Import läuft…</source>
        <translation>Import running…</translation>
    </message>
    <message>
        <source>Import starten</source>
        <translation>Start Import</translation>
    </message>
    <message>
        <source>Zuordnung:</source>
        <translation>Assignment:</translation>
    </message>
    <message>
        <source>Ändern</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Δ %d%%</source>
        <translation>Δ %d%%</translation>
    </message>
    <message>
        <source>— keine Zuordnung —</source>
        <translation>— no assignment —</translation>
    </message>
    <message>
        <source>Aus allen Gedichten wählen…</source>
        <translation>Choose from all poems…</translation>
    </message>
    <message>
        <source>Gedicht auswählen</source>
        <translation>Choose Poem</translation>
    </message>
    <message>
        <source>Suchen…</source>
        <translation>Search…</translation>
    </message>
    <message>
        <source>Sehr sicher</source>
        <translation>Very certain</translation>
    </message>
    <message>
        <source>Gut</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Sehr unsicher</source>
        <translation>Very uncertain</translation>
    </message>
    <message>
        <source>Nichts zu importieren.</source>
        <translation>Nothing to import.</translation>
    </message>
    <message>
        <source>Bilder: %d/%d</source>
        <translation>Pictures: %d/%d</translation>
    </message>
    <message>
        <source>Bild angehängt</source>
        <translation>Picture attached</translation>
    </message>
    <message>
        <source>Bildimport: %d angehängt, %d fehlgeschlagen.</source>
        <translation>Picture import: %d attached, %d failed.</translation>
    </message>
    <message>
        <source>Sicherheitsbackup: %@.</source>
        <translation>Safety backup: %@.</translation>
    </message>
    <message>
        <source>Sicherheitsbackup: %@</source>
        <translation>Safety backup: %@</translation>
    </message>
    <message>
        <source>Letzter Bildimport</source>
        <translation>Last Picture Import</translation>
    </message>
    <message>
        <source>Der gewählte Ordner ist nicht mehr vorhanden.</source>
        <translation>The chosen folder no longer exists.</translation>
    </message>
    <message>
        <source>Die beschädigte Rückgängig-Datei wurde beiseitegelegt: %@</source>
        <translation>The damaged undo file was moved aside: %@</translation>
    </message>
    <message>
        <source>Ordner für Textimport auswählen</source>
        <translation>Choose Folder for Text Import</translation>
    </message>
    <message>
        <source>Ordner für Bildimport auswählen</source>
        <translation>Choose Folder for Picture Import</translation>
    </message>
    <message>
        <source>Ordner-Auswahl abgebrochen.</source>
        <translation>Folder selection cancelled.</translation>
    </message>
    <message>
        <source>Ordner wird gescannt…</source>
        <translation>Scanning folder…</translation>
    </message>
    <message>
        <source>Snapshot der Gedichte…</source>
        <translation>Snapshot of the poems…</translation>
    </message>
    <message>
        <source>Dateien sammeln…</source>
        <translation>Collecting files…</translation>
    </message>
    <message>
        <source>Dateien: %d | Scan-Time: %.2fs | Mapping…</source>
        <translation>Files: %d | Scan time: %.2fs | Mapping…</translation>
    </message>
    <message>
        <source>Dateien: %d | Scan: %.2fs | Map: %.2fs | Matching…</source>
        <translation>Files: %d | Scan: %.2fs | Map: %.2fs | Matching…</translation>
    </message>
    <message>
        <source>Scan: %d | Proposals: %d | Scan %.2fs | Map %.2fs | Match %.2fs</source>
        <translation>Scan: %d | Proposals: %d | Scan %.2fs | Map %.2fs | Match %.2fs</translation>
    </message>
    <message>
        <source>Ordner-Bookmark fehlgeschlagen: %@</source>
        <translation>Folder bookmark failed: %@</translation>
    </message>
    <message>
        <source>Der Ordner „%@“ ist nicht erreichbar.</source>
        <translation>The folder “%@” cannot be reached.</translation>
    </message>
    <message>
        <source>Importbericht konnte nicht geöffnet werden: %@</source>
        <translation>Import report could not be opened: %@</translation>
    </message>
    <message>
        <source>Kein Import zum Rückgängigmachen vorhanden.</source>
        <translation>No import to undo.</translation>
    </message>
    <message numerus="yes">
        <source>Letzter Import rückgängig gemacht: %d Gedichte wiederhergestellt.</source>
        <translation>
            <numerusform>Last import undone: %d poem restored.</numerusform>
            <numerusform>Last import undone: %d poems restored.</numerusform>
        </translation>
    </message>
    <message>
        <source>Die Rückgängig-Datei konnte nicht gelöscht werden und wird nicht mehr angeboten (%@).</source>
        <translation>The undo file could not be deleted and will not be offered again (%@).</translation>
    </message>
    <message>
        <source>Rückgängig fehlgeschlagen: %@</source>
        <translation>Undo failed: %@</translation>
    </message>
    <message>
        <source>Import abgeschlossen</source>
        <translation>Import finished</translation>
    </message>
    <message>
        <source>Import mit Hinweisen abgeschlossen</source>
        <translation>Import finished with notes</translation>
    </message>
    <message numerus="yes">
        <source>%d Dateien geprüft</source>
        <translation>
            <numerusform>%d file checked</numerusform>
            <numerusform>%d files checked</numerusform>
        </translation>
    </message>
    <message>
        <source>Übernommen</source>
        <translation>Imported</translation>
    </message>
    <message>
        <source>Übersprungen</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>Fehlgeschlagen</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Technische Details</source>
        <translation>Technical Details</translation>
    </message>
    <message>
        <source>Vorbereitung…</source>
        <translation>Preparing…</translation>
    </message>
    <message>
        <source>Folder-Bookmark resolve fail: %@</source>
        <translation>Folder bookmark could not be resolved: %@</translation>
    </message>
    <message>
        <source>Sicherheitsbackup wird erstellt…</source>
        <translation>Creating safety backup…</translation>
    </message>
    <message>
        <source>Import abgebrochen: Sicherheitsbackup fehlgeschlagen (%@)</source>
        <translation>Import cancelled: safety backup failed (%@)</translation>
    </message>
    <message>
        <source>Zu importieren: DOCX %d, PDF %d</source>
        <translation>To import: DOCX %d, PDF %d</translation>
    </message>
    <message>
        <source>(unbekannt)</source>
        <translation>(unknown)</translation>
    </message>
    <message>
        <source>DOCX: Start… (0/%d)</source>
        <translation>DOCX: Starting… (0/%d)</translation>
    </message>
    <message>
        <source>PDF: Start… (0/%d)</source>
        <translation>PDF: Starting… (0/%d)</translation>
    </message>
    <message>
        <source>DOCX: %d/%d</source>
        <translation>DOCX: %d/%d</translation>
    </message>
    <message>
        <source>PDF: %d/%d</source>
        <translation>PDF: %d/%d</translation>
    </message>
    <message>
        <source>PDF übersprungen, weil bereits Text vorhanden ist</source>
        <translation>PDF skipped because text is already present</translation>
    </message>
    <message>
        <source>PDF Score unter Mindestwert</source>
        <translation>PDF score below minimum</translation>
    </message>
    <message>
        <source>PDF Abstand zum zweitbesten Treffer zu klein</source>
        <translation>PDF margin to the second-best match too small</translation>
    </message>
    <message>
        <source>Timeout nach %ds</source>
        <translation>Timeout after %ds</translation>
    </message>
    <message>
        <source>Text konnte nicht extrahiert werden</source>
        <translation>Text could not be extracted</translation>
    </message>
    <message>
        <source>Kein Text extrahiert</source>
        <translation>No text extracted</translation>
    </message>
    <message>
        <source>Gedicht hatte bereits Text</source>
        <translation>Poem already had text</translation>
    </message>
    <message>
        <source>%@ importiert</source>
        <translation>%@ imported</translation>
    </message>
    <message>
        <source>2-Phasen</source>
        <translation>2-phase</translation>
    </message>
    <message>
        <source>1-Pass</source>
        <translation>1-pass</translation>
    </message>
    <message>
        <source>Import fertig (%@): %d gesetzt, %d fehlgeschlagen. Leer: %d. Timeouts: %d. Übersprungen (hat Text): %d. Übersprungen (PDF Score&lt;%d%%): %d. Übersprungen (PDF Margin&lt;%d%%): %d. PDF übersprungen (Text bereits vorhanden): %d.</source>
        <translation>Import finished (%@): %d set, %d failed. Empty: %d. Timeouts: %d. Skipped (has text): %d. Skipped (PDF score&lt;%d%%): %d. Skipped (PDF margin&lt;%d%%): %d. PDF skipped (text already present): %d.</translation>
    </message>
    <message>
        <source>Log: %@</source>
        <translation>Log: %@</translation>
    </message>
    <message>
        <source>Letzter Textimport</source>
        <translation>Last Text Import</translation>
    </message>
    <message>
        <source>Der Importbericht konnte nicht gespeichert werden.</source>
        <translation>The import report could not be saved.</translation>
    </message>
    <message>
        <source>Rückgängig ist danach im Hauptfenster verfügbar.</source>
        <translation>Undo is then available in the main window.</translation>
    </message>
    <message>
        <source>Importvorschläge</source>
        <translation>Import proposals</translation>
    </message>
</context>
</TS>

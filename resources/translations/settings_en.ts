<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>L10n</name>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Schreiben, Reime, Sicherungen und Ordner</source>
        <translation>Writing, rhymes, backups and folders</translation>
    </message>
    <message>
        <source>Datenschutzhinweis</source>
        <translation>Privacy Notice</translation>
    </message>
    <message>
        <source>Details anzeigen</source>
        <translation>Show Details</translation>
    </message>
    <message>
        <source>Automatisches Tagesbackup</source>
        <translation>Automatic Daily Backup</translation>
    </message>
    <message>
        <source>quillStead erstellt beim ersten App-Start pro Tag ein internes Sicherheitsbackup.</source>
        <translation>quillStead creates an internal safety backup on the first app launch of each day.</translation>
    </message>
    <message>
        <source>Aktualisierungen</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Automatisch nach Updates suchen</source>
        <translation>Automatically Check for Updates</translation>
    </message>
    <message>
        <source>Jetzt prüfen</source>
        <translation>Check Now</translation>
    </message>
    <message>
        <source>quillStead sucht höchstens einmal täglich automatisch nach neuen Versionen.</source>
        <translation>quillStead checks for new versions automatically at most once a day.</translation>
    </message>
    <message>
        <source>Letzte Prüfung: %@</source>
        <translation>Last check: %@</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>App-Sprache</source>
        <translation>App Language</translation>
    </message>
    <message>
        <source>Systemsprache</source>
        <translation>System Language</translation>
    </message>
    <message>
        <source>quillStead kann die Systemsprache verwenden oder fest auf Deutsch bzw. Englisch gestellt werden.</source>
        <translation>quillStead can use the system language or be set to German or English.</translation>
    </message>
    <message>
        <source>Die Änderung wird nach einem Neustart von quillStead vollständig aktiv.</source>
        <translation>The change takes full effect after restarting quillStead.</translation>
    </message>
    <message>
        <source>Schreiben</source>
        <translation>Writing</translation>
    </message>
    <message>
        <source>Standardschrift</source>
        <translation>Default Font</translation>
    </message>
    <message>
        <source>Neue Texte, DOCX-Importe und Exporte verwenden diese Schrift. Bestehende Formatierungen bleiben erhalten, bis du sie änderst.</source>
        <translation>New texts, DOCX imports and exports use this font. Existing formatting is kept until you change it.</translation>
    </message>
    <message>
        <source>Copyright-Name</source>
        <translation>Copyright Name</translation>
    </message>
    <message>
        <source>Ort im Abschluss</source>
        <translation>Place in Closing Line</translation>
    </message>
    <message>
        <source>Der Standardabschluss fügt Copyright, Ort und das aktuelle Tagesdatum ans Gedichtende an.</source>
        <translation>The standard closing line adds copyright, place and today's date to the end of the poem.</translation>
    </message>
    <message>
        <source>Neue Kategorie</source>
        <translation>New Category</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Diese Kategorien stehen beim Bearbeiten eines Gedichts zur Auswahl. Kategorien aus importierten Gedichten werden automatisch ergänzt.</source>
        <translation>These categories are offered when you edit a poem. Categories of imported poems are added automatically.</translation>
    </message>
    <message>
        <source>Noch keine Kategorien festgelegt.</source>
        <translation>No categories defined yet.</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Kategorie entfernen</source>
        <translation>Remove Category</translation>
    </message>
    <message>
        <source>Kategorie konnte nicht geändert werden: %@</source>
        <translation>Category could not be changed: %@</translation>
    </message>
    <message>
        <source>Reime</source>
        <translation>Rhymes</translation>
    </message>
    <message>
        <source>Standarddienst</source>
        <translation>Default Service</translation>
    </message>
    <message>
        <source>Der normale Klick auf „Reime…“ nutzt diesen Dienst. Die anderen bleiben im Menü erreichbar.</source>
        <translation>A normal click on “Rhymes…” uses this service. The others remain available in the menu.</translation>
    </message>
    <message>
        <source>Ordner</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Backups</source>
        <translation>Backups</translation>
    </message>
    <message>
        <source>CSV-Import</source>
        <translation>CSV Import</translation>
    </message>
    <message>
        <source>Dokumentimport</source>
        <translation>Document Import</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Kein Ordner festgelegt</source>
        <translation>No folder set</translation>
    </message>
    <message>
        <source>Wählen…</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Ordner auswählen</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>Datenschutzhinweise</source>
        <translation>Privacy Notes</translation>
    </message>
    <message>
        <source>Rechte und Kontakt</source>
        <translation>Rights and Contact</translation>
    </message>
    <message>
        <source>Betroffene Personen können Auskunft, Berichtigung oder Löschung personenbezogener Daten verlangen, soweit keine gesetzlichen Aufbewahrungspflichten entgegenstehen. Weitere Informationen zur Verarbeitung personenbezogener Daten werden im Rahmen des Kaufs und Supports bereitgestellt.</source>
        <translation>Data subjects may request access to, correction or deletion of personal data unless statutory retention obligations prevent it. Further information on the processing of personal data is provided as part of purchase and support.</translation>
    </message>
    <message>
        <source>quillStead baut selbst keine Netzwerkverbindung auf. Nach Updates wird nur gesucht, wenn ein Updatekanal eingerichtet ist; dann liest quillStead dessen Angaben von diesem Rechner. Die automatische Prüfung lässt sich in den Einstellungen ausschalten. quillStead lädt und installiert nichts selbst.</source>
        <translation>quillStead opens no network connection of its own. Updates are only looked for when an update channel is set up; quillStead then reads its information from this computer. Automatic checks can be turned off in Settings. quillStead downloads and installs nothing itself.</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>Eine Schreib- und Verwaltungsapp für Gedichte.</source>
        <translation>A writing and management app for poems.</translation>
    </message>
    <message>
        <source>Deine Gedichte, Importe, Exporte und Sicherungen bleiben lokal auf deinem Linux-Rechner bzw. in den von dir gewählten Ordnern. Externe Reimdienste werden nur geöffnet, wenn du sie bewusst aufrufst.</source>
        <translation>Your poems, imports, exports and backups stay local on your Linux computer or in the folders you choose. External rhyme services are only opened when you call them deliberately.</translation>
    </message>
    <message>
        <source>Feedback</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>Meine Rückmeldung:</source>
        <translation>My feedback:</translation>
    </message>
    <message>
        <source>Bei einem Problem: Was ist passiert und was hätte passieren sollen?</source>
        <translation>If there is a problem: what happened, and what should have happened?</translation>
    </message>
    <message>
        <source>Mailprogramm konnte nicht geöffnet werden</source>
        <translation>Mail app could not be opened</translation>
    </message>
    <message>
        <source>Sende deine Rückmeldung an %@. Du kannst den vorbereiteten Text kopieren und in eine E-Mail einfügen.</source>
        <translation>Send your feedback to %@. You can copy the prepared text and paste it into an email.</translation>
    </message>
    <message>
        <source>Feedback-Text kopieren</source>
        <translation>Copy Feedback Text</translation>
    </message>
    <message>
        <source>Nach Updates suchen…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>Einstellungen…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>Feedback senden…</source>
        <translation>Send Feedback…</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Die Updateprüfung ist fehlgeschlagen.</source>
        <translation>The update check failed.</translation>
    </message>
    <message>
        <source>Der Updatekanal konnte nicht gelesen werden.</source>
        <translation>The update channel could not be read.</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden. Die Änderung gilt nur bis zum Beenden.</source>
        <translation>The settings could not be saved. The change applies only until you quit.</translation>
    </message>
    <message>
        <source>quillStead %@ ist verfügbar.</source>
        <translation>quillStead %@ is available.</translation>
    </message>
    <message>
        <source>Die neue Version erhältst du auf dem Weg, auf dem du quillStead installiert hast.</source>
        <translation>Get the new version the same way you installed quillStead.</translation>
    </message>
    <message>
        <source>quillStead ist auf dem neuesten Stand.</source>
        <translation>quillStead is up to date.</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
</context>
</TS>

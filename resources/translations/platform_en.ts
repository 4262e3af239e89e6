<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<!-- The reasons that the platform layer words itself: file errors and the JSON readers. -->
<context>
    <name>L10n</name>
    <message>
        <source>Auf dem Datenträger ist nicht genug Platz.</source>
        <translation>There is not enough space on the disk.</translation>
    </message>
    <message>
        <source>Das Speicherkontingent auf dem Datenträger ist ausgeschöpft.</source>
        <translation>The disk quota is used up.</translation>
    </message>
    <message>
        <source>Die Datei ist zu groß für den Datenträger.</source>
        <translation>The file is too large for the disk.</translation>
    </message>
    <message>
        <source>Die Berechtigung dafür fehlt.</source>
        <translation>You don’t have permission to do this.</translation>
    </message>
    <message>
        <source>Der Datenträger ist schreibgeschützt.</source>
        <translation>The disk is read-only.</translation>
    </message>
    <message>
        <source>Die Datei oder der Ordner existiert nicht.</source>
        <translation>The file or folder doesn’t exist.</translation>
    </message>
    <message>
        <source>Ein Teil des Pfads ist kein Ordner.</source>
        <translation>Part of the path is not a folder.</translation>
    </message>
    <message>
        <source>Am Ziel liegt ein Ordner.</source>
        <translation>There is a folder at the destination.</translation>
    </message>
    <message>
        <source>Die Datei existiert bereits.</source>
        <translation>The file already exists.</translation>
    </message>
    <message>
        <source>Der Dateiname ist zu lang.</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>Es sind zu viele Dateien geöffnet.</source>
        <translation>Too many files are open.</translation>
    </message>
    <message>
        <source>Beim Zugriff auf den Datenträger ist ein Ein-/Ausgabefehler aufgetreten.</source>
        <translation>An input/output error occurred while accessing the disk.</translation>
    </message>
    <message>
        <source>Die Datei kann nicht zwischen Datenträgern verschoben werden.</source>
        <translation>The file can’t be moved between disks.</translation>
    </message>
    <message>
        <source>Der Arbeitsspeicher reicht nicht aus.</source>
        <translation>There is not enough memory.</translation>
    </message>
    <message>
        <source>Die Datei oder der Datenträger ist belegt.</source>
        <translation>The file or disk is busy.</translation>
    </message>
    <message>
        <source>Das Gerät ist nicht verfügbar.</source>
        <translation>The device is not available.</translation>
    </message>
    <message>
        <source>Der Datenträger antwortet nicht (Zeitüberschreitung).</source>
        <translation>The disk doesn’t respond (timeout).</translation>
    </message>
    <message>
        <source>Die Verbindung zum Netzlaufwerk ist veraltet.</source>
        <translation>The connection to the network drive is stale.</translation>
    </message>
    <message>
        <source>Systemfehler %1 (%2).</source>
        <translation>System error %1 (%2).</translation>
    </message>
    <message>
        <source>Die Datei „%1“ konnte nicht geschrieben werden: %2</source>
        <translation>The file “%1” could not be written: %2</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geöffnet werden, da du nicht die Berechtigung hast, sie anzusehen.</source>
        <translation>The file couldn’t be opened because you don’t have permission to view it.</translation>
    </message>
    <message>
        <source>Die Datei konnte nicht geöffnet werden, da sie nicht das richtige Format hat.</source>
        <translation>The file couldn’t be opened because it isn’t in the correct format.</translation>
    </message>
    <message>
        <source>Es gibt keinen Ordner für Programmdaten.</source>
        <translation>There is no folder for application data.</translation>
    </message>
    <message>
        <source>Der Ordner „%1“ konnte nicht angelegt werden.</source>
        <translation>The folder “%1” could not be created.</translation>
    </message>
    <message>
        <source>%1 konnte nicht gelesen werden: %2</source>
        <translation>%1 could not be read: %2</translation>
    </message>
    <message>
        <source>Die Datei „%1“ ist nicht lesbar (%2).</source>
        <translation>The file “%1” can’t be read (%2).</translation>
    </message>
    <message>
        <source>Kein gültiges JSON (Fehler an Position %1).</source>
        <translation>Not valid JSON (error at position %1).</translation>
    </message>
    <message>
        <source>%1 ist kein JSON-Objekt.</source>
        <translation>%1 is not a JSON object.</translation>
    </message>
    <message>
        <source>%1 ist keine JSON-Liste.</source>
        <translation>%1 is not a JSON list.</translation>
    </message>
    <message>
        <source>Der Schlüssel „%1“ fehlt.</source>
        <translation>The key “%1” is missing.</translation>
    </message>
    <message>
        <source>Der Wert von „%1“ ist kein Text.</source>
        <translation>The value of “%1” is not a text.</translation>
    </message>
    <message>
        <source>Der Wert von „%1“ ist keine UUID: „%2“.</source>
        <translation>The value of “%1” is not a UUID: “%2”.</translation>
    </message>
    <message>
        <source>Der Wert von „%1“ ist kein Datum der Form 2024-05-17T14:03:22Z: „%2“.</source>
        <translation>The value of “%1” is not a date of the form 2024-05-17T14:03:22Z: “%2”.</translation>
    </message>
    <message>
        <source>Der Wert von „%1“ ist keine Liste.</source>
        <translation>The value of “%1” is not a list.</translation>
    </message>
    <message>
        <source>Der Wert von „%1“ ist kein gültiges Base64.</source>
        <translation>The value of “%1” is not valid Base64.</translation>
    </message>
    <message>
        <source>%1 (Zeile %2, Spalte %3).</source>
        <translation>%1 (line %2, column %3).</translation>
    </message>
    <message>
        <source>Ungültiges JSON: %1</source>
        <translation>Invalid JSON: %1</translation>
    </message>
    <message>
        <source>ein Wahrheitswert</source>
        <translation>a boolean</translation>
    </message>
    <message>
        <source>eine Zahl</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>ein Text</source>
        <translation>a text</translation>
    </message>
    <message>
        <source>eine Liste</source>
        <translation>a list</translation>
    </message>
    <message>
        <source>ein Objekt</source>
        <translation>an object</translation>
    </message>
    <message>
        <source>Die Daten sind leer.</source>
        <translation>The data are empty.</translation>
    </message>
    <message>
        <source>Die Daten enden, wo ein Wert stehen müsste.</source>
        <translation>The data end where a value should follow.</translation>
    </message>
    <message>
        <source>Hier müsste ein Wert stehen.</source>
        <translation>A value should stand here.</translation>
    </message>
    <message>
        <source>„{“ erwartet.</source>
        <translation>“{” expected.</translation>
    </message>
    <message>
        <source>„[“ erwartet.</source>
        <translation>“[” expected.</translation>
    </message>
    <message>
        <source>Die Daten sind zu tief verschachtelt.</source>
        <translation>The data are nested too deeply.</translation>
    </message>
    <message>
        <source>„,“ oder „}“ erwartet.</source>
        <translation>“,” or “}” expected.</translation>
    </message>
    <message>
        <source>Ein Schlüssel in Anführungszeichen oder „}“ erwartet.</source>
        <translation>A key in quotation marks or “}” expected.</translation>
    </message>
    <message>
        <source>Ein Schlüssel in Anführungszeichen erwartet.</source>
        <translation>A key in quotation marks expected.</translation>
    </message>
    <message>
        <source>„:“ erwartet.</source>
        <translation>“:” expected.</translation>
    </message>
    <message>
        <source>„,“ oder „]“ erwartet.</source>
        <translation>“,” or “]” expected.</translation>
    </message>
    <message>
        <source>„true“ oder „false“ erwartet.</source>
        <translation>“true” or “false” expected.</translation>
    </message>
    <message>
        <source>„null“ erwartet.</source>
        <translation>“null” expected.</translation>
    </message>
    <message>
        <source>Ungültige Zahl.</source>
        <translation>Invalid number.</translation>
    </message>
    <message>
        <source>Ein Text in Anführungszeichen erwartet.</source>
        <translation>A text in quotation marks expected.</translation>
    </message>
    <message>
        <source>Ein Text endet nicht (das schließende Anführungszeichen fehlt).</source>
        <translation>A text doesn’t end (the closing quotation mark is missing).</translation>
    </message>
    <message>
        <source>Ein Steuerzeichen steht ungeschützt in einem Text.</source>
        <translation>An unescaped control character stands in a text.</translation>
    </message>
    <message>
        <source>Ungültige UTF-8-Bytefolge in einem Text.</source>
        <translation>Invalid UTF-8 byte sequence in a text.</translation>
    </message>
    <message>
        <source>Ungültige Escape-Sequenz.</source>
        <translation>Invalid escape sequence.</translation>
    </message>
    <message>
        <source>Ungültige Escape-Sequenz „\u“.</source>
        <translation>Invalid escape sequence “\u”.</translation>
    </message>
    <message>
        <source>Ein Ersatzzeichen (Surrogat) steht ohne Partner.</source>
        <translation>A surrogate stands without its partner.</translation>
    </message>
    <message>
        <source>Nach dem Ende der Daten folgen weitere Zeichen.</source>
        <translation>More characters follow the end of the data.</translation>
    </message>
</context>
</TS>

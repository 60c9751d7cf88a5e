<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Keine Verbindung zum Gerät</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Der Scanner wird von einer anderen Anwendung verwendet.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Geben Sie ein, wie viele Minuten der Scanner warten soll, bevor er in den Ruhemodus wechselt</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Geben Sie ein, wie viele Minuten der Scanner warten soll, bevor er sich ausschaltet</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Setzt den Scanzähler nach dem Austausch des Einzugspolsters auf 0 zurück</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Setzt den Scanzähler nach dem Austausch der Rollen auf 0 zurück</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Auf die Standardzeit bis zum Ausschalten zurücksetzen</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Auf die Standardzeit bis zum Ruhemodus zurücksetzen</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Änderungen im Feld für das Ausschalten speichern</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Änderungen im Feld für den Ruhemodus speichern</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Dieser Wert kann nicht angepasst werden</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Dieser Wert kann nicht zurückgesetzt werden</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Dieser Wert kann nicht gesetzt werden</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Zum Zurücksetzen dieses Zählers benötigen Sie Administratorrechte</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Scanner-Konfiguration</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Firmwareversion:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD-Version:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Treiberversion:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Erster Scan am:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Energieeinstellungen</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Ruhemodus:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> Minute(n)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Ausschalten:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Scans mit dem Einzugspolster:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Scans mit den Rollen:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Gesamtzahl gescannter Seiten:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Vom Flachbett:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Vom ADF (einseitig):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Vom ADF (beidseitig):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Papierstaus:</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Diese Option kann nur geändert werden, wenn die Scannereigenschaften über die Windows-Systemsteuerung geöffnet werden.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Sie benötigen Administratorrechte, um diese Einstellung zu ändern.</translation>
    </message>
</context>
</TS>

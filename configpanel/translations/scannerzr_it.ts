<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Nessuna connessione con il dispositivo</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Lo scanner è in uso da parte di un'altra applicazione.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Si è verificato un errore</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Immettere il numero di minuti che lo scanner deve attendere prima di entrare in modalità di sospensione</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Immettere il numero di minuti che lo scanner deve attendere prima di spegnersi</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Azzera il contatore delle scansioni dopo la sostituzione del tampone</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Azzera il contatore delle scansioni dopo la sostituzione dei rulli</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Ripristina il tempo di spegnimento predefinito</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Ripristina il tempo di sospensione predefinito</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Salva le modifiche nel campo di spegnimento</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Salva le modifiche nel campo di sospensione</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Questo valore non può essere regolato</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Questo valore non può essere ripristinato</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Questo valore non può essere impostato</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Per azzerare questo contatore sono necessari privilegi di amministratore</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Configurazione dello scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versione firmware:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Numero di serie:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versione LLD:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versione driver:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Prima scansione il:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Impostazioni di alimentazione</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>Modalità di &amp;sospensione:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuto/i</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>Spe&amp;gnimento:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Scansioni del tampone:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Scansioni dei rulli:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Numero totale di pagine scansionate:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Dal piano:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Dall'ADF (fronte):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Dall'ADF (fronte/retro):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Inceppamenti:</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Proprietà</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Questa opzione può essere modificata solo se le proprietà dello scanner vengono aperte dal Pannello di controllo di Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Per modificare questa impostazione sono necessari privilegi di amministratore.</translation>
    </message>
</context>
</TS>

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
        <source>The scanner did not carry out the request.</source>
        <translation>Lo scanner non ha eseguito la richiesta.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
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
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Impostazioni dispositivo</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Impostazioni driver</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Impostazioni applicazione</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>Impossibile salvare le impostazioni del driver.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Questa operazione modificherà il comportamento del driver WIA. Continuare?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Spegnere e riaccendere lo scanner e fare clic su OK.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attenzione!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Impostazioni predefinite</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Ultime impostazioni utilizzate</translation>
    </message>
</context>
</TS>

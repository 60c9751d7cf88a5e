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
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Jamais</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Aucune connexion avec le périphérique</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Le scanner est utilisé par une autre application.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Une erreur s'est produite</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>Le scanner n'a pas exécuté la demande.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
</context>
</TS>

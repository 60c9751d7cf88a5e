<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Paramètres du périphérique</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Paramètres du pilote</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Paramètres de l'application</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Cette option ne peut être modifiée que si les propriétés du scanner sont ouvertes depuis le Panneau de configuration de Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Vous devez disposer des droits d'administrateur pour modifier ce paramètre.</translation>
    </message>
</context>
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>Les paramètres du pilote n'ont pas pu être enregistrés.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Cela modifiera le comportement du pilote WIA. Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Éteignez puis rallumez le scanner et cliquez sur OK.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Attention !</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Paramètres par défaut</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Derniers paramètres utilisés</translation>
    </message>
</context>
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
</TS>

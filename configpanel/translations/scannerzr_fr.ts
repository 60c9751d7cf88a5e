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
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Saisissez le nombre de minutes que le scanner doit attendre avant de passer en mode veille</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Saisissez le nombre de minutes que le scanner doit attendre avant de s'éteindre</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Remet le compteur de numérisations à 0 après le remplacement du patin</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Remet le compteur de numérisations à 0 après le remplacement des rouleaux</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Rétablir le délai d'arrêt par défaut</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Rétablir le délai de mise en veille par défaut</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Enregistrer les modifications du champ d'arrêt</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Enregistrer les modifications du champ de veille</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Cette valeur ne peut pas être ajustée</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Cette valeur ne peut pas être réinitialisée</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Cette valeur ne peut pas être définie</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Vous devez disposer de privilèges d'administrateur pour réinitialiser ce compteur</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Configuration du scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Version du micrologiciel :</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Numéro de série :</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Version LLD :</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Version du pilote :</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Premier scan le :</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Paramètres d'alimentation</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>Mode &amp;veille :</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minute(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Arrêt :</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Numérisations du patin :</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Numérisations des rouleaux :</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Nombre total de pages numérisées :</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Depuis la vitre :</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Depuis le chargeur (recto) :</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Depuis le chargeur (recto verso) :</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Bourrages :</translation>
    </message>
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
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>No hay conexión con el dispositivo</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Otra aplicación está usando el escáner.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Se ha producido un error</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Introduzca el número de minutos que el escáner debe esperar antes de pasar al modo de suspensión</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Introduzca el número de minutos que el escáner debe esperar antes de apagarse</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the pad has been replaced</source>
        <translation>Restablece el contador de escaneos a 0 después de sustituir la almohadilla</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Restablece el contador de escaneos a 0 después de sustituir los rodillos</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Restablecer el tiempo de apagado predeterminado</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Restablecer el tiempo de suspensión predeterminado</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Guardar los cambios del campo de apagado</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Guardar los cambios del campo de suspensión</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Este valor no se puede ajustar</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Este valor no se puede restablecer</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Este valor no se puede establecer</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Necesita privilegios de administrador para restablecer este contador</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Configuración del escáner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versión del firmware:</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Número de serie:</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versión de LLD:</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versión del controlador:</translation>
    </message>
    <message>
        <source>First scan on:</source>
        <translation>Primer escaneo el:</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Configuración de energía</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>Modo de &amp;suspensión:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuto(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Apagado:</translation>
    </message>
    <message>
        <source>Pad scan:</source>
        <translation>Escaneos de la almohadilla:</translation>
    </message>
    <message>
        <source>Roller scan:</source>
        <translation>Escaneos de los rodillos:</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Número total de páginas escaneadas:</translation>
    </message>
    <message>
        <source>From flatbed:</source>
        <translation>Desde la cama plana:</translation>
    </message>
    <message>
        <source>From ADF (simplex):</source>
        <translation>Desde el ADF (una cara):</translation>
    </message>
    <message>
        <source>From ADF (duplex):</source>
        <translation>Desde el ADF (doble cara):</translation>
    </message>
    <message>
        <source>Jam:</source>
        <translation>Atascos:</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Propiedades</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Esta opción solo se puede cambiar si las propiedades del escáner se abren desde el Panel de control de Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Necesita privilegios de administrador para cambiar esta configuración.</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Configuración del dispositivo</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Configuración del controlador</translation>
    </message>
    <message>
        <source>Application settings</source>
        <translation>Configuración de la aplicación</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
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
<context>
    <name>CLHScannerQTModuleBase</name>
    <message>
        <source>The driver settings could not be saved.</source>
        <translation>No se pudo guardar la configuración del controlador.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Esto cambiará el comportamiento del controlador WIA. ¿Desea continuar?</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Apague y encienda el escáner y haga clic en Aceptar.</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>¡Atención!</translation>
    </message>
    <message>
        <source>Default settings</source>
        <translation>Configuración predeterminada</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Última configuración utilizada</translation>
    </message>
</context>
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
        <source>The scanner did not carry out the request.</source>
        <translation>El escáner no ejecutó la solicitud.</translation>
    </message>
</context>
</TS>

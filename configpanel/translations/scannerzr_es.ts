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
        <source>The scanner did not carry out the request.</source>
        <translation>El escáner no ejecutó la solicitud.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Propiedades</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Sem conexão com o dispositivo</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>O scanner está sendo usado por outro aplicativo.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Ocorreu um erro</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>O scanner não executou a solicitação.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Propriedades</translation>
    </message>
</context>
</TS>

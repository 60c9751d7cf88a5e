<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>LHScannerQTModule</name>
    <message>
        <source>Never</source>
        <translation>Никогда</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Нет связи с устройством</translation>
    </message>
    <message>
        <source>The scanner is in use by another application.</source>
        <translation>Сканер используется другим приложением.</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Произошла ошибка</translation>
    </message>
    <message>
        <source>The scanner did not carry out the request.</source>
        <translation>Сканер не выполнил запрос.</translation>
    </message>
</context>
<context>
    <name>LHScannerQTModuleConfigPanel</name>
    <message>
        <source>Properties</source>
        <translation>Свойства</translation>
    </message>
</context>
</TS>
